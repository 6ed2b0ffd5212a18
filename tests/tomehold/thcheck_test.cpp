// thcheck as a user runs it: what it prints and its exit status on a sound store, a damaged
// one, one it repairs, and one it cannot use.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "tests/support/temp_workdir.h"
#include "tests/tomehold/crash_support.h"
#include "tests/tomehold/store_fixtures.h"
#include "tests/tomehold/thcheck_run.h"

namespace {

class Thcheck : public test_support::temp_workdir {};

using thcheck_test::result;
using thcheck_test::thcheck;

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

// An index that cannot be read as one is derived data all the same: --repair moves it aside
// (never over a file moved aside before) and builds it again from the table.
TEST_F(Thcheck, AnUnreadableIndexIsMovedAsideNeverOverAnEarlierOneAndBuiltAgain) {
    addbooks(5);
    const std::string sound = store_fixture::readfile("Th.001");
    const std::string first = "short", second = sound.substr(0, 2000);
    store_fixture::writefile("Th.001", first);
    result r = thcheck("");
    EXPECT_EQ(r.status, 1) << "damaged, and repairable";
    EXPECT_EQ(r.out, "Th.001: the file is shorter than an index's header\n");
    r = thcheck("--repair");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out,
              "repaired: Th.001: the file is shorter than an index's header; moved to "
              "Th.001.bad; rebuilt from TH.DBF (5 keys)\n");
    EXPECT_EQ(store_fixture::readfile("Th.001"), sound);
    store_fixture::writefile("Th.001", second);
    r = thcheck("--repair");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("moved to Th.001.bad-2;"), std::string::npos) << r.out;
    EXPECT_EQ(store_fixture::readfile("Th.001.bad"), first);
    EXPECT_EQ(store_fixture::readfile("Th.001.bad-2"), second);
    EXPECT_EQ(store_fixture::readfile("Th.001"), sound);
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
