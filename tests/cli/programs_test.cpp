// --help and --version of every program, run as a user runs them: usage or the version on
// standard output, exit status 0, in a folder that stays empty (nothing opened or made, no
// screen taken); and the same output into a device that is always full is a failure, said,
// with the program's failing status.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "cli/standard.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_workdir.h"

namespace {

struct program {
    const char* name;
    const char* path;
    const char* package;
    int failstatus;  // its exit status when standard output cannot be written
};

const program kPrograms[] = {
    {"tomehold", TOMEHOLD_PATH, "tomehold", 1},    {"thcheck", THCHECK_PATH, "tomehold", 2},
    {"thbooks", THBOOKS_PATH, "tomehold", 2},      {"formdemo", FORMDEMO_PATH, "KORVA", 1},
    {"dialogdemo", DIALOGDEMO_PATH, "KORVA", 1},   {"buttondemo", BUTTONDEMO_PATH, "KORVA", 1},
    {"manybuttons", MANYBUTTONS_PATH, "KORVA", 1}, {"menudemo", MENUDEMO_PATH, "KORVA", 1},
    {"listdemo", LISTDEMO_PATH, "KORVA", 1},
};

struct ran {
    int status;
    std::string out, err;
};

class Programs : public test_support::temp_workdir {
  protected:
    void SetUp() override {
        temp_workdir::SetUp();
        std::filesystem::create_directory("empty");
    }
    // The program in the folder "empty", with TOMEHOLD_DIR naming it too; what it printed.
    ran run(const program& p, const std::string& args, const std::string& out = "") {
        ran r;
        const std::string err = (dir_ / "err").string();
        r.out =
            test_support::command_output("cd empty && TOMEHOLD_DIR=. " + std::string(p.path) + " " +
                                             args + (out.empty() ? "" : " >" + out) + " 2>" + err,
                                         &r.status);
        r.err = test_support::command_output("cat " + err);
        return r;
    }
};

TEST_F(Programs, HelpAndVersionPrintOnStandardOutputAndOpenNothing) {
    for (const program& p : kPrograms) {
        for (const char* args : {"--help", "--version"}) {
            ran r = run(p, args);
            EXPECT_EQ(r.status, 0) << p.name << " " << args << ": " << r.err;
            EXPECT_EQ(r.err, "") << p.name << " " << args;
            if (std::string(args) == "--help") {
                EXPECT_EQ(r.out.rfind(std::string("usage: ") + p.name, 0), 0u) << r.out;
                EXPECT_NE(r.out.find(std::string(p.name) + " --help | --version"),
                          std::string::npos)
                    << r.out;
            } else {
                EXPECT_EQ(r.out,
                          std::string(p.name) + " (" + p.package + ") " + cli::version() + "\n");
            }
            EXPECT_TRUE(std::filesystem::is_empty("empty")) << p.name << " " << args;
        }
    }
    // formdemo takes any other argument as its switch to 50 rows, --help not.
    EXPECT_EQ(run(kPrograms[3], "50 --help").status, 0);
}

// A character device that takes no byte (as /dev/full does), made in the test's folder: only
// where the test may make one.
TEST_F(Programs, HelpIntoAFullDeviceIsAFailureSaid) {
    if (mknod("full", S_IFCHR | 0666, makedev(1, 7)) != 0)
        GTEST_SKIP() << "no device can be made here (not root)";
    const std::string full = (dir_ / "full").string();
    for (const program& p : kPrograms) {
        for (const char* args : {"--help", "--version"}) {
            ran r = run(p, args, full);
            EXPECT_EQ(r.status, p.failstatus) << p.name << " " << args;
            EXPECT_EQ(r.err, std::string(p.name) + ": standard output: No space left on device\n")
                << p.name << " " << args;
        }
    }
    EXPECT_TRUE(std::filesystem::is_empty("empty"));
}

}  // namespace
