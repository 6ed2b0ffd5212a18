// thcheck as a user runs it: what it prints and its exit status on a sound store, a damaged
// one, one it repairs, and one it cannot use.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "tests/support/run_command.h"
#include "tests/support/temp_workdir.h"
#include "tests/tomehold/crash_support.h"
#include "tests/tomehold/store_fixtures.h"

namespace {

class Thcheck : public test_support::temp_workdir {};

struct result {
    int status;
    std::string out;
};

result thcheck(const std::string& args) {
    result r;
    r.out =
        test_support::command_output(std::string(THCHECK_PATH) + " " + args + " 2>&1", &r.status);
    return r;
}

void addbooks(int n) {
    bookstore s;
    ASSERT_TRUE(s.open().ok);
    for (int i = 0; i < n; ++i) {
        bookrecord r = crash_test::recordof(crash_test::nthbook(1, i));
        ASSERT_EQ(s.add(r).stored, 1);
    }
}

TEST_F(Thcheck, SaysWhatIsWrongRepairsItAndExitsWithTheStoresState) {
    addbooks(5);
    result r = thcheck("");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "");

    // An insertion interrupted in the title index: damaged, then repaired.
    std::string b = store_fixture::readfile("Th.002");
    b[1] = 'A';
    store_fixture::writefile("Th.002", b);
    r = thcheck(".");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Th.002: an insertion was interrupted (marker 'A')\n");
    r = thcheck("--repair .");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out,
              "repaired: Th.002: an insertion was interrupted (marker 'A'); rebuilt from TH.DBF "
              "(5 keys)\n");
    EXPECT_EQ(thcheck("").status, 0);
}

TEST_F(Thcheck, AStoreItCannotUseIsStatusTwo) {
    result r = thcheck("");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "TH.DBF: missing\n");
    store_fixture::othertable();
    r = thcheck("--repair");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "TH.DBF: not a book table: record length 24, expected 338\n");
    EXPECT_EQ(thcheck("a b").status, 2) << "two folders";
    EXPECT_EQ(thcheck("no-such-folder").out,
              "thcheck: no-such-folder: No such file or directory\n");
}

}  // namespace
