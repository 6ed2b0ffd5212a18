// The Setup menu through the real program in a pseudo-terminal: the screen sizes in terminals
// of 50, 45 and 30 rows, the colour schemes as the terminal shows them, and a damaged settings
// file. The settings live in the test's own folder (XDG_CONFIG_HOME, temp_workdir).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/demos/demo_support.h"
#include "tests/support/temp_workdir.h"
#include "tests/tomehold/store_fixtures.h"

namespace {

// Each test in a folder of its own, which holds books (tomehold asks before it makes them).
class SetupInATerminal : public test_support::temp_workdir {
  protected:
    void SetUp() override {
        temp_workdir::SetUp();
        store_fixture::emptystore();
    }
};

// The colours the terminal (xterm-256color, whose palette is set to the VGA values) shows
// for PC colours 0 black, 1 blue, 2 green, 3 cyan, 7 light grey, 15 white: the ANSI ones.
constexpr int kBlack = 0, kBlue = 4, kGreen = 2, kCyan = 6, kGrey = 7, kWhite = 15;

e2e::options terminal(int rows, const std::string& out = "") {
    e2e::options o;
    o.rows = rows;
    o.stdout_file = out;
    return o;
}

void quit(e2e::pty_session& s) {
    s.key("x");
    ASSERT_TRUE(s.wait_for_text("Do you really want to exit Tomehold?")) << s.screen_text();
    s.key("Enter");
    EXPECT_EQ(s.wait_exit().code, 0);
}

// The program's screen is `rows` high: its status bar on that row, the main menu centred.
bool showsrows(e2e::pty_session& s, int rows) {
    return s.wait_until([&] {
        return s.at(1, rows).bg == kBlue &&
               s.row_text(rows / 2 - 5).find(" Main Menu ") != std::string::npos &&
               (rows == s.rows() || s.at(1, rows + 1).bg != kBlue);
    });
}

TEST_F(SetupInATerminal, TheTallScreenIsFiftyRowsOrFortyThreeOrTheTerminalsRowsAreSaid) {
    struct {
        int terminal, rows;  // rows 25: refused
    } cases[] = {{50, 50}, {45, 43}, {30, 25}};
    for (auto c : cases) {
        SCOPED_TRACE(c.terminal);
        std::filesystem::remove_all(dir_ / "config");
        {
            e2e::pty_session s(TOMEHOLD_PATH, {}, terminal(c.terminal));
            ASSERT_TRUE(showsrows(s, 25)) << s.screen_text();
            s.key("s");
            ASSERT_TRUE(s.wait_for_text("Return to Main Menu"));
            s.key("5");
            if (c.rows == 25) {
                ASSERT_TRUE(s.wait_for_text("The terminal has 30 rows, too few for 43 or 50"))
                    << s.screen_text();
                s.key("Enter");
                ASSERT_TRUE(showsrows(s, 25)) << s.screen_text();
                quit(s);
                EXPECT_FALSE(std::filesystem::exists(dir_ / "config")) << "nothing saved";
                continue;
            }
            ASSERT_TRUE(showsrows(s, c.rows)) << s.screen_text();
            s.key("m");
            ASSERT_TRUE(s.wait_for_text("Return to Main Menu"));
            s.key("a");
            ASSERT_TRUE(s.wait_until([&] {
                return s.row_text(c.rows).substr(0, 20) == " Number of Books:  0";
            })) << s.screen_text();
            EXPECT_NE(s.row_text(c.rows - 3).find("Accept"), std::string::npos);
            s.key("Alt+Q");
            ASSERT_TRUE(showsrows(s, c.rows));
            quit(s);
        }
        // The next start is as tall; 25 Screen Size goes back, for this start and the next.
        {
            e2e::pty_session s(TOMEHOLD_PATH, {}, terminal(c.terminal));
            ASSERT_TRUE(showsrows(s, c.rows)) << s.screen_text();
            s.key("s");
            ASSERT_TRUE(s.wait_for_text("Return to Main Menu"));
            s.key("2");
            ASSERT_TRUE(showsrows(s, 25)) << s.screen_text();
            quit(s);
        }
        e2e::pty_session s(TOMEHOLD_PATH, {}, terminal(c.terminal));
        ASSERT_TRUE(showsrows(s, 25)) << s.screen_text();
        quit(s);
    }
}

TEST_F(SetupInATerminal, EachColourSchemeAsTheTerminalShowsItAndAtTheNextStart) {
    struct {
        const char* name;
        int desk, banner, bar;  // backgrounds: the working area, the banner, the menu's bar
        int barfg;
    } cases[] = {
        {"classic", kGrey, kBlue, kCyan, kBlack},
        {"monochrome", kGrey, kBlack, kGrey, kBlack},
        {"high contrast", kBlack, kGrey, kBlue, kWhite},
        {"paper", kCyan, kGrey, kGreen, kBlack},
    };
    int downs = 0;
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir_ / "config");  // Change Colors starts on classic
        // The main menu's bar: its first option, two columns inside the frame.
        auto shown = [&](e2e::pty_session& s) {
            return s.wait_until([&] {
                int top = 0;
                for (int y = 1; y <= 25 && top == 0; ++y)
                    if (s.row_text(y).find(" Main Menu ") != std::string::npos) top = y;
                const int left = demo_test::col_of(s, top + 1, "Book Transactions");
                return top != 0 && left > 2 && s.at(2, 3).bg == c.desk &&
                       s.at(1, 1).bg == c.banner && s.at(left, top + 1).bg == c.bar &&
                       s.at(left, top + 1).fg == c.barfg;
            });
        };
        {
            e2e::pty_session s(TOMEHOLD_PATH);
            ASSERT_TRUE(s.wait_for_text("EXit to DOS"));
            s.key("s");
            ASSERT_TRUE(s.wait_for_text("Return to Main Menu"));
            s.key("c");
            ASSERT_TRUE(s.wait_for_text("Change Colors"));
            for (int i = 0; i < downs; ++i) s.key("Down");
            ASSERT_TRUE(s.wait_until([&] { return s.at(2, 3).bg == c.desk; })) << "the preview";
            s.key("Enter");
            ASSERT_TRUE(shown(s)) << s.screen_text();
            quit(s);
        }
        e2e::pty_session s(TOMEHOLD_PATH);
        ASSERT_TRUE(shown(s)) << "the next start";
        quit(s);
        ++downs;
    }
}

// A settings file that is not one: the program starts in its own colours and 25 rows, with
// one line on standard output.
TEST_F(SetupInATerminal, ADamagedSettingsFileGivesTheDefaultsAndOneLine) {
    const std::string file = (dir_ / "config" / "tomehold" / "settings").string();
    const std::string out = (dir_ / "stdout.txt").string();
    struct {
        std::string text;
        std::string says;
    } cases[] = {
        {"screen = 50/43\ncolors = pink\n", "line 2: no colour scheme \"pink\""},
        {std::string("\x7f"
                     "ELF\x02\x01\x01\0\0\0",
                     10),
         "line 1: not text"},
    };
    for (auto& c : cases) {
        std::filesystem::create_directories(dir_ / "config" / "tomehold");
        std::ofstream(file, std::ios::binary) << c.text;
        e2e::pty_session s(TOMEHOLD_PATH, {}, terminal(50, out));
        ASSERT_TRUE(showsrows(s, 25)) << s.screen_text();
        EXPECT_EQ(s.at(2, 3).bg, kGrey);
        quit(s);
        EXPECT_EQ(demo_test::read_file(out),
                  "tomehold: " + file + ": " + c.says + "; the default settings are used\n");
    }
}

}  // namespace
