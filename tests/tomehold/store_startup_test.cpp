// The start-up check holds the indexes to the table both ways: an index may hold neither
// fewer nor more keys than the table has live books.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_workdir.h"
#include "tests/tomehold/crash_books.h"
#include "tests/tomehold/store_fixtures.h"
#include "tomehold/bookstore.h"

namespace {

class StoreStartUp : public test_support::temp_workdir {};

// TH.DBF put back from a copy taken before the last book (a backup, another program): both
// indexes still name that book's record. The start-up rebuilds them from the table, so the
// book is not refused as a duplicate of a record that is no longer there.
TEST_F(StoreStartUp, IndexesHoldingBooksTheTableLostAreRebuilt) {
    std::string copy;
    {
        bookstore s;
        ASSERT_TRUE(s.open().ok);
        for (int i = 0; i < 3; ++i) {
            bookrecord r = crash_test::recordof(crash_test::nthbook(4, i));
            ASSERT_EQ(s.add(r).stored, 1);
            if (i == 1) copy = store_fixture::readfile(kTableFile);
        }
    }
    store_fixture::writefile(kTableFile, copy);
    bookstore s;
    bookstore::opening o = s.open();
    ASSERT_TRUE(o.ok) << o.text;
    std::string said;
    for (const std::string& line : o.repaired) said += line + "\n";
    EXPECT_NE(said.find("tomehold: Th.001: 3 keys for 2 live records"), std::string::npos)
        << "the repair is said: " << said;
    EXPECT_NE(said.find("tomehold: Th.002: 3 keys for 2 live records"), std::string::npos) << said;
    EXPECT_EQ(s.count(), 2);
    bookrecord again = crash_test::recordof(crash_test::nthbook(4, 2));
    bookstore::adding a = s.add(again);
    EXPECT_EQ(a.stored, 1) << a.text;
    EXPECT_EQ(s.count(), 3);
}

}  // namespace
