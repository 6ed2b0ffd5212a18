// What the start-up finds against the table and says: an index may hold neither fewer nor
// more keys than the table has live books, and one that is missing is built from it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_workdir.h"
#include "tests/tomehold/crash_books.h"
#include "tests/tomehold/crash_support.h"
#include "tests/tomehold/store_fixtures.h"
#include "tomehold/store/bookstore.h"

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

// An index missing beside a table of books is built from it and the start-up says so; the
// indexes of an empty store are simply created, with nothing to say.
TEST_F(StoreStartUp, AMissingIndexIsSaidOnlyWhenTheTableHoldsBooks) {
    struct {
        const char* what;
        int books;
        std::vector<std::string> said;
    } cases[] = {
        {"beside two books",
         2,
         {"tomehold: Th.001: missing; rebuilt from TH.DBF (2 keys)",
          "tomehold: Th.002: missing; rebuilt from TH.DBF (2 keys)"}},
        {"beside an empty table", 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* f : {kTableFile, kIsbnIndexName, kTitleIndexName}) std::remove(f);
        {
            bookstore s;
            ASSERT_TRUE(s.open().ok);
            for (int i = 0; i < c.books; ++i) {
                bookrecord r = crash_test::recordof(crash_test::nthbook(5, i));
                ASSERT_EQ(s.add(r).stored, 1);
            }
        }
        std::remove(kIsbnIndexName);
        std::remove(kTitleIndexName);
        bookstore s;
        bookstore::opening o = s.open();
        ASSERT_TRUE(o.ok) << o.text;
        EXPECT_EQ(o.repaired, c.said);
        EXPECT_EQ(s.count(), c.books);
    }
}

// What a creation or a rebuild cut short left under its own name (the new table TH~.DBF, a
// building index Th.001~) is removed at the next start.
TEST_F(StoreStartUp, LeftoversOfACreationOrARebuildCutShortAreRemoved) {
    {
        bookstore s;
        ASSERT_TRUE(s.open().ok);
    }
    for (const char* f : {"TH~.DBF", "Th.001~", "Th.002~"}) store_fixture::writefile(f, "cut");
    bookstore s;
    bookstore::opening o = s.open();
    ASSERT_TRUE(o.ok) << o.text;
    for (const char* f : {"TH~.DBF", "Th.001~", "Th.002~"}) {
        EXPECT_FALSE(std::filesystem::exists(f)) << f;
    }
}

// A power cut in the middle of an import's group can leave the table counting a record whose
// bytes never landed (its flag the old end marker, 1Ah) and an index with an insertion cut
// short, each file's seal as a clean close leaves it. The first check trusts the sealed
// table; the index's repair breaks the seal and the check after it finds the flag: that is
// repaired in the next round, and the store opens with the books that were whole.
TEST_F(StoreStartUp, WhatARepairBringsToLightIsRepairedInTheNextRound) {
    {
        bookstore s;
        ASSERT_TRUE(s.open().ok);
        for (int i = 0; i < 3; ++i) {
            bookrecord r = crash_test::recordof(crash_test::nthbook(6, i));
            ASSERT_EQ(s.add(r).stored, 1);
        }
    }
    std::string table = store_fixture::readfile(kTableFile);
    const size_t headerlen = uint8_t(table[8]) | size_t(uint8_t(table[9])) << 8;
    table[headerlen + 2 * kBookTableRecLen] = '\x1a';
    store_fixture::writefile(kTableFile, table);
    std::string index = store_fixture::readfile(kTitleIndexName);
    index[1] = 'A';
    store_fixture::writefile(kTitleIndexName, index);
    crash_test::sealasleft();
    bookstore s;
    bookstore::opening o = s.open();
    ASSERT_TRUE(o.ok) << o.text;
    std::string said;
    for (const std::string& line : o.repaired) said += line + "\n";
    EXPECT_NE(said.find("1 record with a strange flag marked deleted"), std::string::npos) << said;
    EXPECT_EQ(s.count(), 2) << said;
    for (const storage::finding& f : storage::checkall(bookstoredesc()))
        ADD_FAILURE() << "after the start-up: " << f.line();
    bookrecord again = crash_test::recordof(crash_test::nthbook(6, 2));
    EXPECT_EQ(s.add(again).stored, 1);
}

}  // namespace
