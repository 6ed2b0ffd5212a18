/*
 * Checks the conversions between code page 437 and Unicode, first for single characters and then
 * for whole texts in UTF-8. The single-character functions answer -1 for a character the code page
 * lacks, while the text function puts in a replacement and can count how many it used. Both levels
 * are checked by going there and back over the byte values, and by fixed examples.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include "korva/texts.h"

namespace {

TEST(Cp437, GlyphsOfTheCharactersTheProgramsDraw) {
    struct {
        uint8_t b;
        char32_t u;
    } cases[] = {
        {0x00, U' '},      {0x18, U'\u2191'}, {0x19, U'\u2193'}, {0xB0, U'\u2591'},
        {0xB1, U'\u2592'}, {0xB2, U'\u2593'}, {0xC4, U'\u2500'}, {0xC9, U'\u2554'},
        {0xD9, U'\u2518'}, {0xDC, U'\u2584'}, {0xDF, U'\u2580'}, {0xFE, U'\u25A0'},
        {'A', U'A'},       {0x7F, U'\u2302'}, {0x01, U'\u263A'}, {0xFF, U'\u00A0'},
    };
    for (auto c : cases) EXPECT_EQ(pc::cp437_to_unicode(c.b), c.u) << int(c.b);
}

// Zero is left out because it shows as a space, and a space converts back to 0x20. The way back
// cannot tell the two apart.
TEST(Cp437, EveryByteButZeroRoundTrips) {
    for (int b = 1; b < 256; ++b)
        EXPECT_EQ(pc::cp437_from_unicode(pc::cp437_to_unicode(uint8_t(b))), b) << b;
    EXPECT_EQ(pc::cp437_from_unicode(U'\u20AC'), -1) << "the euro sign is not in the code page";
}

}  // namespace

namespace {

// Here zero is included, unlike in the single-character round trip: in a text it must not turn
// into a space, or it would come back as 0x20.
TEST(Cp437Text, All256CodesComeBackThroughUtf8) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += char(b);
    const std::string utf8 = pc::cp437_to_utf8(all);
    size_t missing = 99;
    EXPECT_EQ(pc::utf8_to_cp437(utf8, '?', &missing), all);
    EXPECT_EQ(missing, 0u);
    // Each byte alone, too: no byte's character runs into the next.
    for (int b = 0; b < 256; ++b) {
        // Built from a count and a character, so that byte 0 gives a text of length 1 and not an
        // empty one.
        const std::string one(1, char(b));
        EXPECT_EQ(pc::utf8_to_cp437(pc::cp437_to_utf8(one)), one) << b;
    }
}

TEST(Cp437Text, Utf8TextsBecomeTheBytesThatShowThem) {
    struct textcase {
        const char* utf8;
        std::string cp437;
        size_t missing;
    };
    // A well-formed character the code page lacks costs one replacement, however many bytes it
    // has; in malformed input each bad byte costs one. After a sequence cut short, the next byte
    // is kept: a, C3h, z gives "a?z". Some literals are split because a hex escape would otherwise
    // take the following "e" as another digit.
    const textcase cases[] = {
        {"Größe",
         "Gr\x94\xE1"
         "e",
         0},
        {"café, naïve, Ærø", "caf\x82, na\x8Bve, \x92r?", 1},  // ø is not in the code page
        {"┌─┐│└┘╔═╗", "\xDA\xC4\xBF\xB3\xC0\xD9\xC9\xCD\xBB", 0},
        {"½ ± π ∞ £ ¥", "\xAB \xF1 \xE3 \xEC \x9C \x9D", 0},
        {"price: 5 €", "price: 5 ?", 1},
        {"tab\tnew\nline", "tab\tnew\nline", 0},  // controls keep their bytes
        {"\x7F", "\x7F", 0},
        {"😀", "?", 1},                    // a character past U+FFFF
        {"a\x80z", "a?z", 1},             // a stray continuation byte
        {"a\xC3z", "a?z", 1},             // a sequence cut short
        {"\xC0\xAF", "??", 2},            // an overlong '/'
        {"\xED\xA0\x80", "???", 3},       // a surrogate
        {"\xF4\x90\x80\x80", "????", 4},  // past U+10FFFF
        {"", "", 0},
    };
    for (const textcase& c : cases) {
        // Starts at a count no case expects, so the function has to write it even when nothing is
        // missing.
        size_t missing = 99;
        EXPECT_EQ(pc::utf8_to_cp437(c.utf8, pc::cp437_replacement, &missing), c.cp437) << c.utf8;
        EXPECT_EQ(missing, c.missing) << c.utf8;
    }
    EXPECT_EQ(pc::utf8_to_cp437("5 €", '#'), "5 #") << "the replacement the caller names";
    // A form's field, as it hands it out, goes straight in; no text is "".
    char field[] =
        "Stra\xE1"
        "e";
    EXPECT_EQ(pc::cp437_to_utf8(korva::textptr(field)), "Straße");
    EXPECT_EQ(pc::cp437_to_utf8(korva::textptr()), "");
    EXPECT_EQ(pc::cp437_to_utf8("Gr\x94\xE1"
                                "e \xC9\xCD\xBB"),
              "Größe ╔═╗");
}

}  // namespace
