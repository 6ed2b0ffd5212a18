// thbooks beside the programs that write the store: import, edit and delete are refused while
// a tomehold (here the book adder, which stores books as tomehold does) holds the folder, and
// tomehold while an import does, each with the line naming the other; the readers run beside a
// writer adding books as fast as it can and see every book whose add has returned, each whole; a
// reader started in the middle of an add waits for it and sees the store whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "storage/datafile.h"
#include "storage/storelock.h"
#include "tests/support/temp_workdir.h"
#include "tests/tomehold/crash_books.h"
#include "tests/tomehold/store_fixtures.h"
#include "tests/tomehold/store_programs.h"
#include "tests/tomehold/thbooks/thbooks_support.h"

namespace {

using store_fixture::readfile;
using store_fixture::writefile;
using store_programs::readerwaiting;
using store_programs::spawn;
using store_programs::waitstatus;
using thbooks_test::ran;
using thbooks_test::thbooks;

class Beside : public test_support::temp_workdir {};

// The book adder of the crash tests, holding the store, once its first book is in.
pid_t startadder(int run) {
    pid_t adder = spawn({BOOKADDER_PATH, std::to_string(run)}, "adder.out");
    while (readfile("adder.out").find('\n') == std::string::npos) sched_yield();
    return adder;
}

int lines(const std::string& s) {
    int n = 0;
    for (char c : s) n += c == '\n';
    return n;
}

// The rows of a CSV listing of the adder's books, each checked whole: the ISBN, the title and
// the comment of one and the same book. The number of books.
int wholebooks(const std::string& csv, int run) {
    std::istringstream in(csv);
    std::string row;
    std::getline(in, row);
    int n = 0;
    while (std::getline(in, row)) {
        int k = -1;
        EXPECT_EQ(std::sscanf(row.c_str() + 16, "Book %d of run", &k), 1) << row;
        auto [isbn, title] = crash_test::nthbook(run, k);
        EXPECT_EQ(row, isbn + "," + title + ",,,,,,,,crash test\r") << "a whole book";
        ++n;
    }
    return n;
}

TEST_F(Beside, WritersAreRefusedWhileTomeholdHoldsTheStoreAndReadersRunBesideIt) {
    {
        bookstore s;
        ASSERT_TRUE(s.open().ok);
    }
    pid_t adder = startadder(7);
    writefile("books.csv", "ISBN,TITLE\n1,One\n");
    const std::string isbn = crash_test::nthbook(7, 0).first;
    for (const std::string& writer :
         {std::string("import books.csv"), "edit " + isbn + " price=1.00", "delete " + isbn}) {
        EXPECT_EQ(thbooks(writer),
                  (ran{2, "",
                       "thbooks: the books in this folder are open in another tomehold (process " +
                           std::to_string(adder) + ")\n"}))
            << writer;
    }
    for (int i = 0; i < 10; ++i) {
        // Every book whose add returned before the reader began is there, each whole.
        const int before = lines(readfile("adder.out"));
        ran list = thbooks("--csv list");
        ASSERT_EQ(list.status, 0) << list;
        EXPECT_GE(wholebooks(list.out, 7), before) << i;
        ran bytitle = thbooks("--csv list --by title");
        ASSERT_EQ(bytitle.status, 0) << bytitle;
        EXPECT_GE(wholebooks(bytitle.out, 7), before) << i;
        EXPECT_EQ(thbooks("--csv find Book 0 of run 7").status, 0);
        EXPECT_EQ(thbooks("report inventory").status, 0);
        EXPECT_EQ(thbooks("show " + crash_test::nthbook(7, 0).first).status, 0);
    }
    kill(adder, SIGKILL);
    waitstatus(adder);
}

// In the middle of an add, the table holds the new book and the ISBN index not yet: a
// reader started then waits for the add to end, and sees the book, whole, in the indexes'
// order too.
struct midadd : storage::iohook {
    bool armed = true;
    pid_t reader = -1;
    bool waitedforadd = false;
    const char* index = kIsbnIndexName;  // the reader starts at the first write to it
    bool onwrite(const std::string& path, int64_t, const void*, size_t) override {
        if (!armed || path != index) return true;
        armed = false;
        reader = spawn({THBOOKS_PATH, "--csv", "list", "--by", "title"}, "reader.out");
        int st = 0;
        while (!readerwaiting() && waitpid(reader, &st, WNOHANG) == 0) sched_yield();
        waitedforadd = waitpid(reader, &st, WNOHANG) == 0;
        return true;
    }
    bool ontruncate(const std::string&, int64_t) override { return true; }
    bool onsync(const std::string&) override { return true; }
};

TEST_F(Beside, AReaderDuringAnAddWaitsForItAndSeesTheStoreWhole) {
    bookstore s;
    ASSERT_TRUE(s.open().ok);
    for (int n = 0; n < 20; ++n) {
        bookrecord r = crash_test::recordof(crash_test::nthbook(3, n));
        ASSERT_EQ(s.add(r).stored, 1);
    }
    midadd hook;
    storage::setiohook(&hook);
    bookrecord r = crash_test::recordof(crash_test::nthbook(3, 20));
    const int16_t stored = s.add(r).stored;
    storage::setiohook(nullptr);
    EXPECT_EQ(stored, 1);
    ASSERT_GT(hook.reader, 0);
    EXPECT_TRUE(hook.waitedforadd) << "thbooks did not wait for the add";
    EXPECT_EQ(waitstatus(hook.reader), 0);
    const std::string out = readfile("reader.out");
    EXPECT_EQ(wholebooks(out, 3), 21);
    EXPECT_NE(out.find(crash_test::nthbook(3, 20).second), std::string::npos);
}

// In the middle of an edit of a title, or of a deletion, the table holds the change and the
// title index not yet: a reader started then waits for the change to end, and sees the book
// as after it (edited once, or gone), the other books whole.
TEST_F(Beside, AReaderDuringAnEditOrADeletionWaitsForItAndSeesTheBookAsAfter) {
    for (bool deletion : {false, true}) {
        SCOPED_TRACE(deletion ? "a deletion" : "an edit");
        for (const char* f : {"TH.DBF", "Th.001", "Th.002"}) std::remove(f);
        bookstore s;
        ASSERT_TRUE(s.open().ok);
        for (int n = 0; n < 20; ++n) {
            bookrecord r = crash_test::recordof(crash_test::nthbook(3, n));
            ASSERT_EQ(s.add(r).stored, 1);
        }
        midadd hook;
        hook.index = kTitleIndexName;
        storage::setiohook(&hook);
        bookrecord r = crash_test::editedof(crash_test::nthbook(3, 5));
        const int16_t done = deletion ? s.remove(5, store_fixture::isbnat(s, 5)).done
                                      : s.change(5, store_fixture::isbnat(s, 5), r).done;
        storage::setiohook(nullptr);
        EXPECT_EQ(done, 1);
        ASSERT_GT(hook.reader, 0);
        EXPECT_TRUE(hook.waitedforadd) << "thbooks did not wait for the change";
        EXPECT_EQ(waitstatus(hook.reader), 0);
        const std::string out = readfile("reader.out");
        const std::string edited = crash_test::editedtitle(crash_test::nthbook(3, 5).second);
        EXPECT_EQ(lines(out), deletion ? 20 : 21) << out;
        const auto [isbn, title] = crash_test::nthbook(3, 5);
        EXPECT_EQ(out.find(isbn + "," + title + ",,"), std::string::npos) << "as before: " << out;
        EXPECT_EQ(out.find(edited) != std::string::npos, !deletion) << out;
    }
}

// While an import holds the store (here waiting for rows from a pipe), tomehold and a repair
// are refused with the line that names thbooks; a check reads the store meanwhile.
TEST_F(Beside, TomeholdIsRefusedWhileAnImportHoldsTheStore) {
    ASSERT_EQ(mkfifo("rows", 0600), 0);
    pid_t import = spawn({THBOOKS_PATH, "import", "rows"}, "import.out");
    int fifo = ::open("rows", O_WRONLY);
    ASSERT_GE(fifo, 0);
    const std::string head = "ISBN,TITLE\n1,One\n";
    ASSERT_EQ(write(fifo, head.data(), head.size()), ssize_t(head.size()));
    while (thbooks("--csv list").out.find("1,One") == std::string::npos) sched_yield();
    const std::string held = "the books in this folder are open in another thbooks (process " +
                             std::to_string(import) + ")\n";
    int status = 0;
    EXPECT_EQ(test_support::command_output(std::string(BOOKADDER_PATH) + " 9 2>&1", &status),
              "tomehold: " + held);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(test_support::command_output(std::string(THCHECK_PATH) + " --repair 2>&1", &status),
              "thcheck: " + held);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(test_support::command_output(std::string(THCHECK_PATH) + " 2>&1", &status), "");
    EXPECT_EQ(status, 0);
    const std::string rest = "2,Two\n";
    ASSERT_EQ(write(fifo, rest.data(), rest.size()), ssize_t(rest.size()));
    ::close(fifo);
    EXPECT_EQ(waitstatus(import), 0);
    EXPECT_EQ(readfile("import.out"), "rows: 2 books stored\n");
}

}  // namespace
