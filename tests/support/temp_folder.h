// A folder of a test's own in the shared temporary folder, made with a unique name (mkdtemp)
// and removed with everything in it when the object goes: two runs of a test at once never
// meet in a file of a fixed name.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace test_support {

class temp_folder {
  public:
    temp_folder() {
        char tmpl[] = "/tmp/korvatest-XXXXXX";
        if (mkdtemp(tmpl) != nullptr) path_ = tmpl;
        EXPECT_FALSE(path_.empty()) << "no temporary folder could be made";
    }
    ~temp_folder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    temp_folder(const temp_folder&) = delete;
    temp_folder& operator=(const temp_folder&) = delete;

    // The folder, and a name inside it.
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

}  // namespace test_support
