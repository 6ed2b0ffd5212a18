/*
 * Drives a menu control through scripted keys and mouse gestures and checks its size, screen
 * cells, bar position and choices. A test queues its input on the host first, then builds the menu
 * inside the callback given to run, after boot, and reads one command for each queued key or
 * gesture, so the script and the reads must stay in step. A result of 18 means an option was
 * chosen and 0 that nothing was; getpick holds the last choice until another replaces it. run
 * returns a failure text, hence the comparisons with an empty string.
 */
#include <gtest/gtest.h>

#include <string>

#include "korva/omenu.h"
#include "tests/controls/controls_support.h"

namespace {

using controls_test::boot;
using controls_test::cells;
using controls_test::click_command;
using controls_test::next_command;

// Positions count from 1 and the separator takes one, so it is option 6 and the last entry is
// option 7. The tests' row and pick numbers depend on this order.
const char* const seven[] = {"~Add Records",       "Record ~Maintenance",    "Database ~Queries",
                             "~Report Generation", "A~Pplication Generator", "-",
                             "E~Xit Menu"};

// A menu at (1, 1): interior row i is screen row i + 1, interior column c screen column c + 1.
struct menu : oMenu {
    explicit menu(int gap = 2) {
        setmenu(1, 1, 15, 1, 14, 0, 3, 15, 0);
        setgap(gap);
    }
    void addall() {
        for (const char* s : seven) addoption(s);
    }
    // The bar's 1-based position, separators counted; it can differ from getpick, since moving the
    // bar is not choosing.
    int cur() const { return current; }
    int count() const { return numoptions; }
    // Length of the longest option as written, tilde included: the fifth text shows 21 characters
    // but counts as 22.
    int longest() const { return largest; }
};

// Attributes hold the background in the high digit and the foreground in the low one: 0x30 is
// colour 0 on 3, and 0x1E is 14 on 1, as passed to setmenu.
constexpr uint8_t bar = 0x30, plain = 0x1E;

TEST(Menus, SevenOptionsWithGapTwoMakeAWindow27By9) {
    pc::scripted_host h;
    h.burst({}, "nothing");
    EXPECT_EQ(h.run([&] {
        boot();
        menu m;
        m.addall();
        EXPECT_EQ(m.longest(), 22);
        // The width is the longest text plus a gap on both sides plus 1: 22 + 2 * 2 + 1 = 27. The
        // length is one row for each option plus two frame rows: 7 + 2 = 9.
        EXPECT_EQ(m.getwid(), 27);
        EXPECT_EQ(m.getlen(), 9);
        m.openmenu();
        // Text starts at column 4, after the frame in column 1 and a gap of two.
        EXPECT_EQ(cells(h, 4, 2, 11), "Add Records");
        EXPECT_EQ(h.attr(4, 2), 0x3F) << "the hot letter on the bar";
        EXPECT_EQ(h.attr(5, 2), bar);
        EXPECT_EQ(cells(h, 4, 3, 18), "Record Maintenance");
        EXPECT_EQ(h.attr(11, 3), 0x1F) << "the hot letter M in the hot colour";
        EXPECT_EQ(h.attr(4, 3), plain);
        EXPECT_EQ(h.ch(2, 7), 0xC4) << "the separator is a line across the interior";
        EXPECT_EQ(h.ch(26, 7), 0xC4);
        EXPECT_EQ(h.ch(27, 7), 0xB3) << "it does not join the frame";
    }),
              "");
    // The size is known without opening the menu, so no host is needed here; a gap of 3 gives 22 +
    // 2 * 3 + 1 = 29.
    menu wide(3);
    wide.addall();
    EXPECT_EQ(wide.getwid(), 29);
}

TEST(Menus, ASeparatorIsNeverFirstAndTheFiftyFirstOptionIsDropped) {
    menu m;
    m.addoption("-");
    EXPECT_EQ(m.count(), 0);
    // The refused separator took no place, so 50 of these fit and the last is ignored; the length
    // then stays at 50 + 2 = 52.
    for (int i = 0; i < 51; ++i) m.addoption("x");
    EXPECT_EQ(m.count(), 50);
    EXPECT_EQ(m.getlen(), 52);
}

TEST(Menus, ArrowsWrapAndSkipTheSeparator) {
    // Down from 5 passes over 6 to 7, then wraps to 1; Up from 1 wraps to 7 and passes over 6
    // again.
    struct {
        const char* key;
        int current;
    } steps[] = {
        {"Down", 2}, {"Down", 3}, {"Down", 4}, {"Down", 5}, {"Down", 7},
        {"Down", 1}, {"Up", 7},   {"Up", 5},   {"Up", 4},
    };
    pc::scripted_host h;
    for (auto& s : steps) h.key(s.key);
    EXPECT_EQ(h.run([&] {
        boot();
        menu m;
        m.addall();
        m.openmenu();
        for (auto& s : steps) {
            EXPECT_EQ(next_command(m), 0) << s.key;
            EXPECT_EQ(m.cur(), s.current) << s.key;
            for (int i = 1; i <= 7; ++i)
                if (i != 6) {
                    // Column 6 holds no hot letter in these options, so its colour tells only
                    // whether the bar is on the row.
                    EXPECT_EQ(h.attr(6, i + 1), i == s.current ? bar : plain) << i;
                }
        }
        EXPECT_EQ(m.getpick(), 0) << "moving the bar chooses nothing";
    }),
              "");
}

TEST(Menus, HotLettersMatchInEitherCaseAndExtendedKeysNever) {
    // A key that chooses nothing must leave the pick alone, so 5 stays through the six keys after
    // "p".
    struct {
        const char* key;
        int result, pick;
    } steps[] = {
        {"x", 18, 7},     {"q", 18, 3},   {"X", 18, 7},
        {"p", 18, 5},     {"Home", 0, 5},  // low byte 's'
        {"F2", 0, 5},                      // low byte 'h'
        {"PgUp", 0, 5},                    // low byte 'u'
        {"Alt+F3", 0, 5},                  // the window's close key, refused: closing is off
        {"Esc", 0, 5},    {"z", 0, 5},    {"u", 18, 10},
    };
    pc::scripted_host h;
    for (auto& s : steps) h.key(s.key);
    EXPECT_EQ(h.run([&] {
        boot();
        menu m;
        m.addall();
        // These options give the letters s, h and u a match, so an extended key compared by its
        // low byte alone would choose one of them and fail the test.
        m.addoption("~Setup");
        m.addoption("~Help");
        m.addoption("Set~Up");  // 10
        m.openmenu();
        for (auto& s : steps) {
            EXPECT_EQ(next_command(m), s.result) << s.key;
            EXPECT_EQ(m.getpick(), s.pick) << s.key;
        }
        EXPECT_EQ(m.cur(), 10) << "a hot letter moves the bar";
    }),
              "");
}

// Hot letters match in either case on both sides: a hot letter written in lower case is
// chosen by its upper case as by itself, and one written in upper case by its lower case.
TEST(Menus, AHotLetterTypedInTheOtherCaseChoosesItsOption) {
    // The first five keys that change option expose a stale pick; for the final "S", which repeats
    // option 3, only the result 18 shows that it matched.
    struct {
        const char* key;
        int pick;
    } steps[] = {
        {"X", 1}, {"o", 2}, {"x", 1}, {"O", 2}, {"s", 3}, {"S", 3},
    };
    pc::scripted_host h;
    for (auto& s : steps) h.key(s.key);
    EXPECT_EQ(h.run([&] {
        boot();
        menu m;
        m.addoption("e~xit");  // written in lower case
        m.addoption("~Open");  // in upper case
        m.addoption("file ~save");
        m.openmenu();
        for (auto& s : steps) {
            EXPECT_EQ(next_command(m), 18) << s.key;
            EXPECT_EQ(m.getpick(), s.pick) << s.key;
        }
    }),
              "");
}

TEST(Menus, PressOnOneOptionAndReleaseOnAnotherChoosesNothing) {
    pc::scripted_host h;
    // Four gestures for four reads: a press on option 2 released on option 4, then clicks on
    // option 4, the separator and the right frame column.
    h.press(6, 3).move(6, 4).move(6, 5).release(6, 5).click(6, 5).click(6, 7).click(27, 4);
    EXPECT_EQ(h.run([&] {
        boot();
        menu m;
        m.addall();
        m.openmenu();
        EXPECT_EQ(next_command(m), 0);
        EXPECT_EQ(m.cur(), 2) << "the bar stays on the pressed option";
        // Column 2 lies in the gap before the text, so the bar colours the row from the first
        // interior column.
        EXPECT_EQ(h.attr(2, 3), bar);
        EXPECT_EQ(m.getpick(), 0);
        EXPECT_EQ(next_command(m), 18);
        EXPECT_EQ(m.getpick(), 4);
        EXPECT_EQ(next_command(m), 0) << "a release on the separator never chooses";
        // The mouse can put the bar on the separator, though the arrows skip it.
        EXPECT_EQ(m.cur(), 6);
        EXPECT_EQ(next_command(m), 0) << "the frame is no option";
        EXPECT_EQ(m.getpick(), 4);
    }),
              "");
}

// A click chooses the option on its row from the first interior column to the last, the
// first and the last option alike; the frame beside them chooses nothing.
TEST(Menus, AClickAnywhereAcrossAnOptionsRowChoosesIt) {
    struct {
        int x, y, result, pick;
    } clicks[] = {
        {2, 2, 18, 1},  {26, 2, 18, 1}, {14, 4, 18, 3}, {2, 8, 18, 7},
        {26, 8, 18, 7}, {1, 3, 0, 7},   {27, 5, 0, 7},
    };
    pc::scripted_host h;
    for (auto& c : clicks) h.click(c.x, c.y);
    EXPECT_EQ(h.run([&] {
        boot();
        menu m;
        m.addall();
        m.openmenu();
        for (auto& c : clicks) {
            EXPECT_EQ(click_command(m), c.result) << c.x << "," << c.y;
            EXPECT_EQ(m.getpick(), c.pick) << c.x << "," << c.y;
        }
    }),
              "");
}

// A menu that may be sized by the mouse stops at the size its options need.
TEST(Menus, AMenuSizedSmallerStopsAtTheSizeOfItsOptions) {
    pc::scripted_host h;
    // Drags the lower right corner of the 27 by 9 window to (5, 3), far inside the space the
    // options need.
    h.press(27, 9).move(5, 3).release(5, 3);
    EXPECT_EQ(h.run([&] {
        boot();
        menu m;
        m.addall();
        m.resizing(1);
        m.openmenu();
        EXPECT_EQ(next_command(m), 5);
        EXPECT_EQ(m.getwid(), 27);
        EXPECT_EQ(m.getlen(), 9);
    }),
              "");
}

TEST(Menus, AnEmptyMenuDrawsNothingYetEnterStillChooses) {
    pc::scripted_host h;
    h.key("a").key("Enter");
    EXPECT_EQ(h.run([&] {
        boot();
        menu m;
        m.openmenu();
        EXPECT_EQ(next_command(m), 0);
        EXPECT_EQ(next_command(m), 18);
        // The bar starts at position 1 even with no options, and Enter reports that position; a
        // pick of 1 is therefore no proof that an option exists.
        EXPECT_EQ(m.getpick(), 1);
    }),
              "");
}

TEST(Menus, RunShowsTheMenuCentredAndEndsOnAChoiceOrOnClosing) {
    pc::scripted_host h;
    // The first run takes three keys, as neither Esc nor Down ends it; Alt+F3 is left for the
    // second run.
    h.key("Esc").key("Down").key("Enter").key("Alt+F3");
    EXPECT_EQ(h.run([&] {
        boot();
        menu m;
        m.addall();
        m.closing(1);
        EXPECT_EQ(m.run(), 18);
        // Integer division puts the window at column 40 - 13 = 27 and row 12 - 4 = 8.
        EXPECT_EQ(m.getleft(), 80 / 2 - 27 / 2);
        EXPECT_EQ(m.gettop(), 25 / 2 - 9 / 2);
        EXPECT_EQ(m.getpick(), 2);
        EXPECT_EQ(m.run(), 1) << "closed by Alt+F3";
        EXPECT_EQ(m.getpick(), 2) << "closing keeps the last choice";
        m.closemenu();
    }),
              "");
}

TEST(Menus, GomenuReturnsTheChosenOptionOrZeroWhenClosed) {
    pc::scripted_host h;
    h.key("q").key("Down").key("Alt+F3");
    EXPECT_EQ(h.run([&] {
        boot();
        menu m;
        m.addall();
        m.closing(1);
        // The value 1 is also what closing gives, so gomenu must not take the leftover for the end
        // of its own loop.
        m.setlastcmd(1);  // left over from an earlier loop
        EXPECT_EQ(m.gomenu(), 3);
        EXPECT_EQ(m.getleft(), 1) << "gomenu shows the menu where it was placed";
        EXPECT_EQ(m.gomenu(), 0);
    }),
              "");
}

// No copy of a fixed size stands between a long text and the window: it is clipped there.
TEST(Menus, ALongTildeOptionIsClippedByTheWindow) {
    std::string text = "~" + std::string(100, 'w');
    pc::scripted_host h;
    h.burst({}, "nothing");
    EXPECT_EQ(h.run([&] {
        boot();
        menu m;
        m.addoption(text.c_str());
        // Called after addoption so that these 60 columns replace a width fitted to the long text.
        // Text from column 4 to 59 leaves 56 characters, with the frame at column 60.
        m.setwindow(1, 1, 60, 3, 15, 1, 0);
        m.openmenu();
        EXPECT_EQ(cells(h, 4, 2, 56), std::string(56, 'w'));
        EXPECT_EQ(h.attr(4, 2), 0x3F) << "the hot letter";
        EXPECT_EQ(h.ch(60, 2), 0xB3);
    }),
              "");
}

}  // namespace
