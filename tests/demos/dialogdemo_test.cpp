#include <gtest/gtest.h>

#include "tests/demos/demo_support.h"
#include "tests/support/temp_workdir.h"

namespace {

// Each test in a folder of its own, which holds what the program prints.
class Dialogdemo : public test_support::temp_workdir {};

// The " Dialogue " window (50 by 20) centred on an 80 by 25 screen lies at column 15, row 2;
// its interior cell (x, y) is screen cell (x + 15, y + 2). Messages show on interior row 12.
constexpr int ox = 15, oy = 2;

TEST_F(Dialogdemo, EachFieldShowsItsMessageWhileItIsCurrent) {
    std::string out = dir_.string() + "/dialogdemo_esc.txt";
    e2e::pty_session s(DIALOGDEMO_PATH, {}, demo_test::output_to(out));
    ASSERT_TRUE(s.wait_for_text("Dialogue"));
    const char* messages[] = {"Enter your full name!", "Enter your street address!",
                              "Enter your city!",      "Enter your state!",
                              "Enter your zipcode!",   "Enter your full name!"};
    for (const char* m : messages) {
        ASSERT_TRUE(s.wait_until([&] { return demo_test::col_of(s, oy + 12, m) == ox + 1; }))
            << m << "\n"
            << s.screen_text();
        s.key("Enter");
    }
    for (int i = 0; i < 3; ++i) s.key("Up");  // from Address back round to State
    ASSERT_TRUE(s.wait_until([&] {
        return demo_test::col_of(s, oy + 12, "Enter your state!   ") == ox + 1;
    })) << "a shorter message replaces a longer one:\n"
        << s.screen_text();
    s.key("Esc");
    EXPECT_EQ(s.wait_exit().code, 0);
    EXPECT_EQ(demo_test::read_file(out), "") << "Escape ends it with no output";
}

TEST_F(Dialogdemo, OkShowsThePushCancelAndEscapeEndWithNoOutput) {
    for (const char* how : {"Cancel", "Esc"}) {
        SCOPED_TRACE(how);
        std::string out = dir_.string() + "/dialogdemo_out.txt";
        e2e::pty_session s(DIALOGDEMO_PATH, {}, demo_test::output_to(out));
        if (!demo_test::mouse_ready(s, "Cancel"))
            GTEST_SKIP() << "no mouse reports from the terminal host";
        s.type("Al");
        ASSERT_TRUE(s.click(ox + 4, oy + 14));  // "   OK   "
        ASSERT_TRUE(s.wait_settled());
        EXPECT_TRUE(s.running()) << "OK does not end the dialogue";
        EXPECT_TRUE(s.wait_for_text("Name   : Al"));
        if (std::string(how) == "Cancel")
            ASSERT_TRUE(s.click(ox + 17, oy + 14));
        else
            s.key("Esc");
        e2e::exit_status st = s.wait_exit();
        EXPECT_TRUE(st.exited) << how;
        EXPECT_EQ(st.code, 0) << how;
        EXPECT_EQ(demo_test::read_file(out), "") << how;
    }
}

}  // namespace
