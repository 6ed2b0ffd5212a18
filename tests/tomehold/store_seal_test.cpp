// The store's seal over all its files: a file restored alone or changed by another program
// with its seal copied back is found by the full check at the next start; a change that
// names a book by a record that no longer holds it is refused and the store checked in full;
// live books that share a key are found, said and both kept.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "storage/dbtable.h"
#include "storage/indexfile.h"
#include "storage/storecheck.h"
#include "storage/storeseal.h"
#include "tests/support/temp_workdir.h"
#include "tests/tomehold/store_fixtures.h"
#include "tomehold/store/bookstore.h"

namespace {

using store_fixture::bookbytes;
using store_fixture::readfile;
using store_fixture::writefile;

constexpr size_t kTableHeader = 32 + 32 * 10 + 1;
constexpr size_t kIsbnEntry = 12 + kIsbnKeyLen;

class StoreSeal : public test_support::temp_workdir {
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
        {"111", "First", "Ann"},
        {"222", "Second", "Bob"},
        {"333", "Third", "Cy"},
        {"444", "Fourth", "Di"},
    };
};

// The modification times of the store's files, to be put back as touch -r or cp -a puts
// them: each file's own seal then holds again.
std::map<std::string, timespec> mtimes() {
    std::map<std::string, timespec> m;
    for (const char* f : {kTableFile, kIsbnIndexName, kTitleIndexName}) {
        struct stat st;
        if (stat(f, &st) == 0) m[f] = st.st_mtim;
    }
    return m;
}
void putback(const std::map<std::string, timespec>& m) {
    for (const auto& [f, t] : m) {
        const timespec times[2] = {{0, UTIME_OMIT}, t};
        utimensat(AT_FDCWD, f.c_str(), times, 0);
    }
}

// The bytes of a file at an offset replaced.
void poke(const char* file, size_t at, const std::string& bytes) {
    std::string s = readfile(file);
    s.replace(at, bytes.size(), bytes);
    writefile(file, s);
}

size_t recordat(int r) {
    return kTableHeader + 338 * size_t(r);
}
size_t isbnentry(int e) {
    return storage::kIndexHeader + kIsbnEntry * size_t(e);
}

TEST_F(StoreSeal, ACleanCloseSealsTheStoreAndAnyFileChangedSinceBreaksIt) {
    const storage::storedesc desc = bookstoredesc();
    EXPECT_TRUE(storage::storesealed(desc));
    const std::map<std::string, timespec> was = mtimes();
    putback(was);
    EXPECT_FALSE(storage::storesealed(desc)) << "times set again are a change of the file";
    {
        bookstore s;
        ASSERT_TRUE(s.open().ok);
    }
    EXPECT_TRUE(storage::storesealed(desc));
    writefile(kJournalFile, "");
    EXPECT_FALSE(storage::storesealed(desc)) << "a journal beside the files";
    std::filesystem::remove(kJournalFile);
    EXPECT_TRUE(storage::storesealed(desc));
    storage::storedesc more = desc;
    more.sealed.push_back("TH.INI");
    EXPECT_FALSE(storage::storesealed(more)) << "a file the seal did not record";
    // Another program's write breaks the store's seal and the file's own; each file it left
    // alone is still the one the clean close recorded.
    for (const char* f : {kTableFile, kIsbnIndexName, kTitleIndexName})
        EXPECT_TRUE(storage::filesealed(desc, f)) << f;
    writefile(kTableFile, readfile(kTableFile));
    EXPECT_FALSE(storage::storesealed(desc));
    EXPECT_FALSE(storage::filesealed(desc, kTableFile));
    EXPECT_TRUE(storage::filesealed(desc, kIsbnIndexName));
    EXPECT_TRUE(storage::filesealed(desc, kTitleIndexName));
}

// Each damage keeps the damaged file's header as it was, and its modification time is put
// back: each file's own seal holds. The store's does not, so the start checks every entry
// against its record (and the key order) and repairs what it finds.
TEST_F(StoreSeal, DamageUnderACopiedSealIsFoundByTheFullCheck) {
    struct {
        const char* what;
        std::function<void()> damage;
    } cases[] = {
        {"two records' ISBNs swapped",
         [] {
             const std::string t = readfile(kTableFile);
             poke(kTableFile, recordat(0) + 1, t.substr(recordat(2) + 1, 15));
             poke(kTableFile, recordat(2) + 1, t.substr(recordat(0) + 1, 15));
         }},
        {"a record's ISBN changed", [] { poke(kTableFile, recordat(1) + 1, "999"); }},
        {"a title changed", [] { poke(kTableFile, recordat(3) + 16, "Fifth "); }},
        {"a record flagged deleted", [] { poke(kTableFile, recordat(1), "*"); }},
        {"a record number named twice",
         [] {
             const std::string i = readfile(kIsbnIndexName);
             poke(kIsbnIndexName, isbnentry(2) + storage::kEntryRecno,
                  i.substr(isbnentry(0) + storage::kEntryRecno, 4));
         }},
        {"two entries' keys swapped",
         [] {
             const std::string i = readfile(kIsbnIndexName);
             poke(kIsbnIndexName, isbnentry(0) + storage::kEntryKey,
                  i.substr(isbnentry(3) + storage::kEntryKey, kIsbnKeyLen));
             poke(kIsbnIndexName, isbnentry(3) + storage::kEntryKey,
                  i.substr(isbnentry(0) + storage::kEntryKey, kIsbnKeyLen));
         }},
        {"two entries of one bucket swapped with their records (each still names its "
         "record's key, out of order)",
         [] {
             // Entry 0 holds "111", entry 9 "11110": their places in the list exchanged.
             const std::string i = readfile(kIsbnIndexName);
             const size_t n = 4 + kIsbnKeyLen;
             poke(kIsbnIndexName, isbnentry(0) + storage::kEntryRecno,
                  i.substr(isbnentry(9) + storage::kEntryRecno, n));
             poke(kIsbnIndexName, isbnentry(9) + storage::kEntryRecno,
                  i.substr(isbnentry(0) + storage::kEntryRecno, n));
         }},
    };
    {
        // More books than the start looks up at the end of the table: the damages are in
        // the first four, which only the full check reads.
        bookstore s;
        ASSERT_TRUE(s.open().ok);
        for (int i = 5; i < 21; ++i) {
            bookrecord r = bookbytes({std::to_string(i * 1111), "Book " + std::to_string(i)});
            ASSERT_EQ(s.add(r).stored, 1);
        }
    }
    const std::string table = readfile(kTableFile), isbn = readfile(kIsbnIndexName),
                      title = readfile(kTitleIndexName);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writefile(kTableFile, table);
        writefile(kIsbnIndexName, isbn);
        writefile(kTitleIndexName, title);
        {
            bookstore s;
            ASSERT_TRUE(s.open().ok);
        }
        const std::map<std::string, timespec> was = mtimes();
        c.damage();
        putback(was);
        ASSERT_TRUE(dbtable(kTableName, 0, 8192, true).sealed()) << "the table's own seal holds";
        EXPECT_FALSE(storage::checkall(bookstoredesc()).empty()) << "the damage is there";
        bookstore s;
        bookstore::opening o = s.open();
        ASSERT_TRUE(o.ok) << o.text;
        EXPECT_FALSE(o.repaired.empty()) << "the start found it";
        s.close();
        EXPECT_TRUE(storage::checkall(bookstoredesc()).empty());
    }
}

// A seal file whose digest does not hold (torn, or another program's bytes) vouches for no
// file, though each file's record in it still matches: an index's key order is then checked
// whole, and damage a seal was written over is found.
TEST_F(StoreSeal, ASealFileNotWholeVouchesForNoFile) {
    {
        bookstore s;
        ASSERT_TRUE(s.open().ok);
        for (int i = 5; i < 21; ++i) {
            bookrecord r = bookbytes({std::to_string(i * 1111), "Book " + std::to_string(i)});
            ASSERT_EQ(s.add(r).stored, 1);
        }
    }
    // Entries 0 ("111") and 9 ("11110") of one bucket exchanged with their record numbers:
    // each still names its record's key, out of order, which only the order's check sees.
    const std::map<std::string, timespec> was = mtimes();
    const std::string i = readfile(kIsbnIndexName);
    const size_t n = 4 + kIsbnKeyLen;
    poke(kIsbnIndexName, isbnentry(0) + storage::kEntryRecno,
         i.substr(isbnentry(9) + storage::kEntryRecno, n));
    poke(kIsbnIndexName, isbnentry(9) + storage::kEntryRecno,
         i.substr(isbnentry(0) + storage::kEntryRecno, n));
    putback(was);
    int err = 0;
    ASSERT_TRUE(storage::sealstore(bookstoredesc(), &err)) << err;
    ASSERT_TRUE(storage::storesealed(bookstoredesc())) << "a seal over the damage";
    std::string seal = readfile(bookstoredesc().seal.c_str());
    seal.back() ^= 0x01;
    writefile(bookstoredesc().seal.c_str(), seal);
    EXPECT_FALSE(storage::storesealed(bookstoredesc()));
    EXPECT_FALSE(storage::filesealed(bookstoredesc(), kIsbnIndexName));
    EXPECT_FALSE(storage::checkall(bookstoredesc()).empty()) << "the damage is found";
}

// A table restored from a backup alone, beside indexes that went on: the start checks the
// whole store, and the book added since the backup is no longer named by the indexes.
TEST_F(StoreSeal, ATableRestoredAloneIsCheckedInFull) {
    std::filesystem::copy_file(kTableFile, "backup.dbf");
    const std::map<std::string, timespec> backup = mtimes();
    {
        bookstore s;
        ASSERT_TRUE(s.open().ok);
        bookrecord r = bookbytes({"NEW-1", "First new book"});
        ASSERT_EQ(s.add(r).stored, 1);
    }
    std::filesystem::copy_file("backup.dbf", kTableFile,
                               std::filesystem::copy_options::overwrite_existing);
    putback({{kTableFile, backup.at(kTableFile)}});
    bookstore s;
    bookstore::opening o = s.open();
    ASSERT_TRUE(o.ok) << o.text;
    ASSERT_FALSE(o.repaired.empty());
    EXPECT_NE(o.repaired[0].find("Th.001"), std::string::npos) << o.repaired[0];
    EXPECT_EQ(s.find(kIsbnField, bookbytes({"NEW-1"})), -1);
    bookrecord second = bookbytes({"NEW-2", "Second new book"});
    ASSERT_EQ(s.add(second).stored, 1);
    EXPECT_EQ(s.find(kIsbnField, bookbytes({"NEW-2"})), 4);
    s.close();
    EXPECT_TRUE(storage::checkall(bookstoredesc()).empty());
}

// The indexes name record 1 for ISBN 222, but that record holds another ISBN, and the
// store's seal was made to hold all the same (a damage no seal can see): the deletion and
// the edit by 222 are refused, the store is checked in full at once, and afterwards the
// indexes name each book by its own record.
TEST_F(StoreSeal, AChangeOfARecordThatDoesNotHoldItsISBNIsRefusedAndTheStoreChecked) {
    {
        // More books than the start looks up at the end of the table.
        bookstore s;
        ASSERT_TRUE(s.open().ok);
        for (int i = 5; i < 16; ++i) {
            bookrecord r = bookbytes({std::to_string(i * 111), "Book " + std::to_string(i)});
            ASSERT_EQ(s.add(r).stored, 1);
        }
    }
    const std::string table = readfile(kTableFile);
    for (bool deletion : {true, false}) {
        SCOPED_TRACE(deletion ? "delete" : "edit");
        const char* other = deletion ? "X99" : "X88";
        writefile(kTableFile, table);
        {
            bookstore s;
            ASSERT_TRUE(s.open().ok);
        }
        const std::map<std::string, timespec> was = mtimes();
        poke(kTableFile, recordat(1) + 1, other);
        putback(was);
        int err = 0;
        ASSERT_TRUE(storage::sealstore(bookstoredesc(), &err));
        bookstore s;
        bookstore::opening o = s.open();
        ASSERT_TRUE(o.ok);
        ASSERT_TRUE(o.repaired.empty()) << "the start trusted the store";
        const int32_t recno = s.find(kIsbnField, bookbytes({"222"}));
        ASSERT_EQ(recno, 1);
        bookrecord edited = bookbytes({"222", "Second, revised"});
        bookstore::changed c = deletion ? s.remove(recno, "222") : s.change(recno, "222", edited);
        EXPECT_EQ(c.done, 0);
        EXPECT_TRUE(c.misnamed);
        EXPECT_EQ(std::string(c.text), std::string("Book not changed: record 1 holds the ISBN ") +
                                           other + ", not 222; the books were checked in full");
        ASSERT_FALSE(c.repaired.empty());
        EXPECT_NE(c.repaired[0].find("Th.001"), std::string::npos) << c.repaired[0];
        bookrecord r;
        ASSERT_TRUE(s.read(recno, r)) << "the record is still a live book";
        EXPECT_EQ(std::string(r.bytes + 15, 6), "Second") << "and unchanged";
        EXPECT_EQ(s.find(kIsbnField, bookbytes({"222"})), -1);
        EXPECT_EQ(s.find(kIsbnField, bookbytes({other})), recno);
        EXPECT_EQ(s.count(), 15);
        s.close();
        EXPECT_TRUE(storage::checkall(bookstoredesc()).empty());
    }
}

// A table another program wrote, with two books of one ISBN and two of one title: the check
// names the records, the start says so and keeps every book in both indexes, and says it
// again at every start until the user has settled it.
TEST_F(StoreSeal, BooksThatShareAKeyAreFoundSaidAndBothKept) {
    for (const char* f : {kTableFile, kIsbnIndexName, kTitleIndexName, kSealFile})
        std::filesystem::remove(f);
    auto rec = [](const std::string& isbn, const std::string& title) {
        std::string r(337, ' ');
        r.replace(0, isbn.size(), isbn);
        r.replace(15, title.size(), title);
        return r;
    };
    store_fixture::maketable(
        store_fixture::booklayout(),
        {rec("111", "First"), rec("222", "Second"), rec("111", "Third"), rec("444", "Second")});
    bookstore s;
    bookstore::opening o = s.open();
    ASSERT_TRUE(o.ok) << o.text;
    const std::vector<std::string> said = {
        "tomehold: Th.001: live records 0 and 2 share the key \"111\"",
        "tomehold: Th.002: live records 1 and 3 share the key \"Second\"",
    };
    for (const std::string& line : said) {
        bool found = false;
        for (const std::string& r : o.repaired) found = found || r.rfind(line, 0) == 0;
        EXPECT_TRUE(found) << line;
    }
    EXPECT_EQ(s.count(), 4) << "no book hidden";
    s.close();
    std::vector<std::string> kinds;
    for (const auto& f : storage::checkall(bookstoredesc()))
        kinds.push_back(storage::kindname(f.what));
    EXPECT_EQ(kinds, (std::vector<std::string>{"index_duplicate", "index_duplicate"}));
    EXPECT_FALSE(std::filesystem::exists(kSealFile)) << "not sealed while books share a key";
    {
        bookstore again;
        bookstore::opening a = again.open();
        ASSERT_TRUE(a.ok);
        EXPECT_EQ(a.repaired.size(), 2u) << "said again";
        ASSERT_EQ(again.remove(2, "111").done, 1);
        bookrecord t = bookbytes({"444", "Fourth"});
        ASSERT_EQ(again.change(3, "444", t).done, 1);
    }
    bookstore settled;
    bookstore::opening b = settled.open();
    ASSERT_TRUE(b.ok);
    EXPECT_TRUE(b.repaired.empty());
    settled.close();
    EXPECT_TRUE(storage::checkall(bookstoredesc()).empty());
    EXPECT_TRUE(storage::storesealed(bookstoredesc()));

    // A field whose keys books may share (several editions of one title) is no finding.
    storage::storedesc editions = bookstoredesc();
    editions.indexes[1].unique = false;
    bookrecord edition = bookbytes({"555", "First"});
    for (int f = 0; f < kBookFields; ++f) completefield(edition, f);
    {
        dbtable other(storage::exactpath, kTableFile);
        other.appendrec(reinterpret_cast<const char*>(edition.bytes));
    }
    for (const auto& f : storage::checkall(editions))
        EXPECT_NE(f.what, storage::finding::kind::index_duplicate) << f.line();
    bool shared = false;
    for (const auto& f : storage::checkall(bookstoredesc()))
        shared = shared || f.what == storage::finding::kind::index_duplicate;
    EXPECT_TRUE(shared) << "where titles are unique, the same table has two of one";
}

}  // namespace
