// The folder of the books: -C as git takes it, TOMEHOLD_DIR without it.
#include "cli/folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_workdir.h"

namespace {

class Folder : public test_support::temp_workdir {};

// -C as git takes it, each relative to the one before, an empty one changing nothing;
// TOMEHOLD_DIR only without -C; a folder that cannot be entered said with its name.
TEST_F(Folder, MinusCAsGitTakesItAndTheVariableWithoutIt) {
    std::filesystem::create_directories("a/b");
    std::filesystem::create_directories("env");
    const std::filesystem::path here = std::filesystem::current_path();
    struct {
        std::vector<const char*> args;
        const char* env;   // TOMEHOLD_DIR, or null
        std::string want;  // the folder entered, from here; or the refusal
    } cases[] = {
        {{}, nullptr, ""},
        {{"-C", "a"}, nullptr, "a"},
        {{"-Ca", "-C", "b"}, nullptr, "a/b"},
        {{"-C", "a", "-C", "", "-Cb"}, nullptr, "a/b"},
        {{}, "env", "env"},
        {{}, "", ""},
        {{"-C", "a"}, "env", "a"},
        {{"-C", "none"}, nullptr, "! none: No such file or directory"},
        {{}, "none", "! TOMEHOLD_DIR none: No such file or directory"},
    };
    for (auto& c : cases) {
        std::filesystem::current_path(here);
        std::vector<char*> argv = {const_cast<char*>("prog")};
        for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
        argv.push_back(nullptr);
        if (c.env != nullptr) {
            setenv("TOMEHOLD_DIR", c.env, 1);
        } else {
            unsetenv("TOMEHOLD_DIR");
        }
        cli::folder f;
        for (int i = 1; i < int(argv.size()) - 1; ++i)
            ASSERT_TRUE(f.take(int(argv.size()) - 1, argv.data(), i));
        std::string why;
        const std::string got =
            f.enter(&why)
                ? std::filesystem::relative(std::filesystem::current_path(), here).string()
                : "! " + why;
        EXPECT_EQ(got, c.want.empty() ? "." : c.want)
            << c.args.size() << " " << (c.env ? c.env : "-");
        EXPECT_EQ(f.fromenvironment(), c.env != nullptr && c.env[0] != '\0' && c.args.empty());
        EXPECT_EQ(f.startedin(), here.string());
    }
    unsetenv("TOMEHOLD_DIR");
    std::filesystem::current_path(here);
    EXPECT_EQ(cli::fromfolder("/home/ann", "books.csv"), "/home/ann/books.csv");
    EXPECT_EQ(cli::fromfolder("/home/ann", "/tmp/b.csv"), "/tmp/b.csv");
    EXPECT_EQ(cli::fromfolder("/home/ann", "-"), "-");
}

}  // namespace
