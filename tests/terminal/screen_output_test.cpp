// The host's own output: an update sends what changes on the terminal, no more (no reset of
// the attributes after it, one SGR for a look, the shorter cursor move), and says all again
// where it cannot know what the terminal has.
#include "platform/terminal/screen_output.h"

#include <gtest/gtest.h>

namespace {

using pc::term::look;
using pc::term::output_caps;
using pc::term::screen_output;

// The strings are terminfo's: %i adds 1 to both parameters, so the rows and columns that the tests
// count from 0 go out counted from 1. There is no smacs or rmacs here; the line drawing test adds
// its own.
output_caps xterm_like() {
    output_caps c;
    c.cup = "\x1b[%i%p1%d;%p2%dH";
    c.cuf = "\x1b[%p1%dC";
    c.sgr0 = "\x1b(B\x1b[m";
    c.bold = "\x1b[1m";
    c.blink = "\x1b[5m";
    c.reverse = "\x1b[7m";
    c.underline = "\x1b[4m";
    c.setaf = "\x1b[3%p1%dm";
    c.setab = "\x1b[4%p1%dm";
    c.civis = "\x1b[?25l";
    c.cnorm = "\x1b[?25h";
    // With these two set, the tests expect looks as joined SGR codes, which setaf and setab apart
    // could not give, and colours 8 to 15 as the bright codes: 15 goes out as 97, 11 as 93.
    c.ansi = true;
    c.bright_codes = true;
    return c;
}

// A look in the terminal's colour numbers (ANSI: 1 red, 4 blue).
look colours(int fg, int bg, attr_t attrs = A_NORMAL) {
    look l;
    l.fg = fg;
    l.bg = bg;
    l.attrs = attrs;
    return l;
}

TEST(ScreenOutput, AnUpdateSendsOnlyWhatChangesOnTheTerminal) {
    screen_output o(xterm_like());
    o.move_to(9, 20);
    // Of the two flags, the first asks for the alternate character set and the second says that
    // the text ends in the last column, as the tests below use them.
    o.put(colours(15, 0), "7", false, false);
    EXPECT_EQ(o.take(), "\x1b[10;21H\x1b[0;97;40m7") << "at first everything is said";
    o.move_to(9, 21);
    o.put(colours(15, 0), "8", false, false);
    EXPECT_EQ(o.take(), "8") << "the cursor is there, the look is the same: the letter alone";
    struct {
        const char* what;
        look before, after;
        const char* sgr;
    } cases[] = {
        {"a foreground alone", colours(15, 1), colours(11, 1), "\x1b[93m"},
        {"a background alone", colours(15, 1), colours(15, 6), "\x1b[46m"},
        {"both in one sequence", colours(7, 0), colours(0, 6), "\x1b[30;46m"},
        {"beyond 16 colours", colours(7, 0), colours(231, 19), "\x1b[38;5;231;48;5;19m"},
        {"an attribute on", colours(7, 0), colours(7, 0, A_BOLD), "\x1b[1m"},
        {"an attribute off: reset, then all that is on", colours(7, 0, A_BOLD | A_UNDERLINE),
         colours(7, 0, A_UNDERLINE), "\x1b[0;4;37;40m"},
        {"the terminal's own colours back", colours(7, 0), colours(-1, -1), "\x1b[m"},
    };
    // The first put makes the look known and take empties the output, so only the change is
    // compared. Taking bold off needs a reset, which also clears underline and colours; hence
    // 0;4;37;40 says them again.
    for (auto& c : cases) {
        screen_output p(xterm_like());
        p.put(c.before, "a", false, false);
        p.take();
        p.put(c.after, "b", false, false);
        EXPECT_EQ(p.take(), std::string(c.sgr) + "b") << c.what;
    }
}

TEST(ScreenOutput, TheCursorMovesTheShorterWay) {
    screen_output o(xterm_like());
    o.move_to(11, 39);
    EXPECT_EQ(o.take(), "\x1b[12;40H");
    o.move_to(11, 45);
    // From column 39 to 45 is 6 forward: four bytes, against eight for the full move.
    EXPECT_EQ(o.take(), "\x1b[6C") << "forward on the row";
    o.move_to(3, 2);
    EXPECT_EQ(o.take(), "\x1b[4;3H") << "another row";
    o.move_to(3, 2);
    EXPECT_EQ(o.take(), "") << "already there";
    // The last flag marks the row's end. Without it the cursor would count as standing at column
    // 3, and the move below would send nothing.
    o.put(colours(7, 0), "x", false, true);
    o.take();
    o.move_to(3, 3);
    EXPECT_EQ(o.take(), "\x1b[4;4H") << "after the last column the cursor's place is not known";
}

TEST(ScreenOutput, WhatItForgetsItSaysAgain) {
    screen_output o(xterm_like());
    o.move_to(0, 0);
    o.put(colours(15, 4), "a", false, false);
    o.visibility(0);
    // Drops what was sent so far; the check below sees only the output after forget.
    o.take();
    o.forget();
    o.move_to(0, 1);
    o.put(colours(15, 4), "b", false, false);
    o.visibility(0);
    // Without forget this would be the letter b alone: the cursor already stands at column 1, the
    // look is the same and the cursor is hidden.
    EXPECT_EQ(o.take(), "\x1b[1;2H\x1b[0;97;44mb\x1b[?25l");
}

TEST(ScreenOutput, LineDrawingGoesInAndOutOfTheAlternateSetOnlyWhereItChanges) {
    output_caps c = xterm_like();
    c.smacs = "\x1b(0";
    c.rmacs = "\x1b(B";
    screen_output o(c);
    o.put(colours(7, 0), "q", true, false);
    o.put(colours(7, 0), "q", true, false);
    o.put(colours(7, 0), "A", false, false);
    // The set is entered once for both letters q and left before the A, after the look has been
    // said.
    EXPECT_EQ(o.take(), "\x1b[0;37;40m\x1b(0qq\x1b(BA");
}

TEST(ScreenOutput, ATerminalWithoutTheAnsiCodesGetsItsOwnCapabilities) {
    output_caps c;
    // This form sends row and column as single characters with 32 added, so 0,0 goes out as two
    // spaces.
    c.cup = "\x1b=%p1%' '%+%c%p2%' '%+%c";
    c.sgr0 = "\x1bG0";
    c.bold = "\x1bG4";
    c.reverse = "\x1bG8";
    screen_output o(c);
    o.move_to(0, 0);
    o.put(colours(-1, -1, A_BOLD), "a", false, false);
    o.put(colours(-1, -1, A_BOLD), "b", false, false);
    o.put(colours(-1, -1, A_REVERSE), "c", false, false);
    // The reset comes first because nothing is known yet, then again before reverse, as bold has
    // to go off. The second letter, in the same look, adds nothing but itself.
    EXPECT_EQ(o.take(), "\x1b=  \x1bG0\x1bG4ab\x1bG0\x1bG8c");
}

TEST(ScreenOutput, PaddingIsTakenOutOfTheDescriptionsStrings) {
    // $<2> is terminfo's mark for a delay of 2 milliseconds, not text for the screen. A $ with no
    // < after it is ordinary text and stays.
    EXPECT_EQ(pc::term::unpadded("\x1b[1m$<2>"), "\x1b[1m");
    EXPECT_EQ(pc::term::unpadded("\x1b[%i%p1%d;%p2%dH$<5/>x"), "\x1b[%i%p1%d;%p2%dHx");
    EXPECT_EQ(pc::term::unpadded("$5"), "$5");
}

}  // namespace
