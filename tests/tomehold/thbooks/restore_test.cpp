// thbooks on stores that are not as the store's programs left them: a table restored from a
// backup alone, a book appended by another program (python3-dbf), two books of one ISBN;
// and its readers' answers while a writer changes books, each one state of the store.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "storage/storecheck.h"
#include "tests/support/temp_workdir.h"
#include "tests/tomehold/store_fixtures.h"
#include "tests/tomehold/thbooks/thbooks_support.h"

namespace {

using thbooks_test::makestore;
using thbooks_test::ran;
using thbooks_test::thbooks;

class Restore : public test_support::temp_workdir {
  protected:
    void SetUp() override {
        temp_workdir::SetUp();
        makestore({
            {"111", "First", "Ann"},
            {"222", "Second", "Bob"},
            {"333", "Third", "Cy"},
        });
    }
};

bool haspython() {
    return system("/usr/bin/python3 -c 'import dbf' 2>/dev/null") == 0;
}

ran checker() {
    ran r;
    r.out = test_support::command_output(std::string(THCHECK_PATH) + " 2>&1", &r.status);
    return r;
}

void importbooks(const std::string& csv) {
    store_fixture::writefile("new.csv", "ISBN,TITLE\r\n" + csv);
    const ran r = thbooks("import new.csv");
    ASSERT_EQ(r.status, 0) << r;
    std::filesystem::remove("new.csv");
}

// A copy of a file with its times, as cp -a makes one.
void copywithtimes(const std::string& from, const std::string& to) {
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    struct stat st;
    ASSERT_EQ(stat(from.c_str(), &st), 0);
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, to.c_str(), times, 0), 0);
}

// The backup of TH.DBF alone put back beside indexes that went on: the next writer checks the
// whole store, so the book added since the backup is gone from the indexes too, and neither
// show nor delete takes the new book in its record for it.
TEST_F(Restore, APartialRestoreNeverLetsADeletionTakeAnotherBook) {
    copywithtimes("TH.DBF", "backup.dbf");
    importbooks("NEW-1,First new book\r\n");
    copywithtimes("backup.dbf", "TH.DBF");
    store_fixture::writefile("new.csv", "ISBN,TITLE\r\nNEW-2,Second new book\r\n");
    const ran imported = thbooks("import new.csv");
    EXPECT_EQ(imported.status, 0) << imported;
    EXPECT_NE(imported.err.find("Th.001:"), std::string::npos) << imported;
    EXPECT_EQ(thbooks("show NEW-1"), (ran{1, "", "thbooks: no book with the ISBN NEW-1\n"}));
    EXPECT_EQ(thbooks("delete NEW-1"), (ran{1, "", "thbooks: NEW-1: no book with this ISBN\n"}));
    const ran shown = thbooks("--csv show NEW-2");
    EXPECT_EQ(shown.status, 0) << shown;
    EXPECT_NE(shown.out.find("NEW-2,Second new book"), std::string::npos) << shown;
    EXPECT_EQ(checker(), (ran{0, "", ""}));
}

// The stat of each of the store's files: every byte and time a reader must leave.
std::string filestate() {
    std::ostringstream s;
    for (const char* f : {kTableFile, kIsbnIndexName, kTitleIndexName, kSealFile}) {
        struct stat st;
        if (stat(f, &st) != 0) continue;
        s << f << ' ' << st.st_ino << ' ' << st.st_size << ' ' << st.st_mtim.tv_sec << '.'
          << st.st_mtim.tv_nsec << ' ' << st.st_ctim.tv_sec << '.' << st.st_ctim.tv_nsec << ' '
          << store_fixture::readfile(f).size() << '\n'
          << store_fixture::readfile(f) << '\n';
    }
    return s.str();
}

// Another dBASE program appends a book: its indexes do not name it, so show and find find it
// in the table instead, and say once that the indexes are behind and how they are rebuilt;
// neither changes a byte or a time of the store's files.
TEST_F(Restore, ABookAnotherProgramAppendedIsFoundAndTheIndexesSaidToBeBehind) {
    if (!haspython()) GTEST_SKIP() << "no python3-dbf";
    ASSERT_EQ(system("/usr/bin/python3 -c \"import dbf; t = dbf.Table('TH.DBF'); "
                     "t.open(dbf.READ_WRITE); t.append({'isbn': 'NEW-3', 'title': 'Appended "
                     "elsewhere'}); t.close()\""),
              0);
    const std::string before = filestate();
    const std::string behind =
        " not hold every book of TH.DBF (another program changed it); the books are found by "
        "reading the table. tomehold's start, or `thcheck --repair`, builds the indexes again\n";
    struct {
        const char* args;
        const char* out;  // a line of the output
        const char* err;
    } cases[] = {
        {"--csv show NEW-3", "NEW-3,Appended elsewhere", "Th.001 does"},
        {"--csv find Appended", "NEW-3,Appended elsewhere", "Th.001 and Th.002 do"},
        {"--csv find NEW-3", "NEW-3,Appended elsewhere", "Th.001 and Th.002 do"},
        {"--csv list --by isbn", "222,Second,Bob", "Th.001 does"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const ran r = thbooks(c.args);
        EXPECT_EQ(r.status, 0) << r;
        EXPECT_NE(r.out.find(c.out), std::string::npos) << r;
        EXPECT_EQ(r.err, std::string("thbooks: ") + c.err + behind);
    }
    const ran listed = thbooks("--csv list --by isbn");
    EXPECT_LT(listed.out.find("333,"), listed.out.find("NEW-3,")) << "in key order";
    EXPECT_EQ(filestate(), before) << "the readers wrote nothing";
    // Once a writer has rebuilt the indexes, they are answered from without a word.
    EXPECT_EQ(thbooks("delete 111").status, 0);
    const ran after = thbooks("show NEW-3");
    EXPECT_EQ(after.status, 0);
    EXPECT_EQ(after.err, "");
}

// Another program pads a character field with zero bytes where dBASE pads it with spaces:
// the book is still the one its ISBN and title name, to every command, and its title still
// refuses another book's.
TEST_F(Restore, FieldsAnotherProgramPaddedWithZeroBytesNameTheirBook) {
    std::string table = store_fixture::readfile("TH.DBF");
    const size_t hlen = size_t(uint8_t(table[8])) | size_t(uint8_t(table[9])) << 8;
    const size_t rlen = size_t(uint8_t(table[10])) | size_t(uint8_t(table[11])) << 8;
    const size_t second = hlen + rlen + 1;  // record 1's ISBN, its title behind it
    ASSERT_EQ(table.substr(second, 3), "222");
    std::fill(table.begin() + long(second + 3), table.begin() + long(second + 15), '\0');
    std::fill(table.begin() + long(second + 15 + 6), table.begin() + long(second + 15 + 60), '\0');
    store_fixture::writefile("TH.DBF", table);
    struct {
        const char* args;
        int status;
        const char* out;  // the start of the output
    } cases[] = {
        {"--csv show 222", 0, "ISBN,TITLE"},
        {"edit 222 price=6.00", 0, "222: Price: (empty) -> 6.00\n"},
        {"count 222 4", 0, "222: Count after a stock-take of 4 copies"},
        {"--csv find Second", 0, "ISBN,TITLE"},
        {"delete 222", 0, "222: deleted (Second)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const ran r = thbooks(c.args);
        EXPECT_EQ(r.status, c.status) << r;
        EXPECT_EQ(r.out.substr(0, std::strlen(c.out)), c.out) << r;
    }
    EXPECT_EQ(checker().status, 0);
}

// The title of a book padded with zero bytes is the title a new book would take.
TEST_F(Restore, ATitlePaddedWithZeroBytesRefusesItsDuplicate) {
    std::string table = store_fixture::readfile("TH.DBF");
    const size_t hlen = size_t(uint8_t(table[8])) | size_t(uint8_t(table[9])) << 8;
    const size_t title = hlen + 1 + 15;  // record 0's title
    ASSERT_EQ(table.substr(title, 5), "First");
    std::fill(table.begin() + long(title + 5), table.begin() + long(title + 60), '\0');
    store_fixture::writefile("TH.DBF", table);
    store_fixture::writefile("new.csv", "ISBN,TITLE\r\n444,First\r\n");
    const ran r = thbooks("import new.csv");
    EXPECT_NE(r.err.find("Duplicate TITLE"), std::string::npos) << r;
    EXPECT_EQ(thbooks("--csv find 444").out.find("444,"), std::string::npos) << r;
    EXPECT_EQ(checker().status, 0);
}

// The same while a writer holds the store (a tomehold open all day): the readers trust the
// indexes it keeps in step, but not for a book appended behind its back.
TEST_F(Restore, ABookAppendedBesideARunningWriterIsFoundToo) {
    if (!haspython()) GTEST_SKIP() << "no python3-dbf";
    bookstore writer;
    ASSERT_TRUE(writer.open().ok);
    bookrecord r = thbooks_test::bookof({"444", "Fourth"});
    ASSERT_EQ(writer.add(r).stored, 1);
    EXPECT_EQ(thbooks("show 444").err, "") << "the writer's own books, from its indexes";
    ASSERT_EQ(system("/usr/bin/python3 -c \"import dbf; t = dbf.Table('TH.DBF'); "
                     "t.open(dbf.READ_WRITE); t.append({'isbn': 'NEW-3', 'title': 'Appended "
                     "elsewhere'}); t.close()\""),
              0);
    const ran shown = thbooks("--csv show NEW-3");
    EXPECT_EQ(shown.status, 0) << shown;
    EXPECT_NE(shown.out.find("NEW-3,Appended elsewhere"), std::string::npos) << shown;
    EXPECT_EQ(shown.err.rfind("thbooks: Th.001 does not hold every book of TH.DBF", 0), 0u)
        << shown;
}

// Two live books of one ISBN (another program's): the checker names both records; each is
// shown by its record number, and one removed by it, which settles the store.
TEST_F(Restore, TwoBooksOfOneISBNAreToldApartByTheirRecordNumbers) {
    if (!haspython()) GTEST_SKIP() << "no python3-dbf";
    ASSERT_EQ(system("/usr/bin/python3 -c \"import dbf; t = dbf.Table('TH.DBF'); "
                     "t.open(dbf.READ_WRITE); t.append({'isbn': '222', 'title': 'Second copy'}); "
                     "t.close()\""),
              0);
    const ran checked = checker();
    EXPECT_EQ(checked.status, 1);
    EXPECT_NE(checked.out.find("Th.001: live records 1 and 3 share the key \"222\"\n"),
              std::string::npos)
        << checked;
    const ran one = thbooks("--csv show --record 1");
    EXPECT_NE(one.out.find("222,Second,Bob"), std::string::npos) << one;
    const ran other = thbooks("--csv show --record 3");
    EXPECT_NE(other.out.find("222,Second copy"), std::string::npos) << other;
    EXPECT_EQ(thbooks("show --record 9"), (ran{1, "", "thbooks: no book in record 9\n"}));
    const std::string shared =
        "thbooks: Th.001: live records 1 and 3 share the key \"222\"; both kept: `thbooks show "
        "--record N` shows each, `thbooks delete --record N` or `thbooks edit --record N` "
        "settles it\n";
    const ran edited = thbooks("edit --record 3 price=1.00");
    EXPECT_EQ(edited.status, 0) << edited;
    EXPECT_EQ(edited.out, "record 3: Price: (empty) -> 1.00\n");
    EXPECT_NE(edited.err.find(shared), std::string::npos) << edited;
    const ran deleted = thbooks("delete --record 3");
    EXPECT_EQ(deleted.status, 0) << deleted;
    EXPECT_EQ(deleted.out, "record 3: deleted (Second copy)\n");
    EXPECT_EQ(deleted.err, shared) << "said at every start until it is settled";
    EXPECT_EQ(checker(), (ran{0, "", ""}));
    EXPECT_EQ(thbooks("delete --record 3"),
              (ran{1, "", "thbooks: record 3: no book in this record\n"}));
}

// The ISBNs of a CSV export or listing, in the order given (the first column, header aside).
std::vector<std::string> isbns(const std::string& csv) {
    std::vector<std::string> out;
    std::istringstream in(csv);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) out.push_back(line.substr(0, line.find(',')));
    return out;
}

// While a writer moves an ISBN from a deleted book in the first records to a book in the
// last ones (and gives that book's old ISBN to a new one), every export holds each ISBN once
// and every listing by ISBN is in order: each answer is one state of the store, whatever
// the writer did while it was read and written out.
class ReaderState : public test_support::temp_workdir {};

TEST_F(ReaderState, ExportsAndListingsBesideAWriterAreEachOneState) {
    constexpr int kBooks = 20000;
    auto isbn = [](int n) { return std::to_string(100000 + n); };
    {
        bookstore s;
        ASSERT_TRUE(s.open().ok);
        std::string why;
        s.groupsyncs(true, &why);
        for (int n = 0; n < kBooks; ++n) {
            bookrecord r = store_fixture::bookbytes({isbn(n), "Book " + std::to_string(n)});
            ASSERT_EQ(s.add(r).stored, 1);
        }
    }
    std::atomic<bool> stop{false};
    std::atomic<int> moves{0};
    std::thread writer([&] {
        bookstore s;
        if (!s.open(kThbooksProgram).ok) return;
        for (int step = 0; !stop && step < kBooks / 2; ++step) {
            const std::string from = isbn(step), to = isbn(kBooks - 1 - step);
            const int32_t low = s.find(kIsbnField, store_fixture::bookbytes({from}));
            const int32_t high = s.find(kIsbnField, store_fixture::bookbytes({to}));
            if (low < 0 || high < 0) return;
            if (s.remove(low, from).done != 1) return;
            bookrecord moved;
            if (!s.read(high, moved)) return;
            moved = store_fixture::withfield(moved, kIsbnField, from);
            if (s.change(high, to, moved).done != 1) return;
            bookrecord fresh = store_fixture::bookbytes({to, "Moved " + std::to_string(step)});
            if (s.add(fresh).stored != 1) return;
            ++moves;
        }
    });
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        const ran exported = thbooks("export");
        ASSERT_EQ(exported.status, 0) << exported.err;
        // Between the writer's deletion and its add the store holds one book less.
        std::vector<std::string> all = isbns(exported.out);
        EXPECT_GE(all.size(), size_t(kBooks - 1));
        std::set<std::string> once(all.begin(), all.end());
        EXPECT_EQ(once.size(), all.size()) << "an ISBN exported twice";
        const ran listed = thbooks("--csv list --by isbn");
        ASSERT_EQ(listed.status, 0) << listed.err;
        std::vector<std::string> byisbn = isbns(listed.out);
        EXPECT_GE(byisbn.size(), size_t(kBooks - 1));
        EXPECT_TRUE(std::is_sorted(byisbn.begin(), byisbn.end())) << "a listing out of order";
        if (HasFailure()) break;
    }
    stop = true;
    writer.join();
    EXPECT_GT(moves.load(), 0) << "the writer changed books meanwhile";
    EXPECT_TRUE(storage::checkall(bookstoredesc()).empty());
}

}  // namespace
