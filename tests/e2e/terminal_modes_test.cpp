// What the program asks of the terminal while it has the screen: the pointer follows every
// motion (or, where the terminal lacks that, motion while a button is held), the cursor has
// the PC's shape, and Alt comes as an Esc prefix.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "tests/e2e/probe_screen.h"

namespace {

using shape = e2e::pty_session::shape;

bool driver_at(e2e::pty_session& s, int x, int y, int b) {
    return s.wait_until([&] {
        probe::mouse_line m = probe::driver_now(s);
        return m.x == x && m.y == y && m.b == b;
    });
}

TEST(TerminalModes, ThePointerFollowsTheMouseWithNoButtonHeld) {
    e2e::pty_session s(probe::path());
    ASSERT_TRUE(probe::started(s));
    ASSERT_TRUE(s.wait_until([&] { return s.mouse_reporting(); }));
    // Row 20 holds 'a' to 'p' at every other column from 9: the pointer inverts its cell.
    ASSERT_TRUE(s.wait_settled());
    e2e::cell plain = s.at(11, 20);
    ASSERT_EQ(plain.ch, U'b');
    ASSERT_TRUE(s.move(11, 20));
    ASSERT_TRUE(driver_at(s, 11, 20, 0)) << s.screen_text();
    EXPECT_TRUE(s.wait_until([&] { return s.at(11, 20).bg != plain.bg; })) << "drawn there";
    ASSERT_TRUE(s.move(13, 20));
    ASSERT_TRUE(driver_at(s, 13, 20, 0)) << s.screen_text();
    EXPECT_TRUE(s.wait_until([&] { return s.at(11, 20).bg == plain.bg; })) << "and gone";
    EXPECT_EQ(probe::last_event(s).n, 0) << "motion alone is no mouse event";
}

TEST(TerminalModes, WithoutAnyMotionReportsADragStillMovesThePointer) {
    e2e::pty_session s(probe::path(), {}, {.any_motion = false});
    ASSERT_TRUE(probe::started(s));
    ASSERT_TRUE(s.wait_until([&] { return s.mouse_reporting(); }));
    s.move(30, 15);  // not reported: the terminal reports motion only while a button is held
    s.key("k");
    ASSERT_TRUE(probe::wait_keys(s, 1));
    EXPECT_TRUE(s.wait_settled());
    EXPECT_EQ(probe::driver_now(s).x, 41) << "the pointer stayed at the centre";
    ASSERT_TRUE(s.press(20, 10));
    s.move(22, 11);
    EXPECT_TRUE(driver_at(s, 22, 11, 1)) << s.screen_text();
    s.release(22, 11);
    EXPECT_TRUE(driver_at(s, 22, 11, 0)) << s.screen_text();
}

// Ins makes the probe's cursor a block, Ins again a line; then Esc Esc ends it.
void switch_shapes_and_end(e2e::pty_session& s) {
    s.key("Ins");
    ASSERT_TRUE(probe::wait_keys(s, 1));
    EXPECT_TRUE(s.wait_until([&] { return s.cursor_shape() == shape::block; }));
    EXPECT_TRUE(s.cursor_visible());
    s.key("Ins");
    ASSERT_TRUE(probe::wait_keys(s, 2));
    EXPECT_TRUE(s.wait_until([&] { return s.cursor_shape() == shape::underline; }));
    s.key("Esc");
    ASSERT_TRUE(probe::wait_keys(s, 3));
    s.key("Esc");
    EXPECT_EQ(s.wait_exit().code, 0);
}

TEST(TerminalModes, TheCursorIsAnUnderlineForTheLineAndABlockForTheBlock) {
    e2e::pty_session s(probe::path());
    ASSERT_TRUE(probe::started(s));
    EXPECT_TRUE(s.wait_until([&] { return s.cursor_shape() == shape::underline; }))
        << "the probe starts with the line cursor";
    switch_shapes_and_end(s);
    EXPECT_EQ(s.cursor_shape(), shape::block) << "the shape the terminal had is back";
}

// The number of the last cursor shape (DECSCUSR, "\e[n q") the program sent, -1 for none.
int last_shape_sent(const std::string& out) {
    for (std::size_t at = out.rfind(" q"); at != std::string::npos && at > 0;
         at = out.rfind(" q", at - 1)) {
        std::size_t start = out.rfind("\x1b[", at);
        if (start == std::string::npos) return -1;
        std::string n = out.substr(start + 2, at - start - 2);
        if (n.find_first_not_of("0123456789") == std::string::npos) return std::atoi(n.c_str());
    }
    return -1;
}

TEST(TerminalModes, TheCursorShapeTheTerminalHadIsPutBack) {
    // The shape the user left the terminal with, which the program asks for at start-up.
    // (The emulator would put back on its own the shape it had before the second screen:
    // what the program sends last is checked too.)
    struct {
        const char* setup;
        shape before;
        int number;
    } cases[] = {
        {"\x1b[4 q", shape::underline, 4},  // steady underline
        {"\x1b[6 q", shape::bar, 6},        // steady bar
        {"\x1b[2 q", shape::block, 2},      // steady block
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.setup + 1);
        e2e::pty_session s(probe::path(), {}, {.terminal_setup = c.setup});
        ASSERT_TRUE(probe::started(s));
        switch_shapes_and_end(s);  // the program shapes the cursor meanwhile
        EXPECT_EQ(s.cursor_shape(), c.before) << "as before";
        EXPECT_EQ(last_shape_sent(s.output()), c.number);
    }
}

TEST(TerminalModes, ATerminalThatCannotBeAskedGetsItsDefaultShapeNotAFixedOne) {
    // The description's Se is "\e[2 q", a steady block: the terminal's default is DECSCUSR 0.
    e2e::pty_session s(probe::path(), {}, {.answers_cursor_shape = false});
    ASSERT_TRUE(probe::started(s));
    s.key("Esc");
    ASSERT_TRUE(probe::wait_keys(s, 1));
    s.key("Esc");
    EXPECT_EQ(s.wait_exit().code, 0);
    std::size_t set = s.output().rfind("\x1b[3 q"), reset = s.output().rfind("\x1b[0 q");
    ASSERT_NE(set, std::string::npos);
    ASSERT_NE(reset, std::string::npos);
    EXPECT_GT(reset, set);
    EXPECT_EQ(s.output().find("\x1b[2 q"), std::string::npos);
}

TEST(TerminalModes, WhileTheProgramHasTheScreenAPasteIsItsTextOnly) {
    e2e::pty_session s(probe::path());
    ASSERT_TRUE(probe::started(s));
    ASSERT_TRUE(s.wait_until([&] { return s.bracketed_paste(); }));
    s.paste("a\x1b\rb\t\x1b[15~c\x1b");
    ASSERT_TRUE(probe::wait_keys(s, 3)) << s.screen_text();
    EXPECT_TRUE(s.wait_settled());
    EXPECT_EQ(probe::key_count(s), 3);
    EXPECT_EQ(probe::last_codes(s, 3), (std::vector<int>{99, 98, 97}));
    s.key("Enter");  // typed after the paste: a key again
    ASSERT_TRUE(probe::wait_keys(s, 4));
    EXPECT_EQ(probe::last_codes(s, 1), std::vector<int>{13});
}

long polls_shown(const e2e::pty_session& s) {
    long n = -1;
    std::sscanf(s.row_text(8).c_str(), "polls: %ld", &n);
    return n;
}

TEST(TerminalModes, AProgramDrawingBetweenPollsGoesOnAtTheFrameRate) {
    // It is paced at 60 frames a second. Far below that, at 10, it would have to be waiting
    // for input, which never comes here; no machine is that slow.
    e2e::pty_session s(probe::path(), {"--counter"});
    ASSERT_TRUE(probe::started(s));
    ASSERT_TRUE(s.wait_until([&] { return polls_shown(s) > 0; }));
    long before = polls_shown(s);
    s.wait_until([] { return false; }, 1000);
    long after = polls_shown(s);
    EXPECT_GT(after - before, 10) << "updates in one second";
}

TEST(TerminalModes, ATerminalThatCannotShapeTheCursorIsSentNoShapes) {
    e2e::pty_session s(probe::path(), {}, {.term = "linux"});
    ASSERT_TRUE(probe::started(s));
    s.key("Ins");
    ASSERT_TRUE(probe::wait_keys(s, 1));
    ASSERT_TRUE(s.wait_settled());
    for (const char* decscusr : {"\x1b[0 q", "\x1b[1 q", "\x1b[2 q", "\x1b[3 q", "\x1b[4 q"})
        EXPECT_EQ(s.output().find(decscusr), std::string::npos) << decscusr + 1;
    EXPECT_TRUE(s.cursor_visible());
}

TEST(TerminalModes, AltIsAskedForAsAnEscPrefixAfterTheTerminalsOwnSettingIsSaved) {
    e2e::pty_session s(probe::path());
    ASSERT_TRUE(probe::started(s));
    ASSERT_TRUE(s.wait_settled());
    std::size_t saved = s.output().find("\x1b[?1036;1039s");
    std::size_t set = s.output().find("\x1b[?1036;1039h");
    ASSERT_NE(saved, std::string::npos);
    ASSERT_NE(set, std::string::npos);
    EXPECT_LT(saved, set);
    // Alt comes as the prefix asked for; the 8th bit of a terminal that ignores the request
    // is no Alt (nor any key: a stray byte would act).
    s.raw(
        "\x1b"
        "a");
    ASSERT_TRUE(probe::wait_keys(s, 1));
    s.raw("\xe1k");
    ASSERT_TRUE(probe::wait_keys(s, 2));
    EXPECT_TRUE(s.wait_settled());
    EXPECT_EQ(probe::last_codes(s, 2), (std::vector<int>{107, 330}));
}

TEST(TerminalModes, AnAltKeyArrivingAsAnEightBitLetterIsNamedByTheProbe) {
    // Alt+a from a default xterm inside tmux: xterm sets the 8th bit, UTF-8 makes it á.
    e2e::pty_session s(probe::path());
    ASSERT_TRUE(probe::started(s));
    s.type("\xc3\xa1");
    ASSERT_TRUE(probe::wait_keys(s, 1));
    EXPECT_EQ(probe::last_codes(s, 1), std::vector<int>{160});
    EXPECT_TRUE(s.wait_for_text("Alt+a as an 8-bit letter? Set xterm's metaSendsEscape (guide: Terminals)"))
        << s.screen_text();
    s.type("k");
    ASSERT_TRUE(probe::wait_keys(s, 2));
    EXPECT_TRUE(s.wait_until([&] { return !s.contains("8-bit letter"); })) << "a plain key: gone";
}

}  // namespace
