// The book store's edit and delete: the checks an add makes, the keys moved in both indexes,
// a deleted record as dBASE marks one (not live, no keys, the count the live books'), the
// trusted start of a store with deleted records, and a change a crash left in the journal
// finished or dropped at start-up with one line said.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "storage/changefile.h"
#include "storage/storecheck.h"
#include "tests/storage/write_log.h"
#include "tests/support/temp_workdir.h"
#include "tests/tomehold/store_fixtures.h"
#include "tomehold/store/bookstore.h"

namespace {

using store_fixture::bookbytes;
using store_fixture::readfile;

class StoreChange : public test_support::temp_workdir {
  protected:
    void SetUp() override {
        temp_workdir::SetUp();
        bookstore s;
        ASSERT_TRUE(s.open().ok);
        for (const auto& b : kBooks) {
            bookrecord r = bookbytes(b);
            ASSERT_EQ(s.add(r).stored, 1);
        }
    }
    const std::vector<std::vector<std::string>> kBooks = {
        {"111", "First", "Ann", "", "1.00", "1"},
        {"222", "Second", "Bob", "", "2.00", "2"},
        {"333", "Third", "Cy", "", "3.00", "3"},
    };
};

std::string field(const bookrecord& r, int f) {
    std::string s(r.bytes + bookfields[f].offset, size_t(bookfields[f].width));
    return s.substr(0, s.find_last_not_of(' ') + 1);
}

using store_fixture::withfield;

bookrecord keyed(int f, const char* text) {
    return withfield(bookrecord{}, f, text);
}

TEST_F(StoreChange, AnEditIsCheckedAsAnAddAndMovesTheKeysThatChange) {
    struct {
        const char* what;
        int f;
        const char* text;
        const char* refused;  // nullptr: done
    } cases[] = {
        {"a price", 4, "45.00", nullptr},
        {"an ISBN", kIsbnField, "999", nullptr},
        {"a title", kTitleField, "Second, revised", nullptr},
        {"an ISBN of another book", kIsbnField, "111", "Duplicate ISBN found: # 1, 3"},
        {"a title of another book", kTitleField, "Third", "Duplicate TITLE found: # 1, 3"},
        {"an empty ISBN", kIsbnField, "  ", "ISBN is empty"},
        {"an empty title", kTitleField, "", "Title is empty"},
        {"a count that is no number", 5, "ten",
         "Books on Hand must be a number from -99.9 to 999.9, one decimal at most"},
        {"the same price", 4, "2.00", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = readfile("TH.DBF");
        bookstore s;
        ASSERT_TRUE(s.open().ok);
        const int32_t recno = s.find(kIsbnField, keyed(kIsbnField, "222"));
        ASSERT_EQ(recno, 1);
        bookrecord now;
        ASSERT_TRUE(s.read(recno, now));
        bookrecord want = withfield(now, c.f, c.text);
        bookstore::changed r = s.change(recno, "222", want);
        EXPECT_EQ(r.done, c.refused ? 0 : 1);
        EXPECT_STREQ(r.text, c.refused ? c.refused : "");
        bookrecord after;
        ASSERT_TRUE(s.read(recno, after));
        if (c.refused || std::strcmp(c.text, "2.00") == 0) {
            EXPECT_EQ(readfile("TH.DBF"), before) << "nothing written";
        } else {
            EXPECT_EQ(field(after, c.f), c.text);
            EXPECT_EQ(s.find(kIsbnField, after), recno);
            EXPECT_EQ(s.find(kTitleField, after), recno);
            if (c.f == kIsbnField || c.f == kTitleField) {
                EXPECT_EQ(s.find(c.f, now), -1) << "the old key is gone";
            }
            // Back as it was, for the next case.
            EXPECT_EQ(s.change(recno, store_fixture::isbnof(after), now).done, 1);
        }
        EXPECT_EQ(s.count(), 3);
        s.close();
        EXPECT_FALSE(std::filesystem::exists(kJournalFile));
        EXPECT_TRUE(storage::checkall(bookstoredesc()).empty());
    }
}

TEST_F(StoreChange, ADeletedBookIsFlaggedHasNoKeysAndLeavesItsISBNAndTitleFree) {
    {
        bookstore s;
        ASSERT_TRUE(s.open().ok);
        const int32_t recno = s.find(kIsbnField, keyed(kIsbnField, "222"));
        bookstore::changed r = s.remove(recno, "222");
        EXPECT_EQ(r.done, 1) << r.text;
        EXPECT_EQ(s.count(), 2);
        EXPECT_EQ(s.find(kIsbnField, keyed(kIsbnField, "222")), -1);
        EXPECT_EQ(s.find(kTitleField, keyed(kTitleField, "Second")), -1);
        bookrecord gone;
        EXPECT_FALSE(s.read(recno, gone));
        EXPECT_STREQ(s.remove(recno, "222").text, "Book not changed: there is no such book");
        EXPECT_EQ(s.change(recno, "222", gone).done, 0);
        // The ISBN and the title may be stored again, by another book.
        bookrecord again = bookbytes({"222", "Second"});
        EXPECT_EQ(s.add(again).stored, 1);
        EXPECT_EQ(s.count(), 3);
    }
    const std::string table = readfile("TH.DBF");
    const size_t at = 32 + 32 * 10 + 1 + 338;  // record 1
    EXPECT_EQ(table[at], '*');
    EXPECT_EQ(table.substr(at + 1, 3), "222") << "the record keeps its bytes";
    EXPECT_TRUE(storage::checkall(bookstoredesc()).empty());
    // The close sealed the table with its deleted record: the next start trusts it.
    EXPECT_TRUE(dbtable(kTableName, 0, 8192, true).sealed(1));
    bookstore s;
    bookstore::opening o = s.open();
    EXPECT_TRUE(o.ok);
    EXPECT_TRUE(o.repaired.empty());
    EXPECT_EQ(s.count(), 3);
}

// A journal a crash left: whole, the change is finished (whether the table took it or not);
// cut short, it is removed and the book stays as it was. One line says which.
// The journal's part of a change, in the write log (R1 and R4 of storage/changefile.h): the
// journal written and synced, then its name synced in the folder, before the first write of
// the table; and removed, its folder synced, after the last write of every other file.
TEST_F(StoreChange, TheJournalAndItsNameAreOnTheDiskBeforeTheRecordIsTouched) {
    using storagetest::fileop;
    for (bool deletion : {false, true}) {
        SCOPED_TRACE(deletion ? "a deletion" : "an edit");
        bookstore s;
        ASSERT_TRUE(s.open().ok);
        bookrecord r;
        ASSERT_TRUE(s.read(1, r));
        r = withfield(r, kTitleField, "Second, revised");
        storagetest::writelog log;
        {
            storagetest::hooked h(&log);
            ASSERT_EQ(deletion ? s.remove(1, "222").done : s.change(1, "222", r).done, 1);
        }
        const int written = log.find(fileop::write, kJournalFile);
        const int synced = log.find(fileop::sync, kJournalFile);
        const int named = log.find(fileop::syncfolder, kJournalFile, size_t(std::max(synced, 0)));
        const int table = log.find(fileop::write, kTableFile);
        ASSERT_GE(written, 0);
        EXPECT_LT(written, synced) << "the journal synced after its writes";
        EXPECT_LT(synced, named) << "its name synced in the folder after it";
        EXPECT_LT(named, table) << "both before the table is touched";
        const int removed = log.find(fileop::remove, kJournalFile);
        const int gone = log.find(fileop::syncfolder, kJournalFile, size_t(std::max(removed, 0)));
        ASSERT_GE(removed, 0);
        EXPECT_LT(removed, gone) << "the folder synced after the journal's removal";
        for (int i = removed; i < int(log.ops.size()); ++i)
            EXPECT_FALSE(log.ops[size_t(i)].what == fileop::write) << "a write after the removal";
    }
}

// A journal that cannot be removed at the end of a change (a folder whose entries another
// program holds, a failing device): the change is done, and said to have left the journal,
// which the next start finishes and removes with one line.
TEST_F(StoreChange, AJournalThatCannotBeRemovedIsSaidAndRemovedAtTheNextStart) {
    struct keepsjournal : storage::iohook {
        bool onwrite(const std::string&, int64_t, const void*, size_t) override { return true; }
        bool ontruncate(const std::string&, int64_t) override { return true; }
        bool onsync(const std::string&) override { return true; }
        bool onremove(const std::string& path) override {
            errno = EBUSY;
            return path != kJournalFile;
        }
    } hook;
    {
        bookstore s;
        ASSERT_TRUE(s.open().ok);
        bookrecord r;
        ASSERT_TRUE(s.read(2, r));
        r = withfield(r, 4, "9.50");
        storagetest::hooked h(&hook);
        bookstore::changed c = s.change(2, "333", r);
        EXPECT_EQ(c.done, 1);
        EXPECT_STREQ(c.text,
                     "TH.JNL could not be removed (Device or resource busy); it is removed when "
                     "the books are next opened");
    }
    ASSERT_TRUE(std::filesystem::exists(kJournalFile));
    bookstore s;
    bookstore::opening o = s.open();
    ASSERT_TRUE(o.ok) << o.text;
    ASSERT_EQ(o.repaired.size(), 1u);
    EXPECT_EQ(o.repaired[0], "tomehold: TH.JNL: the edit of record 2 was interrupted; finished");
    EXPECT_FALSE(std::filesystem::exists(kJournalFile));
    bookrecord r;
    ASSERT_TRUE(s.read(2, r));
    EXPECT_EQ(field(r, 4), "9.50");
}

TEST_F(StoreChange, StartUpFinishesAWholeJournalAndDropsOneCutShort) {
    bookrecord now, third;
    {
        bookstore s;
        ASSERT_TRUE(s.open().ok);
        ASSERT_TRUE(s.read(1, now));
        ASSERT_TRUE(s.read(2, third));
    }
    bookrecord edited = withfield(now, kTitleField, "Renamed");
    completefield(edited, kTitleField);
    auto flagged = [](unsigned char flag, const bookrecord& r) {
        std::vector<unsigned char> v(kBookTableRecLen, flag);
        std::memcpy(v.data() + 1, r.bytes, kBookRecordLen);
        return v;
    };
    const storage::recordchange edit{1, flagged(' ', now), flagged(' ', edited)};
    const storage::recordchange del{2, flagged(' ', third), flagged('*', third)};
    struct {
        const char* what;
        storage::recordchange c;
        size_t cut;  // bytes of the journal kept; 0: all
        const char* line;
        const char* title1;  // record 1's title afterwards
        int32_t count;
    } cases[] = {
        {"an edit cut short", edit, 300,
         "tomehold: TH.JNL: a change not written whole (nothing of it was made); removed", "Second",
         3},
        {"an edit", edit, 0, "tomehold: TH.JNL: the edit of record 1 was interrupted; finished",
         "Renamed", 3},
        {"a change of a record the table does not hold",
         {99, edit.before, edit.after},
         0,
         "tomehold: TH.JNL: a change of record 99, which the table does not hold; removed",
         "Renamed",
         3},
        {"a change of the record one past the last",
         {3, edit.before, edit.after},
         0,
         "tomehold: TH.JNL: a change of record 3, which the table does not hold; removed",
         "Renamed",
         3},
        {"a deletion", del, 0,
         "tomehold: TH.JNL: the deletion of record 2 was interrupted; finished", "Renamed", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int err = 0;
        ASSERT_TRUE(storage::writejournal(kJournalFile, c.c, &err));
        if (c.cut > 0) std::filesystem::resize_file(kJournalFile, c.cut);
        EXPECT_FALSE(storage::checkall(bookstoredesc()).empty()) << "the checker sees it";
        bookstore s;
        bookstore::opening o = s.open();
        ASSERT_TRUE(o.ok) << o.text;
        ASSERT_EQ(o.repaired.size(), 1u);
        EXPECT_EQ(o.repaired[0], c.line);
        bookrecord r;
        ASSERT_TRUE(s.read(1, r));
        EXPECT_EQ(field(r, kTitleField), c.title1);
        EXPECT_EQ(s.find(kTitleField, r), 1);
        EXPECT_EQ(s.count(), c.count);
        s.close();
        EXPECT_FALSE(std::filesystem::exists(kJournalFile));
        EXPECT_TRUE(storage::checkall(bookstoredesc()).empty());
    }
}

// A journal that is not whole (torn bytes of the right length, so only its digest tells;
// bytes past the length its header gives) is removed; one that is whole but does not fit the
// table (a killed edit's journal beside a table restored from a backup; keys that are
// another book's, or empty) is moved aside, kept whole. Nothing of either is written into
// the table or the indexes.
TEST_F(StoreChange, AJournalNotWholeOrNotFittingTheTableWritesNothing) {
    bookrecord now;
    {
        bookstore s;
        ASSERT_TRUE(s.open().ok);
        ASSERT_TRUE(s.read(1, now));
    }
    auto flagged = [](const bookrecord& r) {
        std::vector<unsigned char> v(kBookTableRecLen, ' ');
        std::memcpy(v.data() + 1, r.bytes, kBookRecordLen);
        return v;
    };
    auto edit = [&](const bookrecord& before, int f, const std::string& text) {
        bookrecord after = withfield(before, f, text);
        completefield(after, f);
        return storage::recordchange{1, flagged(before), flagged(after)};
    };
    bookrecord old = withfield(now, kTitleField, "Second, first edition");
    completefield(old, kTitleField);
    bookrecord nulisbn = now;
    std::memset(nulisbn.bytes, 0, kIsbnKeyLen);
    const std::string removed =
        "tomehold: TH.JNL: a change not written whole (nothing of it was made); removed";
    const std::string misfit = "tomehold: TH.JNL: the edit of record 1 does not fit the table (";
    const std::string aside = "); moved to TH.JNL.bad, nothing of it written";
    struct {
        const char* what;
        storage::recordchange c;
        std::function<void(std::string&)> spoil;  // the journal's bytes, as they are left
        std::string line;
    } cases[] = {
        {"torn bytes of the right length", edit(now, kTitleField, "Renamed"),
         [](std::string& j) { j[14 + 338 + 20] ^= 0x20; }, removed},
        {"longer than its header says", edit(now, kTitleField, "Renamed"),
         [](std::string& j) { j += std::string(338, ' '); }, removed},
        {"a record that is neither before nor after", edit(old, kTitleField, "Renamed"), nullptr,
         misfit + "record 1 is neither as before the change nor as after it" + aside},
        {"another book's ISBN", edit(now, kIsbnField, "111"), nullptr,
         misfit + "its key \"111\" in Th.001 is record 0's" + aside},
        {"another book's title", edit(now, kTitleField, "Third"), nullptr,
         misfit + "its key \"Third\" in Th.002 is record 2's" + aside},
        {"an empty ISBN", edit(now, kIsbnField, "   "), nullptr,
         misfit + "its key in Th.001 is empty" + aside},
        {"a NUL ISBN",
         {1, flagged(now), flagged(nulisbn)},
         nullptr,
         misfit + "its key in Th.001 is empty" + aside},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string table = readfile(kTableFile), isbn = readfile(kIsbnIndexName),
                          title = readfile(kTitleIndexName);
        int err = 0;
        ASSERT_TRUE(storage::writejournal(kJournalFile, c.c, &err));
        std::string journal = readfile(kJournalFile);
        if (c.spoil) {
            c.spoil(journal);
            store_fixture::writefile(kJournalFile, journal);
        }
        const std::vector<storage::finding> found = storage::checkall(bookstoredesc());
        ASSERT_EQ(found.size(), 1u);
        EXPECT_STREQ(storage::kindname(found[0].what),
                     c.spoil ? "journal_partial" : "journal_misfit");
        {
            bookstore s;
            bookstore::opening o = s.open();
            ASSERT_TRUE(o.ok) << o.text;
            ASSERT_EQ(o.repaired.size(), 1u);
            EXPECT_EQ(o.repaired[0], c.line);
        }
        EXPECT_EQ(readfile(kTableFile), table) << "nothing written";
        EXPECT_EQ(readfile(kIsbnIndexName), isbn);
        EXPECT_EQ(readfile(kTitleIndexName), title);
        EXPECT_FALSE(std::filesystem::exists(kJournalFile));
        if (!c.spoil) {
            EXPECT_EQ(readfile("TH.JNL.bad"), journal) << "kept whole";
            std::filesystem::remove("TH.JNL.bad");
        }
        EXPECT_TRUE(storage::checkall(bookstoredesc()).empty());
    }
}

}  // namespace
