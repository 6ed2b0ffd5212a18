// What the program asks of the terminal while it has the screen: the pointer follows every
// motion (or, where the terminal lacks that, motion while a button is held), the cursor has
// the PC's shape, and Alt comes as an Esc prefix.
#include <gtest/gtest.h>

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

TEST(TerminalModes, TheCursorIsAnUnderlineForTheLineAndABlockForTheBlock) {
    e2e::pty_session s(probe::path());
    ASSERT_TRUE(probe::started(s));
    EXPECT_TRUE(s.wait_until([&] { return s.cursor_shape() == shape::underline; }))
        << "the probe starts with the line cursor";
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
    EXPECT_EQ(s.cursor_shape(), shape::block) << "the terminal's own shape (Se) is back";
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
    // The probe reads Alt in either form: the prefix asked for, and the 8th bit of a
    // terminal that ignores the request.
    s.raw(
        "\x1b"
        "a");
    ASSERT_TRUE(probe::wait_keys(s, 1));
    s.raw("\xe1");
    ASSERT_TRUE(probe::wait_keys(s, 2));
    EXPECT_EQ(probe::last_codes(s, 2), (std::vector<int>{330, 330}));
}

}  // namespace
