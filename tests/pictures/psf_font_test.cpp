/*
 * Tests the PSF console font reader with small fonts built in memory and with an installed VGA
 * font. parse() either gives a font, whose glyphs are looked up by Unicode character, or gives
 * nothing and fills in an error text.
 */
#include "tools/pictures/psf_font.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/cp437.h"
#include "tests/pictures/font_builder.h"

namespace {

using pictures_test::glyph8;

TEST(PsfFont, GlyphsAreFoundByTheCharactersTheyShowNotBySequences) {
    // Row 80h lights the leftmost dot and 01h the rightmost, so bit 7 is x = 0.
    std::vector<glyph8> glyphs = {
        {{0x00}, {" "}, ""},
        {{0x80, 0x01}, {"A", "\xCE\x91"}, ""},    // A, and Greek capital alpha
        {{0xFF}, {"\xE2\x94\x80"}, "e\xCC\x81"},  // U+2500, and e + combining acute
    };
    std::string error;
    std::optional<psf_font> f = psf_font::parse(pictures_test::psf2(2, glyphs), error);
    ASSERT_TRUE(f) << error;
    EXPECT_EQ(f->width(), 8);
    EXPECT_EQ(f->height(), 2);
    EXPECT_TRUE(f->pixel(U'A', 0, 0));
    EXPECT_FALSE(f->pixel(U'A', 1, 0));
    EXPECT_TRUE(f->pixel(U'A', 7, 1));
    EXPECT_TRUE(f->pixel(U'\u0391', 7, 1)) << "a second character of the same glyph";
    EXPECT_TRUE(f->pixel(U'\u2500', 3, 0));
    EXPECT_FALSE(f->has_glyph(U'e')) << "a character of a sequence names no glyph";
    EXPECT_FALSE(f->has_glyph(U'B'));
    // A character without a glyph reads as unlit dots rather than failing.
    EXPECT_FALSE(f->pixel(U'B', 0, 0));
}

TEST(PsfFont, RefusesAFontWithoutAUnicodeTableAndACutFont) {
    std::vector<uint8_t> b = pictures_test::psf2(2, {{{0x00}, {" "}, ""}});
    std::string error;
    // 32 header bytes and one of the glyph's two rows.
    std::vector<uint8_t> cut(b.begin(), b.begin() + 33);
    EXPECT_FALSE(psf_font::parse(cut, error));
    EXPECT_EQ(error, "the font ends before its glyphs do");
    // Byte 12 starts the flags field, after the magic, version and header size. Clearing it
    // withdraws the claim of a Unicode table, though the table's bytes are still there.
    b[12] = 0;  // flags
    EXPECT_FALSE(psf_font::parse(b, error));
    EXPECT_EQ(error, "the font has no Unicode table");
    // A PSF 1 header with mode 0 and 16 bytes per glyph. It is padded to the full 4 + 256 * 16 =
    // 4100 bytes, so that its length is not what gets it refused.
    std::vector<uint8_t> psf1 = {0x36, 0x04, 0x00, 16};
    psf1.resize(4 + 256 * 16);
    EXPECT_FALSE(psf_font::parse(psf1, error));
    EXPECT_EQ(error, "the font has no Unicode table");
}

// The font the pictures are drawn in shows every byte of code page 437, in the classic
// shapes: the full block is solid, the space empty.
TEST(PsfFont, TheVgaFontOfConsoleDataHasEveryCodePage437Glyph) {
    const char* path = "/usr/share/consolefonts/default8x16.psf.gz";
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << path << " (Debian's console-data) is not installed";
    std::string error;
    std::optional<psf_font> f = psf_font::load(path, error);
    ASSERT_TRUE(f) << error;
    EXPECT_EQ(f->width(), 8);
    EXPECT_EQ(f->height(), 16);
    // b is an int because a uint8_t would wrap from 255 to 0 and the loop would never end.
    for (int b = 0; b < 256; ++b)
        EXPECT_TRUE(f->has_glyph(pc::cp437_to_unicode(uint8_t(b)))) << "byte " << b;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) {
            EXPECT_TRUE(f->pixel(U'\u2588', x, y));
            EXPECT_FALSE(f->pixel(U' ', x, y));
        }
}

}  // namespace
