// Every write of an add failing in turn: a full disk, a failing device (the storage layer's
// hook fails the chosen write, truncation or sync), or the file-size limit. Nothing is
// reported stored that is not, nothing stored is lost, and the next add is correct; where
// the failure keeps the add from even being taken back, the next start-up repairs it.
// A TERM, HUP or INT arriving in the middle of an add takes effect once the add is over.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "storage/datafile.h"
#include "tests/support/temp_workdir.h"
#include "tests/tomehold/crash_support.h"
#include "tests/tomehold/store_fixtures.h"
#include "tests/tomehold/store_programs.h"

namespace {

using books = std::set<std::pair<std::string, std::string>>;

// Fails the operation numbered failat (counting every write, truncation and sync), and with
// `after` every one after it too.
struct failing : storage::iohook {
    int seen = 0, failat = -1;
    bool after = false;
    bool fail() {
        bool now = failat >= 0 && (seen == failat || (after && seen > failat));
        ++seen;
        if (now) errno = ENOSPC;
        return !now;
    }
    bool onwrite(const std::string&, int64_t, const void*, size_t) override { return fail(); }
    bool ontruncate(const std::string&, int64_t) override { return fail(); }
    bool onsync(const std::string&) override { return fail(); }
};

class WriteFail : public test_support::temp_workdir {
  protected:
    void TearDown() override {
        storage::setiohook(nullptr);
        test_support::temp_workdir::TearDown();
    }
    books fill(int n) {
        books stored;
        bookstore s;
        EXPECT_TRUE(s.open().ok);
        for (int i = 0; i < n; ++i) {
            bookrecord r = crash_test::recordof(crash_test::nthbook(0, i));
            EXPECT_EQ(s.add(r).stored, 1);
            stored.insert(crash_test::nthbook(0, i));
        }
        return stored;
    }
};

// The number of operations one add makes.
int operationsofanadd() {
    failing count;
    bookstore s;
    EXPECT_TRUE(s.open().ok);
    storage::setiohook(&count);
    bookrecord r = crash_test::recordof(crash_test::nthbook(9, 0));
    EXPECT_EQ(s.add(r).stored, 1);
    storage::setiohook(nullptr);
    return count.seen;
}

TEST_F(WriteFail, EachWriteOfAnAddFailingInTurnLosesNothingAndStoresNothingFalse) {
    const books start = fill(20);
    const int ops = operationsofanadd();
    ASSERT_GT(ops, 5);
    for (bool after : {false, true}) {
        for (int k = 0; k < ops; ++k) {
            SCOPED_TRACE(std::string(after ? "operations from " : "operation ") +
                         std::to_string(k) + " of " + std::to_string(ops) + " failing");
            books stored = start;
            stored.insert(crash_test::nthbook(9, 0));
            const auto book = crash_test::nthbook(10 + (after ? 100 : 0), k);
            bool refused = false;
            {
                bookstore s;
                ASSERT_TRUE(s.open().ok);
                const int32_t count = s.count();
                failing f;
                f.failat = k;
                f.after = after;
                storage::setiohook(&f);
                bookrecord r = crash_test::recordof(book);
                bookstore::adding a = s.add(r);
                storage::setiohook(nullptr);
                if (a.stored == 1) {
                    stored.insert(book);
                } else {
                    refused = true;
                    EXPECT_EQ(std::string(a.text).rfind("Book not stored: ", 0), 0u) << a.text;
                    EXPECT_EQ(s.count(), count) << a.text;
                }
                // With the disk free again the same session takes the next book, unless
                // the failure left an index it could not repair.
                bookrecord next =
                    crash_test::recordof(crash_test::nthbook(20, k + (after ? 100 : 0)));
                bookstore::adding b = s.add(next);
                if (b.stored == 1) {
                    stored.insert(crash_test::nthbook(20, k + (after ? 100 : 0)));
                } else {
                    EXPECT_TRUE(after) << "one failed write must not stop the next add: " << b.text;
                }
            }
            // One failed write is taken back whole: the book refused is not in the store.
            if (refused && !after) {
                EXPECT_FALSE(crash_test::holdsany(book));
            }
            // Restarted: every book reported stored is there, and nothing else is missing.
            crash_test::restartandcheck(stored, 30 + k + (after ? 100 : 0));
            if (HasFailure()) return;
        }
    }
}

// The file-size limit: a write past it fails with EFBIG. Each limit from the table's end to
// past both indexes' ends stops one of the add's appends.
TEST_F(WriteFail, TheFileSizeLimitStopsAnAddCleanly) {
    books stored = fill(3);
    int run = 41;
    for (rlim_t limit = 2061 + 3 * 15; limit < 2061 + 6 * 72 + 400; limit += 37, ++run) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        std::fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            bookstore s;
            if (!s.open().ok) _exit(3);
            rlimit rl{limit, limit};
            setrlimit(RLIMIT_FSIZE, &rl);
            bookrecord r = crash_test::recordof(crash_test::nthbook(run, 0));
            _exit(s.add(r).stored == 1 ? 1 : 0);
        }
        int st = 0;
        waitpid(pid, &st, 0);
        ASSERT_TRUE(WIFEXITED(st));
        if (WEXITSTATUS(st) == 1) stored.insert(crash_test::nthbook(run, 0));
        crash_test::restartandcheck(stored, run);
        stored.insert(crash_test::nthbook(run, 99999999));
        if (HasFailure()) return;
    }
}

// Sends the signal to the process itself at the first write to the title index, in the
// middle of an add.
struct signalling : storage::iohook {
    int sig;
    bool sent = false;
    explicit signalling(int s) : sig(s) {}
    bool onwrite(const std::string& path, int64_t, const void*, size_t) override {
        if (!sent && path.find(kTitleIndexName) != std::string::npos) {
            sent = true;
            kill(getpid(), sig);
        }
        return true;
    }
    bool ontruncate(const std::string&, int64_t) override { return true; }
    bool onsync(const std::string&) override { return true; }
};

TEST_F(WriteFail, ASignalDuringAnAddEndsTheProgramOnlyAfterIt) {
    books stored = fill(5);
    int run = 50;
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(sig));
        const auto book = crash_test::nthbook(run++, 0);
        std::fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            std::signal(sig, SIG_DFL);
            bookstore s;
            if (!s.open().ok) _exit(3);
            signalling h(sig);
            storage::setiohook(&h);
            bookrecord r = crash_test::recordof(book);
            s.add(r);
            _exit(4);  // not reached: the signal ends the program as the add returns
        }
        int st = 0;
        waitpid(pid, &st, 0);
        ASSERT_TRUE(WIFSIGNALED(st));
        EXPECT_EQ(WTERMSIG(st), sig);
        stored.insert(book);
        // The add was whole: the files need no repair.
        EXPECT_TRUE(storage::checkall(bookstoredesc()).empty());
        crash_test::restartandcheck(stored, run);
        stored.insert(crash_test::nthbook(run, 99999999));
    }
}

// The writes of an edit (its ISBN and title, so that both indexes move a key) and of a
// deletion, each failing in turn, alone and with every one after it: a change reported done
// is there after a restart, one reported not done is not, never half of one; the checker
// finds nothing after the restart.
bool onfield(const bookrecord& r, int f, const std::string& text) {
    return std::string(r.bytes + bookfields[f].offset, text.size()) == text;
}

// The change of the third of five books (its ISBN and title for an edit), with the hook
// failing the operation failat (and with after every one after it); how many operations the
// change made (in ops).
bookstore::changed changethird(bool deletion, int failat, bool after, int* ops = nullptr) {
    for (const auto& e : std::filesystem::directory_iterator(".")) std::filesystem::remove_all(e);
    store_programs::addbooks(0, 5);
    bookstore s;
    EXPECT_TRUE(s.open().ok);
    failing f;
    f.failat = failat;
    f.after = after;
    bookrecord r;
    EXPECT_TRUE(s.read(2, r));
    const std::string isbn = store_fixture::isbnof(r);
    std::memcpy(r.bytes, "NEW-ISBN", 8);
    std::memcpy(r.bytes + bookfields[kTitleField].offset, "New title", 9);
    storage::setiohook(&f);
    bookstore::changed c = deletion ? s.remove(2, isbn) : s.change(2, isbn, r);
    storage::setiohook(nullptr);
    if (ops != nullptr) *ops = f.seen;
    return c;
}

TEST_F(WriteFail, EachWriteOfAnEditOrADeletionFailingInTurnLeavesTheBookAsBeforeOrAfter) {
    for (bool deletion : {false, true}) {
        int ops = 0;
        ASSERT_EQ(changethird(deletion, -1, false, &ops).done, 1);
        EXPECT_GT(ops, 10);
        for (int k = 0; k < ops; ++k) {
            for (bool after : {false, true}) {
                SCOPED_TRACE(std::string(deletion ? "a deletion, " : "an edit, ") +
                             (after ? "operations from " : "operation ") + std::to_string(k) +
                             " of " + std::to_string(ops) + " failing");
                bookstore::changed c = changethird(deletion, k, after);
                if (c.done == 0) {
                    EXPECT_EQ(std::string(c.text).rfind(
                                  c.pending ? "Book not changed yet: " : "Book not changed: ", 0),
                              0u)
                        << c.text;
                }
                // A change left pending is finished by the next open.
                if (c.pending) c.done = 1;
                bookstore s;
                bookstore::opening o = s.open();
                ASSERT_TRUE(o.ok) << o.text;
                bookrecord r;
                const bool live = s.read(2, r);
                if (deletion) {
                    EXPECT_EQ(live, c.done == 0) << c.text;
                    EXPECT_EQ(s.count(), c.done == 1 ? 4 : 5);
                } else {
                    ASSERT_TRUE(live);
                    EXPECT_EQ(onfield(r, kIsbnField, "NEW-ISBN"), c.done == 1) << c.text;
                    EXPECT_EQ(onfield(r, kTitleField, "New title"), c.done == 1);
                    EXPECT_EQ(s.find(kIsbnField, r), 2);
                    EXPECT_EQ(s.find(kTitleField, r), 2);
                }
                s.close();
                for (const storage::finding& f : storage::checkall(bookstoredesc()))
                    ADD_FAILURE() << f.line();
                if (HasFailure()) return;
            }
        }
    }
}

}  // namespace
