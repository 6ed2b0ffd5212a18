// The key orders kept beside the indexes (Th.O01, Th.O02) and a reader's record of a whole
// check (TH.CHK), as thbooks and the book store use them: each is taken only while it is the
// one made for the files as they are, so a stale, missing, damaged or forged one is never
// trusted: the answers are the same, the next writer writes the order again; and a reader
// records its check only of a store it checked whole and found sound, changing nothing of
// the store's own files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "storage/indexorder.h"
#include "storage/keyindex.h"
#include "tests/support/temp_workdir.h"
#include "tests/tomehold/store_fixtures.h"
#include "tests/tomehold/thbooks/thbooks_support.h"

namespace {

using store_fixture::readfile;
using store_fixture::writefile;
using thbooks_test::ran;
using thbooks_test::thbooks;

constexpr int kBooks = 1500;  // two blocks of each order

// Book i's ISBN: 978, nine digits, and the check digit (weights 1 and 3 in turn).
std::string isbnof(int i) {
    std::string d = "978" + std::to_string(100000000 + (i * 7919) % 100000000);
    int sum = 0;
    for (size_t k = 0; k < 12; ++k) sum += (d[k] - '0') * (k % 2 == 0 ? 1 : 3);
    return d + char('0' + (10 - sum % 10) % 10);
}
std::string titleof(int i) {
    return "Book " + std::to_string((i * 104729) % 100000);
}

// The store of books from..to - 1 added one by one by the book store (a writer's session).
void addbooks(int from, int to) {
    bookstore s;
    ASSERT_TRUE(s.open().ok);
    std::string why;
    ASSERT_TRUE(s.groupsyncs(true, &why)) << why;
    for (int i = from; i < to; ++i) {
        bookrecord r = thbooks_test::bookof({isbnof(i), titleof(i)});
        ASSERT_EQ(s.add(r).stored, 1) << i;
    }
    ASSERT_TRUE(s.groupsyncs(false, &why)) << why;
}

// Whether the order file at path is one made for the index file at index.
bool madefor(const char* path, const char* index, uint8_t keylen) {
    storage::orderfile order;
    storage::datafile file;
    return order.open(path, keylen) && file.open(index, false) &&
           order.madefor(file, int32_t((file.size() - keyindex::kHeaderSize) / (keylen + 12)));
}

// Every byte and time of the store's own files.
std::string storefiles() {
    std::ostringstream s;
    for (const char* f : {kTableFile, kIsbnIndexName, kTitleIndexName, kSealFile}) {
        struct stat st;
        if (stat(f, &st) != 0) continue;
        s << f << ' ' << st.st_ino << ' ' << st.st_mtim.tv_sec << '.' << st.st_mtim.tv_nsec << ' '
          << st.st_ctim.tv_sec << '.' << st.st_ctim.tv_nsec << '\n'
          << readfile(f) << '\n';
    }
    return s.str();
}

// The file's inode and change time: whether it was written again.
std::string written(const char* f) {
    struct stat st;
    if (stat(f, &st) != 0) return "absent";
    return std::to_string(st.st_ino) + " " + std::to_string(st.st_ctim.tv_sec) + "." +
           std::to_string(st.st_ctim.tv_nsec);
}

// Some books found by ISBN and by title, and one that is not there: what a shop sees.
std::string finds(int books) {
    std::string out;
    for (int i = 0; i < books; i += 97) {
        out += thbooks("--csv find " + isbnof(i)).out;
        out += thbooks("--csv show " + isbnof(i + 1 < books ? i + 1 : i)).out;
        out += thbooks("--csv find \"" + titleof(i) + "\"").out;
    }
    const ran none = thbooks("find 9780000000002");
    return out + std::to_string(none.status) + none.err;
}

void flipbyte(const char* path, size_t fromend) {
    std::string b = readfile(path);
    ASSERT_GT(b.size(), fromend);
    b[b.size() - fromend] ^= 0x10;
    writefile(path, b);
}

class KeyOrder : public test_support::temp_workdir {};

// A writer's clean close leaves each index's order, made for it, under the store's seal.
TEST_F(KeyOrder, AWritersCloseLeavesAnOrderMadeForEachIndex) {
    addbooks(0, kBooks);
    EXPECT_TRUE(madefor(kIsbnOrderName, kIsbnIndexName, kIsbnKeyLen));
    EXPECT_TRUE(madefor(kTitleOrderName, kTitleIndexName, kTitleKeyLen));
    EXPECT_FALSE(std::filesystem::exists(kCheckedFile)) << "a sealed store needs no reader's check";
    const std::string seal = readfile(kSealFile);
    EXPECT_NE(seal.find(kIsbnOrderName), std::string::npos);
    EXPECT_NE(seal.find(kTitleOrderName), std::string::npos);
}

// Whatever became of an order file, the answers are those of the indexes themselves, the
// store checks sound, and the next writer's close leaves an order made for the index again.
TEST_F(KeyOrder, AStaleMissingDamagedOrForgedOrderIsNeverTrusted) {
    struct variant {
        const char* what;
        std::function<void()> make;
    };
    const std::vector<variant> variants = {
        {"missing", [] { std::filesystem::remove(kIsbnOrderName); }},
        {"a block of its entries damaged", [] { flipbyte(kIsbnOrderName, 4 * 200); }},
        {"its header damaged",
         [] { flipbyte(kTitleOrderName, readfile(kTitleOrderName).size() - 10); }},
        {"stale: the order of the store before books were added and removed, put back",
         [] {
             std::filesystem::copy_file(kIsbnOrderName, "old.O01");
             std::filesystem::copy_file(kTitleOrderName, "old.O02");
             addbooks(kBooks, kBooks + 5000);
             ASSERT_EQ(thbooks("delete " + isbnof(3)).status, 0);
             std::filesystem::rename("old.O01", kIsbnOrderName);
             std::filesystem::rename("old.O02", kTitleOrderName);
         }},
        {"forged: the orders of another store of the same books, copied over",
         [] {
             std::filesystem::create_directory("other");
             std::filesystem::current_path("other");
             addbooks(0, kBooks);
             std::filesystem::current_path("..");
             for (const char* f : {kIsbnOrderName, kTitleOrderName}) {
                 std::filesystem::copy_file(std::string("other/") + f, f,
                                            std::filesystem::copy_options::overwrite_existing);
             }
         }},
    };
    auto fresh = [] {
        for (const auto& e : std::filesystem::directory_iterator("."))
            std::filesystem::remove_all(e.path());
        addbooks(0, kBooks);
    };
    for (const variant& v : variants) {
        SCOPED_TRACE(v.what);
        const int books = std::string(v.what).rfind("stale", 0) == 0 ? kBooks + 5000 : kBooks;
        fresh();
        v.make();
        const std::string seen = finds(books);
        for (const char* f : {kIsbnOrderName, kTitleOrderName, kCheckedFile})
            std::filesystem::remove(f);
        EXPECT_EQ(seen, finds(books)) << "the answers of the indexes read whole";
        EXPECT_EQ(test_support::command_output(std::string(THCHECK_PATH) + " 2>&1", nullptr), "");
        // The next writer, on the store as the variant left it.
        fresh();
        v.make();
        addbooks(books + 100, books + 101);
        EXPECT_TRUE(madefor(kIsbnOrderName, kIsbnIndexName, kIsbnKeyLen));
        EXPECT_TRUE(madefor(kTitleOrderName, kTitleIndexName, kTitleKeyLen));
    }
}

// A reader of a store whose seal does not hold checks it whole; found sound, the check is
// recorded beside the store (and taken by the next reader, which writes nothing), changing no
// byte or time of the store's own files. A store found not sound (a book another program
// appended, which the indexes do not name) is answered from its table and nothing recorded;
// a record copied from another store is not taken.
TEST_F(KeyOrder, AReaderRecordsOnlyAWholeCheckThatFoundTheStoreSound) {
    addbooks(0, 300);
    // Another program's change of the table: a new time, as a copy or an edit leaves it.
    ASSERT_EQ(utimensat(AT_FDCWD, kTableFile, nullptr, 0), 0);
    const std::string before = storefiles();
    const std::string seen = finds(300);
    EXPECT_EQ(storefiles(), before);
    ASSERT_TRUE(std::filesystem::exists(kCheckedFile));
    const std::string record = written(kCheckedFile), orders = written(kIsbnOrderName);
    EXPECT_EQ(finds(300), seen);
    EXPECT_EQ(written(kCheckedFile), record) << "the next readers trusted the record";
    EXPECT_EQ(written(kIsbnOrderName), orders);

    // A record made for another store of the same books is not the record of this one.
    std::filesystem::create_directory("other");
    std::filesystem::current_path("other");
    addbooks(0, 300);
    ASSERT_EQ(utimensat(AT_FDCWD, kTableFile, nullptr, 0), 0);
    finds(1);
    std::filesystem::current_path("..");
    std::filesystem::copy_file(std::string("other/") + kCheckedFile, kCheckedFile,
                               std::filesystem::copy_options::overwrite_existing);
    const std::string copied = written(kCheckedFile);
    EXPECT_EQ(finds(300), seen);
    EXPECT_NE(written(kCheckedFile), copied) << "checked again, and recorded";

    // A book appended by another program: the indexes do not hold it.
    {
        dbtable t(kTableName, 0, 8192);
        // Padded with spaces, as dBASE programs store texts.
        std::string r(kBookRecordLen, ' ');
        r.replace(0, 8, "APPENDED");
        r.replace(kIsbnKeyLen, 18, "Appended elsewhere");
        ASSERT_GE(t.appendrec(r.c_str()), 0);
    }
    std::filesystem::remove(kCheckedFile);
    const std::string appended = storefiles();
    const ran found = thbooks("--csv find APPENDED");
    EXPECT_NE(found.out.find("APPENDED,Appended elsewhere"), std::string::npos) << found;
    EXPECT_NE(found.err.find("do not hold every book"), std::string::npos) << found;
    EXPECT_FALSE(std::filesystem::exists(kCheckedFile));
    EXPECT_EQ(storefiles(), appended);
}

}  // namespace
