/*
 * Queues keys and mouse events on a scripted host, then runs a small program against them that
 * opens a window of buttons and takes commands one at a time. After a command the tests compare
 * its code (10 and 11 for moves, 9 for a push, 1 for Esc, 0 for nothing done), the current and the
 * pushed button, and the characters and colours on the screen. The script is queued before run
 * starts, and the next_command calls must follow its order. The pushed number outlives the command
 * that set it, so some tests clear it and others expect it to stay. The hit-area test needs no
 * host and checks bare geometry.
 */
#include <gtest/gtest.h>

#include <string>

#include "korva/obutton.h"
#include "tests/controls/controls_support.h"

namespace {

using controls_test::boot;
using controls_test::cells;
using controls_test::next_command;

// A window of buttons as programs build one: the window's handlers first. The window's
// interior cell (x, y) is screen cell (x + 10, y + 5).
struct panel : oButton {
    // Width 40 leaves 38 interior columns, so the right frame stands at interior column 39, where
    // the clipping test looks for it.
    panel() { setwindow(10, 5, 40, 10, 15, 1, 0); }
    int handle_key_event() override {
        // A result other than 0 means the window has used the key, and the buttons then do not see
        // it.
        int r = oWindow::handle_key_event();
        return r != 0 ? r : oButton::handle_key_event();
    }
    int handle_mouse_event() override {
        return pass_press_inside([this] { return oButton::handle_mouse_event(); });
    }
    void add(const char* label, int x, int y) { addbutton(label, x, y, 0, 2, 15, 3, 14); }
    int cur() const { return current; }
    int count() const { return numbuttons; }
    // Buttons are numbered from 1 and i is not checked. The stored column itself changes while a
    // button is pressed: 5 becomes 4 or 6, and releasebutton puts 5 back.
    int placex(int i) const { return buttons[i]->x; }
};

constexpr int ox = 10, oy = 5;  // screen cell of interior (0, 0)
// An attribute has the background in its high four bits and the text colour in its low four. The
// colours in add give 0 on 2 = 0x20 and, for the current button, 15 on 3 = 0x3F; a shadow is 0 on
// the window's background 1 = 0x10.
constexpr uint8_t normal = 0x20, lit = 0x3F, shade = 0x10;

// Down and Right go to the next number with 10, Up and Left to the one before with 11. The three
// buttons stand in one row, yet Down and Up move among them, because the order is that of adding
// and not of place. Past 3 comes 1, and before 1 comes 3.
TEST(Buttons, ArrowsWalkThroughTheButtonsAndWrapAround) {
    struct {
        const char* key;
        int result, current;
    } steps[] = {
        {"Down", 10, 2}, {"Down", 10, 3}, {"Right", 10, 1}, {"Up", 11, 3},
        {"Left", 11, 2}, {"Left", 11, 1}, {"Up", 11, 3},
    };
    pc::scripted_host h;
    for (auto& s : steps) h.key(s.key);
    EXPECT_EQ(h.run([&] {
        boot();
        panel p;
        p.add(" A ", 2, 2);
        p.add(" B ", 10, 2);
        p.add(" C ", 18, 2);
        p.openwin();
        // The leading 0 is a filler, so that the index is the button's number.
        const int xs[] = {0, 2, 10, 18};
        for (auto& s : steps) {
            EXPECT_EQ(next_command(p), s.result) << s.key;
            EXPECT_EQ(p.cur(), s.current) << s.key;
            // Looking at all three buttons after a key also catches the one just left staying lit.
            for (int i = 1; i <= 3; ++i)
                EXPECT_EQ(h.attr(ox + xs[i], oy + 2), i == s.current ? lit : normal)
                    << s.key << " button " << i;
        }
    }),
              "");
}

TEST(Buttons, ASingleButtonStillReportsTheMove) {
    pc::scripted_host h;
    h.key("Down").key("Up");
    EXPECT_EQ(h.run([&] {
        boot();
        panel p;
        p.add(" A ", 2, 2);
        p.openwin();
        EXPECT_EQ(next_command(p), 10);
        EXPECT_EQ(next_command(p), 11);
        EXPECT_EQ(p.cur(), 1);
    }),
              "");
}

TEST(Buttons, AltAndTheHotLetterPushesThePlainLetterDoesNot) {
    struct {
        const char* key;
        // The pushed number is kept from step to step. The last two rows show 1 only because Alt+a
        // set it; their result 0 is what tells that they pushed nothing.
        int result, pushed;
    } steps[] = {
        {"a", 0, 0},      // a plain letter is left to other handlers
        {"A", 0, 0},      //
        {"Alt+c", 9, 2},  //
        {"Alt+a", 9, 1},  // " ~Again " shares the letter; the lower number wins
        {"Alt+1", 0, 1},  // a digit after ~ gives no hot key
        {"Alt+x", 0, 1},
    };
    pc::scripted_host h;
    for (auto& s : steps) h.key(s.key);
    EXPECT_EQ(h.run([&] {
        boot();
        panel p;
        p.add(" ~Accept ", 2, 2);
        p.add(" ~Clear ", 14, 2);
        p.add(" ~1 ", 26, 2);
        p.add(" ~Again ", 2, 4);
        p.openwin();
        // Drawn without the ~, the hot letter in the hot colour on the background of the
        // moment: button 1 is current.
        EXPECT_EQ(cells(h, ox + 2, oy + 2, 8), " Accept ");
        EXPECT_EQ(h.ch(ox + 3, oy + 2), 'A');
        EXPECT_EQ(h.attr(ox + 3, oy + 2), 0x3E);
        // Column 15 is the C of Clear and column 27 the digit. Neither button is current, so hot
        // colour 14 stands on background 2, 0x2E, where button 1 has 14 on 3, 0x3E.
        EXPECT_EQ(h.attr(ox + 15, oy + 2), 0x2E);
        EXPECT_EQ(h.attr(ox + 27, oy + 2), 0x2E) << "a digit is still drawn as hot";
        for (auto& s : steps) {
            EXPECT_EQ(next_command(p), s.result) << s.key;
            EXPECT_EQ(p.getpushed(), s.pushed) << s.key;
        }
        EXPECT_EQ(p.cur(), 1) << "a hot key makes its button current";
    }),
              "");
}

// A button's hot key is Alt with its letter whichever case the label writes it in.
TEST(Buttons, AHotLetterWrittenInEitherCaseIsPushedByAltAndIt) {
    // The keys alternate between the two buttons because pushed keeps its last value: a step that
    // pushed nothing would still show the other button's number and fail.
    struct {
        const char* key;
        int pushed;
    } steps[] = {
        {"Alt+o", 1},
        {"Alt+g", 2},
        {"Alt+O", 1},
        {"Alt+G", 2},
    };
    pc::scripted_host h;
    for (auto& s : steps) h.key(s.key);
    EXPECT_EQ(h.run([&] {
        boot();
        panel p;
        p.add(" ~ok ", 2, 2);  // written in lower case
        p.add(" ~Go ", 14, 2);
        p.openwin();
        for (auto& s : steps) {
            EXPECT_EQ(next_command(p), 9) << s.key;
            EXPECT_EQ(p.getpushed(), s.pushed) << s.key;
        }
    }),
              "");
}

TEST(Buttons, EnterShowsThePressFor100MillisecondsAndSpringsBack) {
    pc::scripted_host h;
    // The press is over when next_command returns, so the cells on the screen can no longer show
    // it. The frames have to be recorded while the program runs and searched afterwards.
    h.record_frames(true);
    h.key("Right").key("Enter").key("Space");
    EXPECT_EQ(h.run([&] {
        boot();
        panel p;
        p.add(" OK ", 5, 3);
        p.add(" No ", 15, 3);
        p.openwin();
        EXPECT_EQ(next_command(p), 10);
        // The clock is the host's virtual one, so the wait can be compared with exactly 100.
        long before = h.virtual_ms();
        EXPECT_EQ(next_command(p), 9);
        EXPECT_EQ(p.getpushed(), 2);
        EXPECT_EQ(h.virtual_ms() - before, 100);
        EXPECT_EQ(next_command(p), 9);
        EXPECT_EQ(p.getpushed(), 2);
    }),
              "");
    // Some frame shows " No " one column right with no shadow; the last shows it back.
    auto at = [&](const pc::scripted_host::shown_frame& f, int x, int y) {
        // A frame is one flat array with two entries a cell, the character first, while x and y
        // count from 1. With 80 columns, cell (1, 2) is entry (1 * 80 + 0) * 2 = 160.
        return f.cells[((y - 1) * f.cols + (x - 1)) * 2];
    };
    bool seen_pressed = false;
    for (auto& f : h.frames()) {
        // At rest the N is at interior column 16 with shadow below and to its right at 17. Sunk,
        // the label starts at 16, so the N is at 17 and the cell under it is blank. The three must
        // hold in the same frame.
        if (at(f, ox + 16, oy + 3) == ' ' && at(f, ox + 17, oy + 3) == 'N' &&
            at(f, ox + 17, oy + 4) == ' ')
            seen_pressed = true;
    }
    EXPECT_TRUE(seen_pressed);
    // Back in place: the label's four cells, a lower half block beside them at column 19, and
    // upper half blocks under columns 16 to 19, one column right of the label.
    EXPECT_EQ(cells(h, ox + 15, oy + 3, 5), " No \xDC");
    EXPECT_EQ(cells(h, ox + 16, oy + 4, 4), "\xDF\xDF\xDF\xDF");
}

TEST(Buttons, WithoutButtonsEnterAndSpaceReportNothing) {
    pc::scripted_host h;
    h.key("Enter").key("Space").key("Down").key("Esc");
    EXPECT_EQ(h.run([&] {
        boot();
        panel p;
        p.openwin();
        EXPECT_EQ(next_command(p), 0);
        EXPECT_EQ(next_command(p), 0);
        // An arrow reports its move even when there is no button to move to, unlike Enter and
        // Space.
        EXPECT_EQ(next_command(p), 10);
        EXPECT_EQ(next_command(p), 1);
    }),
              "");
}

// Esc ends the buttons' loop with no button pushed, whatever was pushed before.
TEST(Buttons, EscapeEndsWithNoButtonPushed) {
    pc::scripted_host h;
    h.key("Enter").key("Esc");
    EXPECT_EQ(h.run([&] {
        boot();
        panel p;
        p.add(" A ", 2, 2);
        p.openwin();
        EXPECT_EQ(next_command(p), 9);
        // The push comes first so that there is a number for Esc to clear; without it the 0 below
        // would prove nothing.
        EXPECT_EQ(p.getpushed(), 1);
        EXPECT_EQ(next_command(p), 1);
        EXPECT_EQ(p.getpushed(), 0);
    }),
              "");
}

TEST(Buttons, ShadowFollowsTheWindowsDirectionAndTheButtonSinksIntoIt) {
    // " OK " at interior (5, 3), visible length 4.
    struct {
        // Directions 1 and 2 put the strip above the label, 3 and 4 below it; 1 and 3 lean left, 2
        // and 4 right. The label covers columns 5 to 8: a strip to the left takes 4 to 8, one to
        // the right 6 to 9. The side cell is the column next to the label on the shadow's side, 4
        // or 9.
        int dir;
        int striprow, first, last;  // the half-block strip
        uint8_t stripch;
        int side;  // the side cell on the label's row
        uint8_t sidech;
        int pressedx;
    } cases[] = {
        {1, 2, 4, 8, 0xDC, 4, 0xDF, 4}, {2, 2, 6, 9, 0xDC, 9, 0xDF, 6},
        {3, 4, 4, 8, 0xDF, 4, 0xDC, 4}, {4, 4, 6, 9, 0xDF, 9, 0xDC, 6},
        {7, 0, 0, -1, 0, 0, 0, 4},  // other directions: no shadow, sinks to the left
    };
    for (auto& c : cases) {
        pc::scripted_host h;
        // No input is scripted, since the test calls pressbutton and releasebutton itself and can
        // look at the screen between the two.
        h.burst({}, "nothing");
        EXPECT_EQ(h.run([&] {
            boot();
            panel p;
            p.setshadow(1, c.dir);
            p.add(" OK ", 5, 3);
            p.openwin();
            // For direction 7 the bounds 0 and -1 leave this loop and the one after the press
            // empty, and side 0 skips the side cell.
            for (int x = c.first; x <= c.last; ++x) {
                EXPECT_EQ(h.ch(ox + x, oy + c.striprow), c.stripch) << c.dir << " col " << x;
                EXPECT_EQ(h.attr(ox + x, oy + c.striprow), shade) << c.dir << " col " << x;
            }
            if (c.side) {
                EXPECT_EQ(h.ch(ox + c.side, oy + 3), c.sidech) << c.dir;
            }
            if (c.dir == 7) {
                for (int y = 2; y <= 4; ++y)
                    EXPECT_EQ(cells(h, ox + 4, oy + y, 6), y == 3 ? "  OK  " : "      ")
                        << "row " << y;
            }
            p.pressbutton(1);
            EXPECT_EQ(p.placex(1), c.pressedx) << c.dir;
            EXPECT_EQ(cells(h, ox + c.pressedx, oy + 3, 4), " OK ") << c.dir;
            // The sunken label stands one column over in its own row and casts no shadow, so the
            // whole strip must be blank until the release.
            for (int x = c.first; x <= c.last; ++x)
                EXPECT_EQ(h.ch(ox + x, oy + c.striprow), ' ') << c.dir << " col " << x;
            p.releasebutton(1);
            EXPECT_EQ(p.placex(1), 5) << c.dir;
            if (c.side) {
                EXPECT_EQ(h.ch(ox + c.side, oy + 3), c.sidech) << c.dir;
            }
        }),
                  "")
            << c.dir;
    }
}

// Press on " OK ", drag off, drag back, release: the button sinks, rises, sinks again, and
// the release over it pushes it.
TEST(Buttons, PressDragOffDragBackAndReleasePushes) {
    const int bx = ox + 5, by = oy + 3;  // the label's first screen cell
    pc::scripted_host h;
    // The scripted checks run during the one next_command call below, before it returns. Their
    // findings are gathered here and compared at the end, so that the order of the states is
    // tested too.
    std::string log;
    auto look = [&](const char* what) {
        // The label begins with a space, so its first cell is blank in both states. What tells
        // them apart is the O, at bx + 1 when up and bx + 2 when sunk, and the shadow under bx +
        // 1. A screen that fits neither is logged as ":?".
        bool sunk = h.ch(bx, by) == ' ' && h.ch(bx + 2, by) == 'O' && h.ch(bx + 1, by + 1) == ' ';
        bool up = h.ch(bx + 1, by) == 'O' && h.ch(bx + 1, by + 1) == 0xDF;
        log += std::string(what) + (sunk ? ":sunk " : up ? ":up " : ":? ");
    };
    h.press(bx + 1, by)
        .check([&] { look("pressed"); })
        .move(bx + 1, by + 2)
        .check([&] { look("off"); })
        .move(bx + 1, by)
        .burst({}, "let the press be drawn")  // its pointer query counts as a wait
        .check([&] { look("back"); })
        .release(bx + 1, by);
    EXPECT_EQ(h.run([&] {
        boot();
        panel p;
        p.add(" OK ", 5, 3);
        p.add(" No ", 15, 3);
        p.openwin();
        // Makes the other button current, so that the 1 expected below can only come from the
        // press.
        p.setcurrent(2);
        EXPECT_EQ(next_command(p), 9);
        EXPECT_EQ(p.getpushed(), 1);
        EXPECT_EQ(p.cur(), 1);
        look("released");
    }),
              "");
    EXPECT_EQ(log, "pressed:sunk off:up back:sunk released:up ");
}

// A dialog picks its first button while it is still closed, then centres itself and opens:
// nothing may be drawn where the closed window would have been.
TEST(Buttons, TheCurrentButtonPickedBeforeOpeningIsDrawnOnlyWhenOpen) {
    pc::scripted_host h;
    EXPECT_EQ(h.run([&] {
        boot();
        panel p;
        p.add(" OK ", 5, 3);
        p.add(" No ", 15, 3);
        // Thirty cells from interior column 0 take in both labels and the cells beside them, so a
        // button drawn too early would change the string.
        const std::string before = cells(h, ox, oy + 3, 30);
        p.setcurrent(2);
        EXPECT_EQ(p.cur(), 2);
        EXPECT_EQ(cells(h, ox, oy + 3, 30), before);
        p.openwin();
        // The choice made while closed is kept: button 2 opens lit, not button 1.
        EXPECT_EQ(h.attr(ox + 15, oy + 3), lit);
        EXPECT_EQ(h.attr(ox + 5, oy + 3), normal);
    }),
              "");
}

TEST(Buttons, PressAndReleaseOffTheButtonPushesNothing) {
    const int bx = ox + 5, by = oy + 3;
    pc::scripted_host h;
    h.press(bx + 1, by).move(bx + 1, by + 2).release(bx + 1, by + 2);
    EXPECT_EQ(h.run([&] {
        boot();
        panel p;
        p.add(" OK ", 5, 3);
        p.openwin();
        // The release is two rows below the label, so the press is given up. The 0 is still a
        // handler's answer, as next_command goes on waiting only while the code is -1.
        EXPECT_EQ(next_command(p), 0);
        EXPECT_EQ(p.getpushed(), 0);
        EXPECT_EQ(h.ch(bx + 1, by), 'O');
        EXPECT_EQ(h.ch(bx + 1, by + 1), 0xDF);
    }),
              "");
}

TEST(Buttons, AStalePushedReturnsNineForAPressThatMissesTheButtons) {
    pc::scripted_host h;
    h.key("Enter").click(ox + 20, oy + 6).click(ox + 20, oy + 6);
    EXPECT_EQ(h.run([&] {
        boot();
        panel p;
        p.add(" OK ", 5, 3);
        p.openwin();
        EXPECT_EQ(next_command(p), 9);
        // A press that misses leaves pushed as it was, and the handler then answers 9 for the old
        // push. A program that has dealt with a push clears it with setpushed(0), after which the
        // same click gives 0.
        EXPECT_EQ(next_command(p), 9) << "pushed was not cleared";
        EXPECT_EQ(p.getpushed(), 1);
        p.setpushed(0);
        EXPECT_EQ(next_command(p), 0);
    }),
              "");
}

TEST(Buttons, TheHitAreaCountsTheTildeAndWidensOnceHeldDown) {
    // " ~OK " at interior (5, 3): drawn over 4 columns, hit over its 5 stored ones.
    struct {
        // At rest the area is columns 5 to 9. With isdown set it gains column 4 for directions 2,
        // 4 and 7, and column 10 for 1 and 3. In direction 4 a sunken label starts at 6, so
        // widening toward the left keeps its resting column 5 within reach.
        int dir, isdown, x;
        int hit;
    } cases[] = {
        {4, 0, 4, 0}, {4, 0, 5, 1},  {4, 0, 9, 1},  {4, 0, 10, 0},  //
        {4, 1, 4, 1}, {4, 1, 9, 1},  {4, 1, 10, 0},                 // toward the left
        {2, 1, 4, 1}, {7, 1, 4, 1},  {7, 1, 10, 0},                 //
        {1, 1, 4, 0}, {1, 1, 10, 1}, {3, 1, 10, 1}, {3, 1, 11, 0},  // toward the right
    };
    for (auto& c : cases) {
        struct probe : panel {
            // Sets the flag without a press, so the label stays at column 5 and only the flag's
            // effect on the area is measured.
            void hold(int v) { isdown = int16_t(v); }
        } p;
        p.setshadow(1, c.dir);
        p.add(" ~OK ", 5, 3);
        p.hold(c.isdown);
        p.setbuttony(3);
        p.setbuttonx(c.x);
        EXPECT_EQ(p.withinbutton(1), c.hit) << c.dir << "/" << c.isdown << " at " << c.x;
        // Button 1 is the only one, so its number and the yes or no of withinbutton are the same
        // value.
        EXPECT_EQ(p.onwhichbutton(), c.hit);
        // One row down is outside in all cases: the area widens by a column, not by a row.
        p.setbuttony(4);
        EXPECT_EQ(p.withinbutton(1), 0);
    }
}

TEST(Buttons, AClickOnTheVisibleLabelPushesAndLeavesTheAreaWidened) {
    pc::scripted_host h;
    h.click(ox + 8, oy + 3).click(ox + 4, oy + 3);
    EXPECT_EQ(h.run([&] {
        boot();
        panel p;
        p.add(" ~OK ", 5, 3);
        p.openwin();
        EXPECT_EQ(next_command(p), 9);
        // Without this the old push alone would give 9 for the second click. Now the 9 shows that
        // column 4 is inside the area, one left of the label's 5, because the first push left it
        // widened.
        p.setpushed(0);
        EXPECT_EQ(next_command(p), 9) << "one column left of the label, after a push";
        EXPECT_EQ(p.getpushed(), 1);
    }),
              "");
}

TEST(Buttons, TheTwoHundredFiftySixthButtonIsDroppedAndSetcurrentIgnoresStrangers) {
    pc::scripted_host h;
    h.burst({}, "nothing");
    EXPECT_EQ(h.run([&] {
        boot();
        panel p;
        // The buttons may lie on top of one another, as only their number matters here.
        for (int i = 0; i < 256; ++i) p.add(" x ", 1, 1);
        EXPECT_EQ(p.count(), 255);
        p.openwin();
        p.setcurrent(255);
        EXPECT_EQ(p.cur(), 255);
        // 0 and 256 are the neighbours of the valid range 1 to 255; both are ignored and 255 stays
        // current.
        p.setcurrent(0);
        p.setcurrent(256);
        EXPECT_EQ(p.cur(), 255);
    }),
              "");
}

// No copy of a fixed size stands between a long label and the window: it is clipped there.
TEST(Buttons, ALongTildeLabelIsClippedByTheWindow) {
    // The ~ takes no cell on the screen, so the w's start at the button's own column 1 and fill
    // the interior up to column 38.
    std::string label = "~" + std::string(100, 'w');
    pc::scripted_host h;
    h.burst({}, "nothing");
    EXPECT_EQ(h.run([&] {
        boot();
        panel p;
        p.add(label.c_str(), 1, 1);
        p.openwin();
        EXPECT_EQ(cells(h, ox + 1, oy + 1, 38), std::string(38, 'w'));
        EXPECT_EQ(h.ch(ox + 39, oy + 1), 0xB3) << "the frame is left alone";
    }),
              "");
}

}  // namespace
