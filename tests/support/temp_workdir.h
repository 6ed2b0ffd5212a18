// A test fixture that runs each test in a fresh, empty working directory (programs keep
// their data files in the current directory) and removes it afterwards. The user's settings
// folder (XDG_CONFIG_HOME) is "config" inside it meanwhile, so that no test reads or writes
// the settings of whoever runs the tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace test_support {

class temp_workdir : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/korvatest-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
        if (const char* c = std::getenv("XDG_CONFIG_HOME")) oldconfig_ = c;
        ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    }
    void TearDown() override {
        if (oldconfig_)
            ::setenv("XDG_CONFIG_HOME", oldconfig_->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path dir_, old_;
    std::optional<std::string> oldconfig_;
};

}  // namespace test_support
