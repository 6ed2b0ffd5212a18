#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "storage/keyindex.h"
#include "tests/demos/demo_support.h"
#include "tests/support/temp_workdir.h"

namespace {

// Each test runs the program in a fresh directory: the session's child inherits the working
// directory of the test process.
using Tomehold = test_support::temp_workdir;

// Opens Add Books from the main menu and waits for the count on the status row.
void openaddbooks(e2e::pty_session& s, const std::string& count) {
    ASSERT_TRUE(s.wait_for_text("EXit to DOS")) << s.screen_text();
    s.key("m");
    ASSERT_TRUE(s.wait_for_text("Return to Main Menu"));
    s.key("a");
    ASSERT_TRUE(s.wait_until([&] {
        return s.row_text(25).substr(0, 19 + count.size() + 1) ==
               " Number of Books:  " + count + " ";
    })) << s.screen_text();
}

TEST_F(Tomehold, ABookTypedAndAcceptedIsCountedAndStillThereAfterARestart) {
    {
        e2e::pty_session s(TOMEHOLD_PATH);
        openaddbooks(s, "0");
        s.type("0123456789012");
        s.key("Enter");
        s.type("A Title");
        ASSERT_TRUE(s.wait_for_text("A Title"));
        s.key("Alt+A");
        ASSERT_TRUE(s.wait_until([&] {
            return s.row_text(25).substr(0, 20) == " Number of Books:  1";
        })) << s.screen_text();
        EXPECT_FALSE(s.contains("A Title")) << "the form is emptied";
        s.key("Alt+Q");
        ASSERT_TRUE(s.wait_until([&] { return !s.contains("Add Books"); }));
        ASSERT_TRUE(s.wait_for_text("EXit to DOS"));
        s.key("x");
        ASSERT_TRUE(s.wait_for_text("Do you really want to exit Tomehold?"));
        s.key("Enter");
        e2e::exit_status st = s.wait_exit();
        EXPECT_TRUE(st.exited);
        EXPECT_EQ(st.code, 0);
        EXPECT_FALSE(s.alternate_screen());
    }
    EXPECT_TRUE(std::filesystem::exists("TH.DBF"));
    EXPECT_TRUE(std::filesystem::exists("Th.001"));
    EXPECT_TRUE(std::filesystem::exists("Th.002"));
    e2e::pty_session s(TOMEHOLD_PATH);
    openaddbooks(s, "1");
    s.key("Esc");
    ASSERT_TRUE(s.wait_until([&] { return !s.contains("Add Books"); }));
    s.key("Alt+F3");
    ASSERT_TRUE(s.wait_for_text("Confirm Exit"));
    s.key("Alt+O");
    EXPECT_EQ(s.wait_exit().code, 0);
}

TEST_F(Tomehold, AnUnusableIndexEndsItWithTheMessageAndTheTerminalUntouched) {
    struct {
        const char* file;
        int keylen;  // 0: a file shorter than an index header
        const char* message;
    } cases[] = {
        {"Th.001", 20, "Oops, and ISBN index error 129"},
        {"Th.001", 0, "Oops, and ISBN index error 128"},
        {"Th.002", 15, "Oops, and TITLE index error 129"},
        {"Th.002", 0, "Oops, and TITLE index error 128"},
    };
    for (auto& c : cases) {
        for (const char* f : {"TH.DBF", "Th.001", "Th.002"}) std::filesystem::remove(f);
        if (c.keylen) {
            keyindex ix(c.file, uint8_t(c.keylen));
            ix.create();
        } else {
            std::FILE* f = std::fopen(c.file, "wb");
            std::fputs("short", f);
            std::fclose(f);
        }
        std::string out = (dir_ / "stdout.txt").string();
        e2e::pty_session s(TOMEHOLD_PATH, {}, demo_test::output_to(out));
        e2e::exit_status st = s.wait_exit();
        EXPECT_TRUE(st.exited) << c.message;
        EXPECT_EQ(st.code, 1) << c.message;
        EXPECT_EQ(demo_test::read_file(out), c.message);
        EXPECT_EQ(s.output(), "") << c.message << ": nothing reaches the terminal";
        EXPECT_TRUE(demo_test::screen_blank(s)) << c.message;
    }
}

TEST_F(Tomehold, MenusAndButtonsWorkWithTheMouse) {
    e2e::pty_session s(TOMEHOLD_PATH);
    if (!demo_test::mouse_ready(s, "EXit to DOS"))
        GTEST_SKIP() << "no mouse reports from the terminal host";
    // The main menu (23 by 10) at column 28, row 7: option i on row 7 + i.
    ASSERT_TRUE(s.click(33, 7 + 2));  // Book Maintenance
    ASSERT_TRUE(s.wait_for_text("Return to Main Menu"));
    int y = 0;
    ASSERT_TRUE(s.wait_until([&] {
        for (int r = 2; r < 25 && !y; ++r)
            if (s.row_text(r).find("Add    Books") != std::string::npos) y = r;
        return y != 0;
    }));
    ASSERT_TRUE(s.click(demo_test::col_of(s, y, "Add    Books") + 2, y));
    ASSERT_TRUE(s.wait_for_text("Number of Books:"));
    ASSERT_TRUE(s.click(4, 2));  // the form's close box
    ASSERT_TRUE(s.wait_until([&] { return !s.contains("Add Books"); }));
    ASSERT_TRUE(s.wait_for_text("EXit to DOS"));
    ASSERT_TRUE(s.click(33, 7 + 8));  // EXit to DOS
    ASSERT_TRUE(s.wait_for_text("Confirm Exit"));
    ASSERT_TRUE(s.click(31, 13));  // OK
    EXPECT_EQ(s.wait_exit().code, 0);
}

}  // namespace
