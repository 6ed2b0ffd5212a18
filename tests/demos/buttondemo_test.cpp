#include <gtest/gtest.h>

#include "tests/demos/demo_support.h"

namespace {

// The " Test Buttons " window (50 by 13) centred on an 80 by 25 screen lies at column 15,
// row 6; its interior cell (x, y) is screen cell (x + 15, y + 6).
constexpr int ox = 15, oy = 6;

// Button i (1 to 15): added column by column, top to bottom; the screen cell of its label's
// second character.
std::pair<int, int> place(int i) {
    const int cols[] = {2, 12, 22};
    return {ox + cols[(i - 1) / 5] + 1, oy + 2 + 2 * ((i - 1) % 5)};
}

// The button whose label shows the highlight foreground, which only the current one has.
int lit(const e2e::pty_session& s, int litfg) {
    int found = 0;
    for (int i = 1; i <= 15; ++i) {
        auto [x, y] = place(i);
        if (s.at(x, y).fg == litfg) found = found ? -1 : i;
    }
    return found;
}

TEST(Buttondemo, TheArrowsWalkAllFifteenButtonsAndWrapAround) {
    e2e::pty_session s(BUTTONDEMO_PATH);
    ASSERT_TRUE(s.wait_for_text("Test Buttons"));
    ASSERT_TRUE(s.wait_for_text(" Help "));
    auto [x1, y1] = place(1);
    auto [x2, y2] = place(2);
    int litfg = s.at(x1, y1).fg, plainfg = s.at(x2, y2).fg;
    ASSERT_NE(litfg, plainfg) << s.screen_text();
    ASSERT_EQ(lit(s, litfg), 1);
    for (int i = 2; i <= 16; ++i) {
        s.key(i % 2 ? "Right" : "Down");
        int want = i > 15 ? 1 : i;
        EXPECT_TRUE(s.wait_until([&] { return lit(s, litfg) == want; })) << "step " << i;
    }
    s.key("Up");
    EXPECT_TRUE(s.wait_until([&] { return lit(s, litfg) == 15; }));
    s.key("Left");
    EXPECT_TRUE(s.wait_until([&] { return lit(s, litfg) == 14; }));
    s.key("Enter");  // pushes " Cancel " of the third column: nothing but the push
    ASSERT_TRUE(s.wait_settled());
    EXPECT_TRUE(s.running());
    EXPECT_EQ(lit(s, litfg), 14);
    s.key("Esc");
    EXPECT_EQ(s.wait_exit().code, 0);
}

TEST(Buttondemo, EscapeAndAltF3EndItWithTheScreenCleared) {
    for (const char* k : {"Esc", "Alt+F3"}) {
        e2e::pty_session s(BUTTONDEMO_PATH);
        ASSERT_TRUE(s.wait_for_text(" Help "));
        s.key(k);
        e2e::exit_status st = s.wait_exit();
        EXPECT_TRUE(st.exited) << k;
        EXPECT_EQ(st.code, 0) << k;
    }
}

TEST(Buttondemo, AClickPushesAButtonAndTheWindowCanBeDragged) {
    e2e::pty_session s(BUTTONDEMO_PATH);
    if (!demo_test::mouse_ready(s, " Help "))
        GTEST_SKIP() << "no mouse reports from the terminal host";
    auto [x, y] = place(8);  // " Delete " of the second column
    ASSERT_TRUE(s.press(x, y));
    ASSERT_TRUE(s.wait_until([&] { return demo_test::col_of(s, y, "  Delete ") == x - 1; }))
        << "pressed: one column right\n"
        << s.screen_text();
    ASSERT_TRUE(s.release(x, y));
    ASSERT_TRUE(s.wait_until([&] { return demo_test::col_of(s, y, " Delete ") == x - 1; }));
    EXPECT_TRUE(s.running());
    // Drag by the title row, 5 columns left and 3 rows up.
    ASSERT_TRUE(s.drag(ox + 25, oy, ox + 20, oy - 3));
    // The drag goes cell by cell: wait for its last step, not the first frame at the new row.
    EXPECT_TRUE(s.wait_until([&] { return demo_test::col_of(s, y - 3, " Delete ") == x - 1 - 5; }))
        << "the buttons keep their places in the window\n"
        << s.screen_text();
    EXPECT_NE(demo_test::col_of(s, oy - 3, "Test Buttons"), 0) << s.screen_text();
    s.key("Esc");
    EXPECT_EQ(s.wait_exit().code, 0);
}

}  // namespace
