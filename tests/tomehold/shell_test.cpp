/*
 * Runs the main menu, Confirm Exit, the About box and the submenus against a scripted 80 by 25
 * screen. A test first lines up keys, clicks and checks on the host, in the order they are to
 * happen; nothing of the app exists until the body given to run calls boot and then builds a
 * bookapp. A check therefore sees the screen as the input lined up before it left it. Scripts that
 * use app.run must end by leaving the program, with x and Enter.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tomehold/tomehold_support.h"
#include "tomehold/bookapp.h"

namespace {

using tomehold_test::boot;
using tomehold_test::shows;

class Shell : public tomehold_test::workdir {};

// Centred on 80 by 25: the main menu (23 by 10) at column 28, row 7; Confirm Exit (40 by 7) at 20,
// 9; the About box (50 by 13) at 15, 6. A close box is the frame's columns 2 to 4.
constexpr int menuclosex = 31, menutop = 7;
// Half of what the dialog leaves free, rounded down: (80 - 40) / 2 = 20 and (25 - 7) / 2 = 9.
constexpr int exitleft = 20, exittop = 9;
constexpr int aboutleft = 15, abouttop = 6;

// The reason is captured by value because the check runs later, inside run, when the string a
// caller passed may be gone.
void expectmenu(pc::scripted_host& h, const std::string& why) {
    h.check(
        [&h, why] {
            EXPECT_TRUE(shows(h, " Main Menu ")) << why;
            EXPECT_FALSE(shows(h, "Confirm Exit")) << why;
        },
        why);
}

TEST_F(Shell, EscapeDoesNothingClosingTheMenuAsksAndCancelReturns) {
    pc::scripted_host h;
    expectmenu(h, "start");
    h.check([&] { EXPECT_EQ(tomehold_test::row(h, 25), std::string(80, ' ')); }, "bar");
    h.key("Esc");
    expectmenu(h, "after Esc");
    h.key("Alt+F3");
    h.check([&] { EXPECT_TRUE(shows(h, "Do you really want to exit Tomehold?")); }, "asked");
    h.key("Alt+C");
    expectmenu(h, "after Cancel");
    h.click(menuclosex, menutop);
    h.check([&] { EXPECT_TRUE(shows(h, "Confirm Exit")); }, "close box");
    h.key("Esc");
    expectmenu(h, "after Esc in Confirm Exit");
    h.key("x").key("Enter");
    ASSERT_EQ(h.run([&] {
        boot();
        {
            // The inner block destroys the app before the cells are read, so the loop sees what is
            // left after the exit: blanks, bright white on black.
            bookapp app;
            app.run();
        }
        for (int y = 1; y <= 25; ++y)
            for (int x = 1; x <= 80; ++x) {
                ASSERT_EQ(h.ch(x, y), ' ') << x << "," << y;
                ASSERT_EQ(h.attr(x, y), 0x0F) << x << "," << y;
            }
    }),
              "");
}

TEST_F(Shell, ConfirmExitAnswersOneOnlyForOk) {
    struct {
        std::vector<std::string> keys;  // "click x y" for a click
        int answer;
    } cases[] = {
        {{"Enter"}, 1},
        {{"Alt+O"}, 1},
        {{"click 31 13"}, 1},
        {{"Alt+C"}, 0},
        {{"Right", "Enter"}, 0},
        {{"click 45 13"}, 0},
        {{"Esc"}, 0},
        {{"Alt+F3"}, 0},
        {{"click 23 9"}, 0},
        {{"o", "c", "F1", "Alt+O"}, 1},
    };
    // Each case gets a host of its own. In the last one a plain "c" taken for Cancel would give 0
    // instead of 1.
    for (auto& c : cases) {
        pc::scripted_host h;
        for (auto& k : c.keys) {
            int x, y;
            // Only a click entry fills both numbers; a key name such as "Enter" or "c" does not,
            // and x and y stay unused.
            if (std::sscanf(k.c_str(), "click %d %d", &x, &y) == 2)
                h.click(x, y);
            else
                h.key(k);
        }
        std::string what = c.keys[0];
        ASSERT_EQ(h.run([&] {
            boot();
            bookapp app;
            auto before = tomehold_test::snapshot(h);
            EXPECT_EQ(app.confirmquit(), c.answer) << what;
            // Even an answer of 1 comes back only as the return value; the app's last command
            // stays 0.
            EXPECT_EQ(app.getlastcmd(), 0) << what;
            EXPECT_EQ(tomehold_test::snapshot(h), before) << what << ": the desktop is restored";
        }),
                  "")
            << what;
    }
}

TEST_F(Shell, TheAboutBoxIsCentredAndEveryWayOutReturnsToTheMenu) {
    for (const char* way : {"Enter", "Alt+O", "Esc", "Alt+F3", "close box"}) {
        pc::scripted_host h;
        h.key("a");
        h.check(
            [&] {
                // The double-line corners in code page 437: top left at 15, 6 and bottom right at
                // 15 + 49 = 64, 6 + 12 = 18.
                EXPECT_EQ(h.ch(aboutleft, abouttop), 0xC9) << way;
                EXPECT_EQ(h.ch(aboutleft + 49, abouttop + 12), 0xBC) << way;
                EXPECT_EQ(h.attr(aboutleft + 1, abouttop + 1), 0x3F) << way;
                EXPECT_NE(tomehold_test::col(h, abouttop, " About Tomehold 1.0 "), 0) << way;
                EXPECT_NE(tomehold_test::col(h, abouttop + 2, "TOMEHOLD Version 1.0"), 0);
                EXPECT_NE(tomehold_test::col(h, abouttop + 10, "OK"), 0) << way;
            },
            "about");
        if (std::string(way) == "close box")
            h.click(aboutleft + 3, abouttop);
        else
            h.key(way);
        expectmenu(h, way);
        h.key("x").key("Enter");
        ASSERT_EQ(h.run([&] {
            boot();
            bookapp app;
            app.run();
        }),
                  "")
            << way;
    }
}

TEST_F(Shell, SubmenusReturnToTheMainMenuWhateverIsPicked) {
    // Main menu letter, then the submenu's keys, and the key that leaves the screen an option
    // opens; none of these asks Confirm Exit.
    const std::vector<std::vector<const char*>> ways = {
        {"t", "Esc"},    {"m", "d", "Esc"}, {"m", "e", "Esc"}, {"m", "m"},
        {"m", "Alt+F3"}, {"r", "r", "Esc"}, {"r", "u", "Esc"}, {"r", "i", "Esc"},
        {"r", "m"},      {"s", "m"},        {"s", "Alt+F3"},   {"m", "a"},
    };
    // One host and one app serve all the ways, so whatever one leaves behind is still there for
    // the next.
    pc::scripted_host h;
    // Every cell, and its colours, as the main menu shows over the desktop: each screen the
    // ways open leaves it so.
    auto cells = [&h] {
        std::string s;
        for (int y = 1; y <= 25; ++y) {
            for (int x = 1; x <= 80; ++x) {
                s += char(h.ch(x, y));
                s += char(h.attr(x, y));
            }
        }
        return s;
    };
    std::string desktop;
    // Lined up before any key, so desktop is filled before the later checks compare with it.
    h.check([&] { desktop = cells(); }, "the desktop");
    for (auto& w : ways) {
        std::string name;
        for (const char* k : w) {
            // Each key adds a trailing space, which is why the comparisons below are with "t " and
            // "m a ".
            name += std::string(k) + " ";
            h.key(k);
            if (name == "t ")
                h.check([&h] { EXPECT_TRUE(shows(h, " Book Transactions ")); }, "transactions");
        }
        // This way ends with Add Books still open, so it needs Alt+Q before the menu can be
        // expected.
        if (name == "m a ") {
            h.check([&h] { EXPECT_TRUE(shows(h, " Add Books ")); }, "add books");
            h.check([&h] { EXPECT_FALSE(shows(h, "Maintenance")); }, "submenu closed");
            h.key("Alt+Q");
        }
        expectmenu(h, name);
        // The name is copied, since it ends with this pass of the loop; cells and desktop outlive
        // the run.
        h.check([&, name] { EXPECT_TRUE(cells() == desktop) << "left behind by " << name; },
                "as it was");
    }
    h.key("x").key("Enter");
    ASSERT_EQ(h.run([&] {
        boot();
        bookapp app;
        app.run();
        EXPECT_EQ(sLen, 25) << "the screen size is unchanged";
    }),
              "");
}

TEST_F(Shell, ADialogIsDraggedOnlyWithinTheWorkingArea) {
    pc::scripted_host h;
    // From 40, 9 to 30, -11: the column follows by 10, to 10, while the row stops at 2, under the
    // banner on row 1.
    h.drag(exitleft + 20, exittop, exitleft + 10, exittop - 20);  // far up and left
    h.check(
        [&] {
            int y = tomehold_test::rowof(h, " Confirm Exit ");
            EXPECT_EQ(y, 2) << "stops below the banner";
            EXPECT_EQ(h.ch(exitleft - 10, y), 0xC9);
            EXPECT_NE(tomehold_test::col(h, 1, "Tomehold v1.0"), 0) << "banner intact";
        },
        "dragged");
    // Enter must still answer OK after the drag.
    h.key("Enter");
    ASSERT_EQ(h.run([&] {
        boot();
        bookapp app;
        EXPECT_EQ(app.confirmquit(), 1);
    }),
              "");
}

}  // namespace
