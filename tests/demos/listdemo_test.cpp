#include <gtest/gtest.h>

#include "tests/demos/demo_support.h"

namespace {

// On an 80 by 25 terminal the list's window is columns 18 to 61, rows 3 to 21: its titles
// from column 20 on rows 4 to 20, its scroll bar on column 61 (arrows on rows 4 and 20, the
// track 5 to 19). The viewer over it is columns 11 to 70, rows 5 to 20.
constexpr int textx = 20, barx = 61;

TEST(Listdemo, KeysAndTypedSearchGoThroughTheMillionAndTheViewerShowsAReport) {
    e2e::pty_session s(LISTDEMO_PATH);
    ASSERT_TRUE(s.wait_for_text("One Million Titles"));
    ASSERT_TRUE(s.wait_for_text("Baba Bababa"));
    EXPECT_EQ(demo_test::col_of(s, 4, "Baba Bababa"), textx) << s.screen_text();
    s.key("End");
    ASSERT_TRUE(s.wait_for_text("1000000")) << s.screen_text();
    EXPECT_EQ(demo_test::col_of(s, 20, "Roro Rorora"), textx) << "the last title on the last row";
    s.type("ko");
    // The rows from the first title at or after "ko", the typed text on the frame.
    ASSERT_TRUE(s.wait_until([&] {
        return demo_test::col_of(s, 4, "Koba Bababa") == textx &&
               demo_test::col_of(s, 21, " ko ") == textx;
    })) << s.screen_text();
    s.key("Enter");
    ASSERT_TRUE(s.wait_for_text("Line 1 of 100000")) << s.screen_text();
    EXPECT_TRUE(s.wait_for_text("Koba Bababa, part 1")) << s.screen_text();
    s.key("End");
    ASSERT_TRUE(s.wait_for_text("Line 99987 of 100000")) << s.screen_text();
    s.key("Ctrl+Right");
    ASSERT_TRUE(s.wait_for_text("Line 99987 of 100000, column 59")) << s.screen_text();
    s.key("Esc");
    ASSERT_TRUE(s.wait_until([&] {
        return !s.contains("Line 9") && demo_test::col_of(s, 6, "Koba Babada") == textx;
    })) << "the list as it was under it:\n"
        << s.screen_text();
    ASSERT_TRUE(s.wait_settled());
    s.key("Esc");
    e2e::exit_status st = s.wait_exit();
    EXPECT_TRUE(st.exited);
    EXPECT_EQ(st.code, 0);
    EXPECT_TRUE(s.cursor_visible()) << "it ends with the cursor on";
}

TEST(Listdemo, TheWheelTheThumbADoubleClickAndTheCloseBoxes) {
    e2e::pty_session s(LISTDEMO_PATH);
    if (!demo_test::mouse_ready(s, "Baba Bababa"))
        GTEST_SKIP() << "no mouse reports from the terminal host";
    s.raw("\x1b[<65;30;10M");  // the wheel a step toward the user: three rows down
    ASSERT_TRUE(s.wait_until([&] { return demo_test::col_of(s, 4, "Baba Babade") == textx; }))
        << s.screen_text();
    s.raw("\x1b[M`!!");  // the same wheel in the X10 form, away from the user
    ASSERT_TRUE(s.wait_until([&] { return demo_test::col_of(s, 4, "Baba Bababa") == textx; }))
        << s.screen_text();
    ASSERT_TRUE(s.drag(barx, 5, barx, 19));  // the thumb from the top of the track to its end
    ASSERT_TRUE(s.wait_until([&] { return demo_test::col_of(s, 20, "Roro Rorora") == textx; }))
        << s.screen_text();
    ASSERT_TRUE(s.click(30, 6));
    ASSERT_TRUE(s.click(30, 6));
    ASSERT_TRUE(s.wait_for_text("Line 1 of 100000")) << "a double click shows the report";
    EXPECT_TRUE(s.wait_for_text("Roro Roroba, part 1")) << s.screen_text();
    ASSERT_TRUE(s.wait_settled());
    ASSERT_TRUE(s.click(13, 5));  // the viewer's close box
    ASSERT_TRUE(s.wait_until([&] { return !s.contains("Line 1 of"); })) << s.screen_text();
    ASSERT_TRUE(s.wait_settled());
    ASSERT_TRUE(s.click(21, 3));  // the list's
    EXPECT_EQ(s.wait_exit().code, 0);
}

}  // namespace
