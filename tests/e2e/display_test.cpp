// The display's glyphs, colours, cursor and size as the terminal shows them.
#include <gtest/gtest.h>

#include "platform/cp437.h"
#include "tests/e2e/probe_screen.h"

namespace {

// The probe's rows: the 256 glyphs from (9, 10), 32 a row; foregrounds 0-15 on black at
// (9 + 2c, 19); backgrounds 0-15 under bright white at (9 + 2c, 20).
e2e::cell glyph(const e2e::pty_session& s, int b) {
    // Byte C4h, for example, is 196: column 9 + 4 and row 10 + 6, so the cell (13, 16).
    return s.at(9 + b % 32, 10 + b / 32);
}
e2e::cell fg_sample(const e2e::pty_session& s, int c) {
    return s.at(9 + 2 * c, 19);
}
e2e::cell bg_sample(const e2e::pty_session& s, int c) {
    return s.at(9 + 2 * c, 20);
}

// The 256-colour entries nearest to the VGA colours, PC order.
constexpr int kNearest256[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                                 240, 63, 83, 87, 203, 207, 227, 231};
// ANSI colour numbers of PC colours 0-7.
constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

TEST(Display, All256GlyphsShowAsTheirUnicodeCharacters) {
    e2e::pty_session s(probe::path());
    ASSERT_TRUE(probe::started(s));
    // ■ is byte FEh, on the last of the eight glyph rows, so the loop does not start before the
    // end of the table has arrived.
    ASSERT_TRUE(s.wait_for_text("■"));
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(glyph(s, b).ch, pc::cp437_to_unicode(uint8_t(b))) << "byte " << b;
    // The loop compares with the conversion table; this pins byte 0 to a blank whatever that table
    // says.
    EXPECT_EQ(glyph(s, 0).ch, U' ');
}

// With the locale C the box characters still arrive as Unicode cells, because the emulator decodes
// the terminal's line-drawing set. What that set lacks has to come as ASCII.
TEST(Display, WithoutUtf8TheLineDrawingSetAndAsciiStandIn) {
    e2e::pty_session s(probe::path(), {}, {.lang = "C"});
    ASSERT_TRUE(probe::started(s));
    ASSERT_TRUE(s.wait_settled());
    EXPECT_EQ(glyph(s, 0xC4).ch, U'─');
    EXPECT_EQ(glyph(s, 0xCD).ch, U'─') << "double lines as single";
    EXPECT_EQ(glyph(s, 0xB3).ch, U'│');
    EXPECT_EQ(glyph(s, 0xDA).ch, U'┌');
    EXPECT_EQ(glyph(s, 0xBC).ch, U'┘');
    // 82h is é in code page 437; its base letter stands in for it.
    EXPECT_EQ(glyph(s, 0x82).ch, U'e');
    EXPECT_EQ(glyph(s, 'A').ch, U'A');
}

// The ANSI numbers of PC colours 0-15.
constexpr int kAnsi16[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

TEST(Display, TheVgaColoursIn256ColourTerminals) {
    // Where the palette can be set, the ANSI colours set to the VGA values (the shortest
    // codes); where not, the nearest entries of the 256.
    struct {
        const char* term;
        // Indexed by PC colour. The two tables differ because the same screen colour is reached by
        // a redefined ANSI entry in one terminal and by a fixed palette entry in the other.
        const int* colours;
    } cases[] = {{"xterm-256color", kAnsi16}, {"screen-256color", kNearest256}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.term);
        e2e::pty_session s(probe::path(), {}, {.term = c.term});
        ASSERT_TRUE(probe::started(s));
        ASSERT_TRUE(s.wait_settled());
        for (int k = 0; k < 16; ++k) {
            EXPECT_EQ(fg_sample(s, k).fg, c.colours[k]) << "foreground " << k;
            // The foreground samples stand on black, so their background stays entry 0 of the
            // table while the foreground runs through all 16.
            EXPECT_EQ(fg_sample(s, k).bg, c.colours[0]);
            EXPECT_EQ(bg_sample(s, k).bg, c.colours[k]) << "background " << k;
            // With 16 or more colours a bright colour has a number of its own; bold or blink here
            // would mean that the 8-colour fallback had been used.
            EXPECT_FALSE(fg_sample(s, k).bold || bg_sample(s, k).blink);
        }
        EXPECT_EQ(glyph(s, 0).bg, c.colours[1]) << "glyph row 1 is white on blue";
        EXPECT_EQ(glyph(s, 32).bg, c.colours[4]) << "glyph row 2 is yellow on red";
    }
}

// Looks at the raw bytes the program sent, since the emulator's cells hold palette indexes and not
// the colours set for them. The numbers in the sequences are ANSI ones: PC blue (1) is entry 4,
// and PC brown (6) is entry 3.
TEST(Display, ThePaletteIsSetToTheVgaValuesWhereTheTerminalCanAndRestored) {
    e2e::pty_session s(probe::path(), {}, {.term = "xterm-256color"});
    ASSERT_TRUE(probe::started(s));
    EXPECT_NE(s.output().find("\x1b]4;4;rgb:00/00/AA"), std::string::npos);
    EXPECT_NE(s.output().find("\x1b]4;3;rgb:AA/55/00"), std::string::npos);
    EXPECT_NE(s.output().find("\x1b]4;8;rgb:55/55/55"), std::string::npos);
    s.key("Esc");
    s.key("Esc");
    EXPECT_TRUE(s.wait_exit().exited);
    // Checked after wait_exit(), which also reads what the program wrote while it was ending.
    EXPECT_NE(s.output().find("\x1b]104"), std::string::npos) << "the terminal's colours back";

    e2e::pty_session t(probe::path(), {}, {.term = "screen-256color"});
    ASSERT_TRUE(probe::started(t));
    EXPECT_EQ(t.output().find("\x1b]4;"), std::string::npos) << "screen cannot set colours";
}

TEST(Display, SixteenColourTerminalsGetTheBrightColoursThemselves) {
    // xterm's 8-colour description too: xterm (and mlterm, whose TERM is xterm) take the
    // 16-colour codes all the same, so a bright background is no blink there.
    for (const char* term : {"xterm-16color", "xterm"}) {
        SCOPED_TRACE(term);
        e2e::pty_session s(probe::path(), {}, {.term = term});
        ASSERT_TRUE(probe::started(s));
        ASSERT_TRUE(s.wait_settled());
        for (int c = 0; c < 16; ++c) {
            e2e::cell f = fg_sample(s, c), b = bg_sample(s, c);
            // The low three bits are translated, as red and blue swap places, and the bright bit
            // is kept: PC 9, bright blue, gives 4 + 8 = 12.
            int ansi = kAnsi[c & 7] + (c & 8);
            EXPECT_EQ(f.fg, ansi) << "foreground " << c;
            EXPECT_EQ(f.bg, kAnsi[0]);
            EXPECT_FALSE(f.bold) << "foreground " << c;
            EXPECT_EQ(b.bg, ansi) << "background " << c;
            EXPECT_FALSE(b.blink) << "background " << c;
        }
    }
}

// With eight colour numbers the bright bit has to travel as an attribute: PC 12 as a foreground is
// ANSI 1 with bold, and as a background ANSI 1 with blink.
TEST(Display, EightColourTerminalsUseBoldAndBlinkForBrightColours) {
    // The linux console's description: 8 colours, and no 16-colour codes.
    e2e::pty_session s(probe::path(), {}, {.term = "linux"});
    ASSERT_TRUE(probe::started(s));
    ASSERT_TRUE(s.wait_settled());
    for (int c = 0; c < 16; ++c) {
        e2e::cell f = fg_sample(s, c), b = bg_sample(s, c);
        EXPECT_EQ(f.fg, kAnsi[c & 7]) << "foreground " << c;
        EXPECT_EQ(f.bold, c >= 8) << "foreground " << c;
        EXPECT_EQ(f.bg, kAnsi[0]);
        EXPECT_EQ(b.bg, kAnsi[c & 7]) << "background " << c;
        EXPECT_EQ(b.blink, c >= 8) << "background " << c;
        // The sample's text is bright white, PC 15, so it is colour 7 and the bold checked next.
        EXPECT_EQ(b.fg, kAnsi[7]);
        EXPECT_TRUE(b.bold) << "bright white on " << c;
    }
    // Bright magenta on magenta: its glyphs stay visible (bold).
    EXPECT_EQ(glyph(s, 6 * 32 + 4).ch, U'─');
    // 6 * 32 + 4 is 196, the byte C4h. Text and background share colour 5 here, so bold alone
    // tells them apart.
    EXPECT_EQ(glyph(s, 6 * 32 + 4).bg, kAnsi[5]);
}

// Without colours the attribute byte is shown as on a monochrome adapter, by underline, bold and
// reverse. The first half checks chosen attribute bytes, the loop the 16 colours as foreground and
// as background.
TEST(Display, MonochromeTerminalsGetModeSevenAndItsLook) {
    for (const char* term : {"xterm-mono", "vt100"}) {
        SCOPED_TRACE(term);
        e2e::pty_session s(probe::path(), {}, {.term = term});
        ASSERT_TRUE(probe::started(s));
        ASSERT_TRUE(s.wait_for_text("mode: 07"));
        ASSERT_TRUE(s.wait_settled());
        // Samples from (9, 21): 07h, 01h, 0Fh, 70h, 09h, 00h.
        auto sample = [&](int i) { return s.at(9 + 2 * i, 21); };
        EXPECT_EQ(sample(0).ch, U'n');
        EXPECT_FALSE(sample(0).underline || sample(0).bold || sample(0).reverse);
        EXPECT_TRUE(sample(1).underline);
        EXPECT_FALSE(sample(1).bold);
        EXPECT_TRUE(sample(2).bold);
        EXPECT_FALSE(sample(2).underline);
        EXPECT_TRUE(sample(3).reverse);
        EXPECT_TRUE(sample(4).underline && sample(4).bold);
        EXPECT_EQ(sample(5).ch, U' ') << "00h cannot be seen";
        // at() gives -1 for the terminal's default colour, so no colour was set for this cell.
        EXPECT_EQ(sample(0).fg, -1) << "no colours";
        // The colours: a foreground of a hue underlined, a bright one bold, black and dark
        // grey on black unseen; green, cyan and light grey backgrounds reverse.
        for (int c = 0; c < 16; ++c) {
            e2e::cell f = fg_sample(s, c), b = bg_sample(s, c);
            // Taken from the low three bits, so the bright bit does not matter: 9 has a hue and is
            // underlined, 15 has none, and both 0 and 8 are unseen.
            const bool hue = (c & 7) != 0 && (c & 7) != 7, unseen = (c & 7) == 0;
            EXPECT_EQ(f.ch, unseen ? U' ' : char32_t(U'A' + c)) << "foreground " << c;
            EXPECT_EQ(f.underline, hue) << "foreground " << c;
            EXPECT_EQ(f.bold, c >= 8 && !unseen) << "foreground " << c;
            EXPECT_FALSE(f.reverse) << "foreground " << c;
            // The bright versions count too: 10, 11 and 15 reverse just as 2, 3 and 7 do.
            const bool light = (c & 7) == 2 || (c & 7) == 3 || (c & 7) == 7;
            EXPECT_EQ(b.reverse, light) << "background " << c;
            EXPECT_TRUE(b.bold) << "bright white on " << c;
            EXPECT_FALSE(b.underline || b.blink) << "background " << c;
        }
    }
}

TEST(Display, TheCursorStandsWhereTheProgramPutIt) {
    e2e::pty_session s(probe::path());
    ASSERT_TRUE(probe::started(s));
    // Polled and not read once, because the cursor may reach its place after the text that
    // started() waits for. Both coordinates count from 1.
    ASSERT_TRUE(s.wait_until([&] { return s.cursor_x() == 70 && s.cursor_y() == 3; }));
    EXPECT_TRUE(s.cursor_visible());
}

TEST(Display, FiftyRowsOnlyWhereTheTerminalHasThem) {
    e2e::pty_session big(probe::path(), {"--50"}, {.rows = 50});
    EXPECT_TRUE(big.wait_for_text("screen: 80x50"));
    // Each size asked for is too large in one direction, 50 rows against 40 and 132 columns
    // against 100, so the screen stays at 80x25.
    e2e::pty_session small(probe::path(), {"--50", "--132"}, {.rows = 40, .cols = 100});
    EXPECT_TRUE(small.wait_for_text("screen: 80x25")) << "the adapter refuses what cannot show";
    // Needs 25 rows and 132 columns, which a terminal of 30 by 132 has.
    e2e::pty_session wide(probe::path(), {"--132"}, {.rows = 30, .cols = 132});
    EXPECT_TRUE(wide.wait_for_text("screen: 132x25"));
}

TEST(Display, ATooSmallTerminalShowsWhatFitsAndSaysSoUntilItGrows) {
    e2e::pty_session s(probe::path(), {}, {.rows = 20, .cols = 70});
    ASSERT_TRUE(s.wait_for_text("terminal too small: need 80x25, have 70x20"));
    EXPECT_NE(s.row_text(1).find("KORVA key probe"), std::string::npos) << s.screen_text();
    EXPECT_EQ(glyph(s, 1).ch, U'☺') << "the part that fits";
    // A key must still be handled while the notice is up, so the small terminal does not halt the
    // program.
    s.key("q");
    EXPECT_TRUE(probe::wait_keys(s, 1)) << "the program goes on";
    // resize() takes rows before columns, the reverse of at(x, y).
    s.resize(25, 80);
    ASSERT_TRUE(s.wait_until([&] { return !s.contains("too small"); })) << s.screen_text();
    // This text was below the 20 rows shown before; it can appear only if the program redraws the
    // hidden part after growing.
    EXPECT_TRUE(s.wait_for_text("mono:")) << s.screen_text();
    EXPECT_EQ(s.at(9, 21).ch, U'n');
    // One missing row is enough to bring the notice back.
    s.resize(24, 80);
    EXPECT_TRUE(s.wait_for_text("terminal too small: need 80x25, have 80x24"));
}

TEST(Display, OnlyChangesAreSentAndNothingWhileTheScreenStaysTheSame) {
    e2e::pty_session s(probe::path());
    ASSERT_TRUE(probe::started(s));
    ASSERT_TRUE(s.wait_settled());
    std::size_t before = s.output().size();
    // wait_settled() may count up to half the period from before the call, so this watches for at
    // least 350 ms.
    ASSERT_TRUE(s.wait_settled(700)) << "the probe polls all the time";
    EXPECT_EQ(s.output().size(), before) << "nothing is sent while nothing changes";
    s.key("x");
    ASSERT_TRUE(probe::wait_keys(s, 1));
    ASSERT_TRUE(s.wait_settled());
    // The 256 glyphs alone would take more than 200 bytes, so a full redraw cannot pass.
    EXPECT_LT(s.output().size() - before, 200u) << "a key redraws its two rows' changes only";
}

}  // namespace
