#include <gtest/gtest.h>

#include "tests/demos/demo_support.h"

namespace {

// The " Main Menu " window (27 by 9) centred on an 80 by 25 screen lies at column 27, row 8;
// option i is on screen row 8 + i, its text from column 30.
constexpr int left = 27, top = 8;

TEST(Menudemo, PicksLeaveTheMenuUpEscapeDoesNothingAndXEndsIt) {
    e2e::pty_session s(MENUDEMO_PATH);
    ASSERT_TRUE(s.wait_for_text("Main Menu"));
    ASSERT_TRUE(s.wait_for_text("EXit Menu"));
    EXPECT_EQ(demo_test::col_of(s, top + 1, "Add Records"), left + 3) << s.screen_text();
    int barbg = s.at(left + 3, top + 1).bg;
    for (const char* k : {"Esc", "a", "Enter", "m", "Down", "Enter", "r", "P"}) {
        s.key(k);
        ASSERT_TRUE(s.wait_settled()) << k;
        EXPECT_TRUE(s.running()) << k;
        EXPECT_TRUE(s.wait_for_text("Main Menu")) << k;
    }
    EXPECT_EQ(s.at(left + 3, top + 5).bg, barbg) << "the bar on the last pick";
    s.key("Down");  // over the separator
    ASSERT_TRUE(s.wait_until([&] { return s.at(left + 3, top + 7).bg == barbg; }));
    s.key("Down");  // round to the top
    ASSERT_TRUE(s.wait_until([&] { return s.at(left + 3, top + 1).bg == barbg; }));
    s.key("x");
    e2e::exit_status st = s.wait_exit();
    EXPECT_TRUE(st.exited);
    EXPECT_EQ(st.code, 0);
}

TEST(Menudemo, AClickChoosesTheMenuCannotBeDraggedAndItsCloseBoxEndsIt) {
    e2e::pty_session s(MENUDEMO_PATH);
    if (!demo_test::mouse_ready(s, "EXit Menu"))
        GTEST_SKIP() << "no mouse reports from the terminal host";
    int barbg = s.at(left + 3, top + 1).bg;
    ASSERT_TRUE(s.click(left + 5, top + 3));  // "Database Queries": chosen, the menu stays
    ASSERT_TRUE(s.wait_until([&] { return s.at(left + 3, top + 3).bg == barbg; }));
    EXPECT_TRUE(s.running());
    ASSERT_TRUE(s.drag(left + 20, top, left + 10, top - 4));
    ASSERT_TRUE(s.wait_settled());
    EXPECT_NE(demo_test::col_of(s, top, "Main Menu"), 0) << s.screen_text();
    ASSERT_TRUE(s.drag(left + 26, top + 8, left + 35, top + 12));  // the resize grip
    ASSERT_TRUE(s.wait_settled());
    EXPECT_EQ(s.at(left + 26, top + 8).ch, U'\u2518') << s.screen_text();
    ASSERT_TRUE(s.click(left + 3, top));  // the close box
    EXPECT_EQ(s.wait_exit().code, 0);
}

}  // namespace
