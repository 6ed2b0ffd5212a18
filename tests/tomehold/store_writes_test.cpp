// The writes of one add across the store's three files, through the storage layer's write
// hook: the table first and synced, then the ISBN index, then the title index; and a failure
// at any one of them taken back, and the take-back synced, so that the files are as before
// and the next start-up has nothing to repair.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "storage/bytes.h"
#include "storage/indexfile.h"
#include "tests/storage/write_log.h"
#include "tests/support/temp_workdir.h"
#include "tests/tomehold/crash_support.h"
#include "tests/tomehold/store_fixtures.h"
#include "tomehold/store/bookstore.h"

namespace {

using storagetest::fileop;
using store_fixture::readfile;
using store_fixture::writefile;

class StoreWrites : public test_support::temp_workdir {
  protected:
    // A store of five books, closed.
    void SetUp() override {
        test_support::temp_workdir::SetUp();
        bookstore s;
        ASSERT_TRUE(s.open().ok);
        for (int i = 0; i < 5; ++i) {
            bookrecord r = crash_test::recordof(crash_test::nthbook(1, i));
            ASSERT_EQ(s.add(r).stored, 1);
        }
    }
};

// The store's three files as they were, to be put back before each try.
struct storebytes {
    std::string table = readfile(kTableFile), isbn = readfile(kIsbnIndexName),
                title = readfile(kTitleIndexName);
    void putback() const {
        writefile(kTableFile, table);
        writefile(kIsbnIndexName, isbn);
        writefile(kTitleIndexName, title);
    }
};

// The files an add touches, in order: consecutive operations on one file of one sort
// (writes and truncations, or syncs) told once. The table's sync is the one the order
// places; the indexes' are left out.
std::string filetrace(const std::vector<fileop>& ops) {
    std::string out, last;
    for (const fileop& op : ops) {
        if (op.what == fileop::sync && op.file != kTableFile) continue;
        std::string step = op.file + (op.what == fileop::sync ? " synced" : " written");
        if (step != last) out += "| " + step + " ";
        last = step;
    }
    return out;
}

TEST_F(StoreWrites, AnAddWritesTheTableSyncsItThenTheIsbnIndexThenTheTitleIndex) {
    bookstore s;
    ASSERT_TRUE(s.open().ok);
    storagetest::writelog log;
    bookrecord r = crash_test::recordof(crash_test::nthbook(2, 0));
    {
        storagetest::hooked h(&log);
        ASSERT_EQ(s.add(r).stored, 1);
    }
    EXPECT_EQ(filetrace(log.ops),
              "| TH.DBF written | TH.DBF synced | Th.001 written | Th.002 written ");
}

// The store as before an add whose failure was taken back. The table's date says when it
// was last written, so it may be today's; an ISBN index whose insertion was complete when
// the title index failed had the key removed again, which keeps the new entry's slot
// unlinked, as every removal does.
void expectasbefore(const storebytes& before, const std::string& isbnkey, int32_t recno) {
    const std::string &table = before.table, &isbn = before.isbn, &title = before.title;
    std::string got = readfile(kTableFile);
    ASSERT_EQ(got.size(), table.size());
    EXPECT_EQ(got[0], table[0]);
    EXPECT_EQ(got.substr(4), table.substr(4)) << "the table, its date aside";
    EXPECT_EQ(readfile(kTitleIndexName), title);
    std::string index = readfile(kIsbnIndexName);
    if (index == isbn) return;
    std::string withslot = isbn;
    unsigned char slots[4];
    std::memcpy(slots, isbn.data() + storage::kIndexSlots, 4);
    storage::put32(slots, storage::get32(slots) + 1);
    withslot.replace(storage::kIndexSlots, 4, reinterpret_cast<const char*>(slots), 4);
    idxnode dead;
    dead.recno = recno;
    std::memcpy(dead.key, isbnkey.data(), kIsbnKeyLen);
    unsigned char entry[kIsbnKeyLen + storage::kEntryLinks];
    storage::encode(dead, entry, kIsbnKeyLen);
    withslot.append(reinterpret_cast<const char*>(entry), sizeof entry);
    EXPECT_EQ(index, withslot) << "the ISBN index, as before or with the removed key's slot";
}

TEST_F(StoreWrites, AFailureAtAnyWriteOfAnAddIsTakenBackAndNeedsNoRepair) {
    const storebytes before;
    const auto book = crash_test::nthbook(3, 0);
    int ops;
    {
        bookstore s;
        ASSERT_TRUE(s.open().ok);
        storagetest::writelog all;
        bookrecord r = crash_test::recordof(book);
        storagetest::hooked h(&all);
        ASSERT_EQ(s.add(r).stored, 1);
        ops = static_cast<int>(all.ops.size());
    }
    for (int n = 0; n < ops; ++n) {
        SCOPED_TRACE("operation " + std::to_string(n) + " of " + std::to_string(ops) + " failing");
        before.putback();
        {
            bookstore s;
            ASSERT_TRUE(s.open().ok);
            storagetest::writelog failing;
            failing.failat = n;
            bookrecord r = crash_test::recordof(book);
            bookstore::adding a;
            {
                storagetest::hooked h(&failing);
                a = s.add(r);
            }
            EXPECT_EQ(a.stored, 0);
            EXPECT_EQ(std::string(a.text).rfind("Book not stored: ", 0), 0u) << a.text;
            EXPECT_EQ(s.count(), 5);
            // What was taken back is on the disk before the next append lands where it was.
            EXPECT_TRUE(failing.syncedlast(kTableFile)) << "the table synced after its take-back";
        }
        expectasbefore(before, crash_test::padded(book.first, kIsbnKeyLen), 5);
        bookstore s;
        bookstore::opening o = s.open();
        ASSERT_TRUE(o.ok) << o.text;
        EXPECT_TRUE(o.repaired.empty()) << o.repaired.front();
        EXPECT_EQ(s.count(), 5);
        bookrecord r = crash_test::recordof(book);
        EXPECT_EQ(s.add(r).stored, 1) << "the same book, tried again";
        if (HasFailure()) return;
    }
}

// When the disk stays full from a write of an add on, the add's take-back cannot be written
// either: the same session then refuses every book, saying the store is damaged, until a
// start-up has repaired it, which keeps every book stored.
TEST_F(StoreWrites, AnAddWhoseTakeBackCannotBeWrittenStopsTheStoreUntilARestart) {
    const storebytes before;
    std::vector<int> firsts;  // the first operation on each index in one add
    {
        bookstore s;
        ASSERT_TRUE(s.open().ok);
        storagetest::writelog all;
        bookrecord r = crash_test::recordof(crash_test::nthbook(6, 0));
        storagetest::hooked h(&all);
        ASSERT_EQ(s.add(r).stored, 1);
        for (const char* index : {kIsbnIndexName, kTitleIndexName}) {
            for (size_t i = 0; i < all.ops.size(); ++i) {
                if (all.ops[i].file == index) {
                    firsts.push_back(static_cast<int>(i));
                    break;
                }
            }
        }
    }
    ASSERT_EQ(firsts.size(), 2u);
    int run = 7;
    for (int n : firsts) {
        SCOPED_TRACE("operations from " + std::to_string(n) + " failing");
        before.putback();
        {
            bookstore s;
            ASSERT_TRUE(s.open().ok);
            storagetest::writelog full;
            full.failat = n;
            full.andafter = true;
            bookrecord r = crash_test::recordof(crash_test::nthbook(run, 0));
            {
                storagetest::hooked h(&full);
                ASSERT_EQ(s.add(r).stored, 0);
            }
            bookrecord next = crash_test::recordof(crash_test::nthbook(run, 1));
            bookstore::adding a = s.add(next);
            EXPECT_EQ(a.stored, 0) << "the disk has room again, but the store is damaged";
            EXPECT_NE(std::string(a.text).find("is damaged; start tomehold again"),
                      std::string::npos)
                << a.text;
            EXPECT_EQ(s.count(), 5);
        }
        std::set<std::pair<std::string, std::string>> stored;
        for (int i = 0; i < 5; ++i) stored.insert(crash_test::nthbook(1, i));
        crash_test::restartandcheck(stored, run++);
        if (HasFailure()) return;
    }
}

// A title index whose failed insertion cannot be taken back (its device fails from the
// insertion's second write on) is rebuilt from the table at once: the add is refused, and
// right after it the store is sound and takes the book.
TEST_F(StoreWrites, AnIndexWhoseInsertionCannotBeTakenBackIsRebuiltAtOnce) {
    bookstore s;
    ASSERT_TRUE(s.open().ok);
    storagetest::writelog failing;
    failing.onlyfile = kTitleIndexName;
    failing.failat = 1;
    failing.andafter = true;
    bookrecord r = crash_test::recordof(crash_test::nthbook(8, 0));
    {
        storagetest::hooked h(&failing);
        ASSERT_EQ(s.add(r).stored, 0);
    }
    for (const storage::finding& f : storage::checkall(bookstoredesc())) ADD_FAILURE() << f.line();
    EXPECT_EQ(s.count(), 5);
    bookrecord again = crash_test::recordof(crash_test::nthbook(8, 0));
    EXPECT_EQ(s.add(again).stored, 1);
    EXPECT_EQ(s.count(), 6);
}

}  // namespace
