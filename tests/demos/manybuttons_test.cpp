/*
 * Starts the hundred-button program in a pseudo-terminal and checks its one screen, then the ways
 * out of it: Esc, Alt+F3 and a click on the close box. Each way out ends the process, so each gets
 * a session of its own.
 */
#include <gtest/gtest.h>

#include "tests/demos/demo_support.h"

namespace {

TEST(Manybuttons, TheHundredButtonsShowCompleteAtColumnOneRowOne) {
    e2e::pty_session s(MANYBUTTONS_PATH);
    ASSERT_TRUE(s.wait_for_text("Lotsa Buttons"));
    // Drawn off-screen and shown in one frame; the terminal may still be receiving it.
    ASSERT_TRUE(s.wait_settled());
    EXPECT_EQ(demo_test::count_on_screen(s, " PUSH "), 100) << s.screen_text();
    EXPECT_NE(demo_test::col_of(s, 1, "Lotsa Buttons"), 0);
    EXPECT_EQ(demo_test::col_of(s, 3, " PUSH "), 2) << "interior column 1 is screen column 2";
    EXPECT_NE(s.at(1, 25).bg, s.at(40, 10).bg) << "the row below the window is the desktop's";
    EXPECT_FALSE(s.cursor_visible());
    s.key("Down");
    s.key("Enter");
    ASSERT_TRUE(s.wait_settled());
    // Enter on a button must leave the program running; here only Esc, sent next, may end it.
    EXPECT_TRUE(s.running());
    s.key("Esc");
    ASSERT_TRUE(s.wait_until([&] { return !s.contains("PUSH") || !s.running(); }));
    EXPECT_EQ(s.wait_exit().code, 0);
    EXPECT_TRUE(s.cursor_visible()) << "it ends with the cursor on";
}

TEST(Manybuttons, AltF3AndTheCloseBoxEndIt) {
    {
        // The inner scope destroys this session before the second program starts.
        e2e::pty_session s(MANYBUTTONS_PATH);
        ASSERT_TRUE(s.wait_for_text("Lotsa Buttons"));
        s.key("Alt+F3");
        EXPECT_EQ(s.wait_exit().code, 0);
    }
    e2e::pty_session s(MANYBUTTONS_PATH);
    if (!demo_test::mouse_ready(s, "Lotsa Buttons"))
        GTEST_SKIP() << "no mouse reports from the terminal host";
    ASSERT_TRUE(s.click(4, 1));  // the close box, columns 3 to 5 of the top row
    EXPECT_EQ(s.wait_exit().code, 0);
}

}  // namespace
