#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "tests/demos/demo_support.h"
#include "tests/support/temp_workdir.h"

namespace {

// Each test in a folder of its own, which holds what the program prints.
class Formdemo : public test_support::temp_workdir {};

// The " Test IO " window (50 by 13) centred on an 80 by 25 screen lies at column 15, row 6;
// its interior cell (x, y) is screen cell (x + 15, y + 6).
constexpr int ox = 15, oy = 6;

TEST_F(Formdemo, ATypedNameAndQuitPrintTheFieldsAfterTheScreenIsRestored) {
    std::string out = dir_.string() + "/formdemo_out.txt";
    e2e::pty_session s(FORMDEMO_PATH, {}, demo_test::output_to(out));
    if (!demo_test::mouse_ready(s, "Name   :"))
        GTEST_SKIP() << "no mouse reports from the terminal host";
    EXPECT_EQ(demo_test::col_of(s, oy, " Test IO "), 36) << "the window is centred";
    s.type("Ann");
    ASSERT_TRUE(s.wait_for_text("Name   : Ann"));
    ASSERT_TRUE(s.click(ox + 3, oy + 10));  // " Quit "
    ASSERT_TRUE(s.wait_until([&] { return !s.contains("Test IO"); }));
    e2e::exit_status st = s.wait_exit();
    EXPECT_TRUE(st.exited);
    EXPECT_EQ(st.code, 0);
    EXPECT_EQ(demo_test::read_file(out), "\nAnn\n\n\n\n\n");
}

TEST_F(Formdemo, EscapeEndsTheFormAndEveryFieldIsListed) {
    std::string out = dir_.string() + "/formdemo_esc.txt";
    e2e::pty_session s(FORMDEMO_PATH, {}, demo_test::output_to(out));
    ASSERT_TRUE(s.wait_for_text("Zip    :"));
    s.type("Main St");  // goes into Name
    s.key("Enter");
    s.type("12 Elm");
    s.key("Up");
    s.key("Up");  // from Name back round to Zip
    s.type("1234567");
    ASSERT_TRUE(s.wait_for_text("Zip    : 12345"));
    s.key("Esc");
    e2e::exit_status st = s.wait_exit();
    EXPECT_EQ(st.code, 0);
    EXPECT_EQ(demo_test::read_file(out), "\nMain St\n12 Elm\n\n\n12345\n")
        << "Zip holds at most 5 characters";
}

// A listing that cannot be written (into a device that takes no byte, as /dev/full, made in
// the test's folder where the test may make one) ends the program with status 1.
TEST_F(Formdemo, AListingThatCannotBeWrittenIsAFailure) {
    const std::string full = dir_.string() + "/full";
    if (mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        GTEST_SKIP() << "no device can be made here (not root)";
    e2e::pty_session s(FORMDEMO_PATH, {}, demo_test::output_to(full));
    ASSERT_TRUE(s.wait_for_text("Zip    :"));
    s.key("Esc");
    EXPECT_EQ(s.wait_exit().code, 1);
    EXPECT_TRUE(s.wait_for_text("formdemo: standard output: No space left on device"))
        << s.screen_text();
}

// The fields hold the PC's characters; a UTF-8 terminal is given them back as UTF-8.
TEST_F(Formdemo, AnAccentedNameIsListedInTheTerminalsCharacters) {
    std::string out = dir_.string() + "/formdemo_utf8.txt";
    e2e::pty_session s(FORMDEMO_PATH, {}, demo_test::output_to(out));
    ASSERT_TRUE(s.wait_for_text("Name   :"));
    s.type("M\xc3\xbcller");
    ASSERT_TRUE(s.wait_for_text("Name   : M\xc3\xbcller"));
    s.key("Esc");
    EXPECT_EQ(s.wait_exit().code, 0);
    EXPECT_EQ(demo_test::read_file(out), "\nM\xc3\xbcller\n\n\n\n\n");
}

TEST_F(Formdemo, HelpAndF1ShowTheHelpWindowAndItsEndsReturnToTheForm) {
    e2e::pty_session s(FORMDEMO_PATH);
    ASSERT_TRUE(s.wait_for_text("Name   :"));
    s.type("Bo");
    s.key("F1");
    ASSERT_TRUE(s.wait_for_text("IO Help"));
    EXPECT_TRUE(s.wait_for_text("This is an example of the IO Class Module."));
    s.key("Esc");
    ASSERT_TRUE(s.wait_until([&] { return !s.contains("IO Help"); }));
    EXPECT_TRUE(s.wait_for_text("Name   : Bo")) << "the form is intact";
    s.key("F1");
    ASSERT_TRUE(s.wait_for_text("IO Help"));
    s.key("Enter");  // OK is the help window's current button
    ASSERT_TRUE(s.wait_until([&] { return !s.contains("IO Help"); }));
    s.key("F1");
    ASSERT_TRUE(s.wait_for_text("IO Help"));
    s.key("Alt+F3");
    ASSERT_TRUE(s.wait_until([&] { return !s.contains("IO Help"); }));
    EXPECT_TRUE(s.wait_for_text("Name   : Bo"));
    s.key("F10");
    EXPECT_EQ(s.wait_exit().code, 0);
}

TEST_F(Formdemo, TheHelpButtonAndTheHelpWindowsOkAndCloseBox) {
    e2e::pty_session s(FORMDEMO_PATH);
    if (!demo_test::mouse_ready(s, "Name   :"))
        GTEST_SKIP() << "no mouse reports from the terminal host";
    // The help window (55 by 11) centred lies at column 13, row 7; OK at interior (23, 8).
    for (int close : {0, 1}) {
        ASSERT_TRUE(s.click(ox + 12, oy + 10));  // " Help "
        ASSERT_TRUE(s.wait_for_text("IO Help"));
        if (close)
            ASSERT_TRUE(s.click(13 + 3, 7));
        else
            ASSERT_TRUE(s.click(13 + 26, 7 + 8));
        ASSERT_TRUE(s.wait_until([&] { return !s.contains("IO Help"); })) << close;
        EXPECT_TRUE(s.wait_for_text("Name   :"));
    }
    s.key("Esc");
    EXPECT_EQ(s.wait_exit().code, 0);
}

TEST_F(Formdemo, AnArgumentAsksFor50RowsWhichOnlyA50RowTerminalShows) {
    struct {
        int rows;
        int titlerow;  // centred in the rows the program runs in
    } cases[] = {{50, 50 / 2 - 13 / 2}, {25, 25 / 2 - 13 / 2}};
    for (auto& c : cases) {
        e2e::pty_session s(FORMDEMO_PATH, {"x"}, demo_test::rows(c.rows));
        ASSERT_TRUE(s.wait_for_text("Test IO")) << c.rows;
        EXPECT_NE(s.row_text(c.titlerow).find("Test IO"), std::string::npos) << c.rows << " rows:\n"
                                                                             << s.screen_text();
        s.key("Esc");
        EXPECT_EQ(s.wait_exit().code, 0) << c.rows;
    }
    // Without an argument a 50-row terminal keeps the program's 25 rows.
    e2e::pty_session s(FORMDEMO_PATH, {}, demo_test::rows(50));
    ASSERT_TRUE(s.wait_for_text("Test IO"));
    EXPECT_NE(s.row_text(oy).find("Test IO"), std::string::npos) << s.screen_text();
    s.key("Esc");
    EXPECT_EQ(s.wait_exit().code, 0);
}

}  // namespace
