// Several programs on one folder: one writer at a time (tomehold, thcheck --repair), the
// others refused at start with the line that names the holder; a plain check reads the
// store whole while books are being added, never a book half added; a holder that is killed
// leaves nothing behind; of programs starting together on an empty folder one holds it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "storage/datafile.h"
#include "storage/storecheck.h"
#include "storage/storelock.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_workdir.h"
#include "tests/tomehold/crash_support.h"
#include "tests/tomehold/store_fixtures.h"
#include "tests/tomehold/store_programs.h"
#include "tomehold/store/storeprograms.h"

extern char** environ;

namespace {

class Sharing : public test_support::temp_workdir {};

using store_programs::addbooks;
using store_programs::readerwaiting;
using store_programs::result;
using store_programs::spawn;
using store_programs::thcheck;
using store_programs::waitstatus;

std::set<std::string> folder() {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(".")) {
        names.insert(e.path().filename().string());
    }
    return names;
}

// The store's files: the table, its indexes and their key orders, the transactions table, and
// the seal a clean close leaves.
const std::set<std::string> kStoreFiles = {"TH.DBF", "TH.SEL", "THLOG.DBF", "Th.001",
                                           "Th.002", "Th.O01", "Th.O02"};
// A store no program closed (each ended with _exit): no seal.
const std::set<std::string> kUnclosedFiles = {"TH.DBF", "THLOG.DBF", "Th.001", "Th.002"};

// In the middle of an add: the table holds the new book, the ISBN index not yet. A check
// of the files as they are finds them apart; thcheck, started there, waits until the add is
// over.
struct midadd : storage::iohook {
    bool armed = true;
    std::vector<storage::finding> seen;
    pid_t checker = -1;
    bool waitedforadd = false;
    bool onwrite(const std::string& path, int64_t, const void*, size_t) override {
        if (!armed || path != kIsbnIndexName) return true;
        armed = false;
        seen = storage::checkall(bookstoredesc());
        checker = spawn({THCHECK_PATH}, "check.out");
        int st = 0;
        while (!readerwaiting() && waitpid(checker, &st, WNOHANG) == 0) sched_yield();
        waitedforadd = waitpid(checker, &st, WNOHANG) == 0;
        return true;
    }
    bool ontruncate(const std::string&, int64_t) override { return true; }
    bool onsync(const std::string&) override { return true; }
};

TEST_F(Sharing, ACheckDuringAnAddWaitsForItAndSeesTheStoreWhole) {
    bookstore s;
    ASSERT_TRUE(s.open().ok);
    addbooks(s, 1, 0, 20);
    midadd hook;
    storage::setiohook(&hook);
    bookrecord r = crash_test::recordof(crash_test::nthbook(1, 20));
    const int16_t stored = s.add(r).stored;
    storage::setiohook(nullptr);
    EXPECT_EQ(stored, 1);
    ASSERT_GT(hook.checker, 0);
    EXPECT_FALSE(hook.seen.empty()) << "the files are apart in the middle of an add";
    EXPECT_TRUE(hook.waitedforadd) << "thcheck was still waiting when the add went on";
    EXPECT_EQ(waitstatus(hook.checker), 0);
    EXPECT_EQ(store_fixture::readfile("check.out"), "");
}

// The real programs, a writer adding books as fast as it can and checks one after another
// meanwhile: every check finds the store sound.
TEST_F(Sharing, ChecksWhileBooksAreAddedInARowFindTheStoreSound) {
    {
        bookstore s;
        ASSERT_TRUE(s.open().ok);
    }
    pid_t adder = spawn({BOOKADDER_PATH, "2"}, "adder.out");
    // It holds the store once its first book is in.
    while (store_fixture::readfile("adder.out").find('\n') == std::string::npos) sched_yield();
    ASSERT_EQ(store_fixture::readfile("adder.out").substr(0, 2), "0\n");
    for (int i = 0; i < 20; ++i) {
        result r = thcheck();
        EXPECT_EQ(r.status, 0) << "check " << i << ": " << r.out;
        EXPECT_EQ(r.out, "") << "check " << i;
    }
    kill(adder, SIGKILL);
    waitstatus(adder);
}

// A second writer is refused with the holder's line and changes nothing, even where the
// store has damage to repair; a plain check reads the store meanwhile.
TEST_F(Sharing, ASecondWriterIsRefusedWithTheHoldersLine) {
    const std::string pid = std::to_string(getpid());
    {
        bookstore s;
        ASSERT_TRUE(s.open().ok);
        addbooks(s, 3, 0, 5);
        EXPECT_EQ(thcheck(), (result{0, ""}));
        std::string b = store_fixture::readfile("Th.002");
        b[1] = 'A';
        store_fixture::writefile("Th.002", b);
        auto before = store_fixture::picture();
        result r = thcheck("--repair");
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out,
                  "thcheck: the books in this folder are open in another tomehold (process " + pid +
                      ")\n");
        EXPECT_EQ(store_fixture::picture(), before) << "the damage is left to the holder";
        int status = 0;
        std::string adder =
            test_support::command_output(std::string(BOOKADDER_PATH) + " 4 2>&1", &status);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(adder,
                  "tomehold: the books in this folder are open in another tomehold "
                  "(process " +
                      pid + ")\n");
        b[1] = ' ';
        store_fixture::writefile("Th.002", b);
    }
    // thcheck --repair holding the store: tomehold is told so.
    storage::writerlock repairing;
    ASSERT_EQ(repairing.take(kTableFile, kThcheckProgram), storage::lockresult::ok);
    bookstore s;
    bookstore::opening o = s.open();
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(
        std::string(o.text),
        "tomehold: the books in this folder are open in another thcheck (process " + pid + ")\n");
}

// A holder killed in the middle of its adds takes its lock with it: the next start opens the
// store (repairing what the kill left) and the folder holds the store's files, nothing else.
TEST_F(Sharing, AKilledHolderLeavesNothingBehind) {
    {
        bookstore s;
        ASSERT_TRUE(s.open().ok);
    }
    for (int run = 10; run < 15; ++run) {
        pid_t adder = spawn({BOOKADDER_PATH, std::to_string(run)}, "adder.out");
        while (store_fixture::readfile("adder.out").find('\n') == std::string::npos) sched_yield();
        kill(adder, SIGKILL);
        waitstatus(adder);
        std::filesystem::remove("adder.out");
        EXPECT_EQ(folder(), kStoreFiles) << "run " << run;
        bookstore s;
        bookstore::opening o = s.open();
        ASSERT_TRUE(o.ok) << "run " << run << ": " << o.text;
    }
    EXPECT_EQ(thcheck(), (result{0, ""}));
}

// Programs that start at the same instant on an empty folder: one holds the store, the others
// are refused with the holder's line, and the store is one store, sound.
TEST_F(Sharing, OfProgramsStartingTogetherOnAnEmptyFolderOneHoldsIt) {
    constexpr int kPrograms = 6;
    for (int round = 0; round < 20; ++round) {
        for (const std::string& f : folder()) std::filesystem::remove_all(f);
        int go[2], said[2], done[2];
        ASSERT_EQ(pipe(go), 0);
        ASSERT_EQ(pipe(said), 0);
        ASSERT_EQ(pipe(done), 0);
        std::vector<pid_t> kids;
        std::fflush(nullptr);
        for (int k = 0; k < kPrograms; ++k) {
            pid_t pid = fork();
            if (pid == 0) {
                ::close(go[1]);
                ::close(said[0]);
                ::close(done[1]);
                char c;
                if (read(go[0], &c, 1) != 0) _exit(3);  // all start when go is closed
                bookstore s;
                bookstore::opening o = s.open();
                std::string line = o.ok ? "ok\n" : o.text;
                if (write(said[1], line.data(), line.size()) < 0) _exit(3);
                if (read(done[0], &c, 1) != 0) _exit(3);  // the holder holds until the end
                _exit(o.ok ? 0 : 1);
            }
            kids.push_back(pid);
        }
        ::close(go[0]);
        ::close(said[1]);
        ::close(done[0]);
        ::close(go[1]);
        std::string lines;
        char buf[512];
        for (ssize_t n; std::count(lines.begin(), lines.end(), '\n') < kPrograms &&
                        (n = read(said[0], buf, sizeof buf)) > 0;) {
            lines.append(buf, size_t(n));
        }
        ::close(said[0]);
        ::close(done[1]);
        int held = 0;
        for (pid_t k : kids) held += waitstatus(k) == 0 ? 1 : 0;
        EXPECT_EQ(held, 1) << "round " << round << ":\n" << lines;
        const std::string refused = "tomehold: the books in this folder are open in another ";
        size_t refusals = 0;
        for (size_t at = lines.find(refused); at != std::string::npos;
             at = lines.find(refused, at + 1)) {
            ++refusals;
        }
        EXPECT_EQ(refusals, size_t(kPrograms - 1)) << "round " << round << ":\n" << lines;
        EXPECT_EQ(folder(), kUnclosedFiles) << "round " << round;
        EXPECT_TRUE(storage::checkall(bookstoredesc()).empty()) << "round " << round;
        if (HasFailure()) break;
    }
}

}  // namespace
