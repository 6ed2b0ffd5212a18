#include "platform/cp437.h"

#include <gtest/gtest.h>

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

TEST(Cp437, EveryByteButZeroRoundTrips) {
    for (int b = 1; b < 256; ++b)
        EXPECT_EQ(pc::cp437_from_unicode(pc::cp437_to_unicode(uint8_t(b))), b) << b;
    EXPECT_EQ(pc::cp437_from_unicode(U'\u20AC'), -1) << "the euro sign is not in the code page";
}

}  // namespace
