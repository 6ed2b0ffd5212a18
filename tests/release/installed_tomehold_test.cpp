// tomehold as a package installed it: started from KORVA_INSTALLED_TOMEHOLD in a pseudo-terminal,
// in an empty folder, through the New Books dialog to its main menu and out again through
// Confirm Exit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/e2e/harness/pty_session.h"
#include "tests/support/temp_workdir.h"

namespace {

using Installed = test_support::temp_workdir;

TEST_F(Installed, TomeholdShowsItsMainMenuAndExitsWithTheTerminalAsItWas) {
    const char* path = std::getenv("KORVA_INSTALLED_TOMEHOLD");
    if (path == nullptr) GTEST_SKIP() << "KORVA_INSTALLED_TOMEHOLD names no installed tomehold";
    e2e::pty_session s(path);
    ASSERT_TRUE(s.wait_for_text("New Books")) << s.screen_text();
    s.key("Enter");
    ASSERT_TRUE(s.wait_for_text("Main Menu")) << s.screen_text();
    ASSERT_TRUE(s.wait_for_text("EXit to DOS")) << s.screen_text();
    EXPECT_TRUE(s.contains("Tomehold v1.0"));
    s.key("x");
    ASSERT_TRUE(s.wait_for_text("Do you really want to exit Tomehold?")) << s.screen_text();
    s.key("Enter");
    e2e::exit_status st = s.wait_exit();
    EXPECT_TRUE(st.exited);
    EXPECT_EQ(st.code, 0);
    EXPECT_FALSE(s.alternate_screen());
    EXPECT_TRUE(std::filesystem::exists("TH.DBF")) << "the store is made in the current folder";
    EXPECT_TRUE(std::filesystem::exists("Th.001"));
    EXPECT_TRUE(std::filesystem::exists("Th.002"));
}

}  // namespace
