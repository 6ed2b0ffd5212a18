#include "tools/pictures/vga_picture.h"

#include <gtest/gtest.h>

#include "tests/pictures/font_builder.h"

namespace {

// A font of two rows: 'A' dots in columns 0 and 7 of row 0, the line U+2500 (C4h) and the
// light shade U+2591 (B0h) all dots in row 1, the space none.
psf_font test_font() {
    std::vector<pictures_test::glyph8> glyphs = {
        {{0x00, 0x00}, {" "}, ""},
        {{0x81, 0x00}, {"A"}, ""},
        {{0x00, 0xFF}, {"\xE2\x94\x80"}, ""},
        {{0x00, 0xFF}, {"\xE2\x96\x91"}, ""},
    };
    std::string error;
    return *psf_font::parse(pictures_test::psf2(2, glyphs), error);
}

pc::frame_copy one_row(std::vector<uint8_t> cells) {
    pc::frame_copy s;
    s.cols = int(cells.size() / 2);
    s.rows = 1;
    s.cells = std::move(cells);
    return s;
}

int at(const picture& p, int x, int y) {
    return p.pixels[std::size_t(y) * std::size_t(p.width) + std::size_t(x)];
}

TEST(VgaPicture, CellsAreNineDotsWideAndOnlyLineGraphicsFillTheNinth) {
    psf_font font = test_font();
    std::string error;
    // 'A' white on blue; C4h yellow on red; B0h (not C0h-DFh) green on black.
    std::optional<picture> p = draw_vga(one_row({0x41, 0x1F, 0xC4, 0x4E, 0xB0, 0x02}), font, error);
    ASSERT_TRUE(p) << error;
    EXPECT_EQ(p->width, 27);
    EXPECT_EQ(p->height, 2);
    EXPECT_EQ(p->palette, vga_palette);
    EXPECT_EQ(at(*p, 0, 0), 15);
    EXPECT_EQ(at(*p, 1, 0), 1);
    EXPECT_EQ(at(*p, 7, 0), 15);
    EXPECT_EQ(at(*p, 8, 0), 1) << "the ninth column of a letter is background";
    EXPECT_EQ(at(*p, 9 + 7, 1), 14);
    EXPECT_EQ(at(*p, 9 + 8, 1), 14) << "the ninth column of a line repeats the eighth";
    EXPECT_EQ(at(*p, 9 + 8, 0), 4);
    EXPECT_EQ(at(*p, 18 + 7, 1), 2);
    EXPECT_EQ(at(*p, 18 + 8, 1), 0) << "B0h is no line graphics character";
}

TEST(VgaPicture, BitSevenIsABrightBackgroundAndTheCursorIsDrawnWhereShown) {
    psf_font font = test_font();
    std::string error;
    pc::frame_copy s = one_row({0x20, 0x9E, 0x20, 0x07});
    s.cursor = pc::cursor_shape::line;
    s.cursor_x = 1;
    std::optional<picture> p = draw_vga(s, font, error);
    ASSERT_TRUE(p) << error;
    EXPECT_EQ(at(*p, 4, 0), 9) << "background 9, not blinking 1";
    // Two rows tall: the line cursor is the row above the bottom one, in the foreground.
    EXPECT_EQ(at(*p, 9 + 4, 0), 7);
    EXPECT_EQ(at(*p, 9 + 4, 1), 0);
    EXPECT_EQ(at(*p, 4, 1), 9) << "no cursor in the first cell";
    s.cursor = pc::cursor_shape::block;
    p = draw_vga(s, font, error);
    EXPECT_EQ(at(*p, 9 + 4, 1), 7);
    s.cursor = pc::cursor_shape::hidden;
    p = draw_vga(s, font, error);
    EXPECT_EQ(at(*p, 9 + 4, 0), 0);
}

TEST(VgaPicture, ACharacterTheFontLacksOrAMonochromeScreenIsRefused) {
    psf_font font = test_font();
    std::string error;
    EXPECT_FALSE(draw_vga(one_row({0x42, 0x07}), font, error));
    EXPECT_EQ(error, "the font has no glyph for byte 42h (U+0042)");
    pc::frame_copy mono = one_row({0x41, 0x07});
    mono.mono = true;
    EXPECT_FALSE(draw_vga(mono, font, error));
}

}  // namespace
