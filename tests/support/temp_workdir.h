// A test fixture that runs each test in a fresh, empty working directory (programs keep
// their data files in the current directory) and removes it afterwards.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace test_support {

class temp_workdir : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/korvatest-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path dir_, old_;
};

}  // namespace test_support
