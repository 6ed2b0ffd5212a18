// Several tills on one store: writers in processes of their own (bookadder, through the book
// store as tomehold and thbooks write) adding, editing, deleting and selling at once, each
// change under the writer's lock, each seeing every change made before it. At the end the
// table is read record by record (not through the writers' indexes): every change that
// returned is there exactly once, none lost, no ISBN or title twice, and the check finds
// nothing. The same with writers killed at random instants: the next change of another
// finishes or takes back what the killed one left, with no start in between. Two programs
// released together adding one ISBN store it once, many times over.
//
// KORVA_TILLS_MS sets how long the writers run (a short round by default).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "storage/storecheck.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_workdir.h"
#include "tests/tomehold/bookadder_runs.h"
#include "tests/tomehold/crash_support.h"
#include "tests/tomehold/store_fixtures.h"
#include "tomehold/store/translog.h"

namespace {

class Tills : public test_support::temp_workdir {};

int runms() {
    const char* n = std::getenv("KORVA_TILLS_MS");
    return n != nullptr && std::atoi(n) > 0 ? std::atoi(n) : 3000;
}

struct writer {
    int run;
    pid_t pid;
    int out;
    std::string said;
};

// A bookadder of run `run` in `mode` ("changes" or "transactions"), its output on a pipe.
writer start(int run, const char* mode) {
    const crash_test::adderprocess a = crash_test::startadder(run, mode, "writers.log");
    return {run, a.pid, a.out, {}};
}

// Ends the writer with sig; what it said, and whether it ended by that signal.
bool stop(writer& w, int sig) {
    kill(w.pid, sig);
    int st = 0;
    waitpid(w.pid, &st, 0);
    char buf[4096];
    for (ssize_t n; (n = read(w.out, buf, sizeof buf)) > 0;) w.said.append(buf, size_t(n));
    close(w.out);
    return WIFSIGNALED(st) && WTERMSIG(st) == sig;
}

enum class state { absent, added, edited, deleted };

// A changes writer's books as its returned operations left them (bookadder's order: add n,
// edit n - 1, delete n - 2 for an even n), and the book the operation after them names,
// which a kill may have made or not.
struct model {
    std::map<int, state> books;
    int pendingbook = -1;
    state pendingstate = state::absent;
};

model modelof(const std::string& said) {
    model m;
    std::vector<std::pair<char, int>> ops;
    std::istringstream lines(said);
    int last = -1;
    for (std::string line; std::getline(lines, line);) {
        if (line.size() < 3) continue;
        const char what = line[0];
        const int n = std::stoi(line.substr(2));
        m.books[n] = what == 'a' ? state::added : what == 'e' ? state::edited : state::deleted;
        if (what == 'a') last = n;
    }
    // The operation after the last that returned.
    const bool editedlast = last >= 1 && m.books[last - 1] == state::edited;
    const bool deletedlast = last < 2 || last % 2 != 0 || m.books[last - 2] == state::deleted;
    if (last < 0) {
        m.pendingbook = 0, m.pendingstate = state::added;
    } else if (!editedlast && last >= 1) {
        m.pendingbook = last - 1, m.pendingstate = state::edited;
    } else if (!deletedlast) {
        m.pendingbook = last - 2, m.pendingstate = state::deleted;
    } else {
        m.pendingbook = last + 1, m.pendingstate = state::added;
    }
    return m;
}

// The live books as the table holds them, read record by record: ISBN to (times, title).
std::map<std::string, std::pair<int, std::string>> livebooks() {
    std::map<std::string, std::pair<int, std::string>> live;
    dbtable table(kTableName, 0, 8192, true);
    for (int32_t r = 0; r < table.reccount(); ++r) {
        bookrecord rec;
        table.readrec(r, rec.bytes);
        if (table.getstatus() != dbtable::kStatusOk) continue;
        auto& l = live[std::string(rec.bytes, kIsbnKeyLen)];
        ++l.first;
        l.second = std::string(rec.bytes + 15, kTitleKeyLen);
    }
    return live;
}

// Every writer's returned changes in the store, each book once; a killed writer's change under
// way as before or as after it.
void checkwriters(const std::vector<writer>& done) {
    const auto live = livebooks();
    std::set<std::string> titles;
    for (const auto& [isbn, l] : live) {
        EXPECT_EQ(l.first, 1) << isbn << " stored " << l.first << " times";
        EXPECT_TRUE(titles.insert(l.second).second) << "the title " << l.second << " twice";
    }
    for (const writer& w : done) {
        model m = modelof(w.said);
        if (m.books.find(m.pendingbook) == m.books.end()) m.books[m.pendingbook] = state::absent;
        for (const auto& [n, expected] : m.books) {
            const auto book = crash_test::nthbook(w.run, n);
            const auto it = live.find(crash_test::padded(book.first, kIsbnKeyLen));
            state found = state::absent;
            if (it != live.end()) {
                if (it->second.second == crash_test::padded(book.second, kTitleKeyLen)) {
                    found = state::added;
                } else if (it->second.second ==
                           crash_test::padded(crash_test::editedtitle(book.second), kTitleKeyLen)) {
                    found = state::edited;
                } else {
                    ADD_FAILURE() << book.first << " has the title " << it->second.second;
                }
            }
            auto gone = [](state s) { return s == state::absent || s == state::deleted; };
            auto same = [&](state s) { return gone(s) ? gone(found) : s == found; };
            EXPECT_TRUE(same(expected) || (n == m.pendingbook && same(m.pendingstate)))
                << "book " << n << " of run " << w.run;
        }
    }
}

// The transactions writer's sequence (crash_books.h) as the log holds it: at least the
// transactions that returned, at most `inflight` more, each book's counts as they give.
void checksales(int64_t returned, int inflight) {
    std::vector<countvalue> onhand(crash_test::kTxBooks, {false, 5000}),
        onorder(crash_test::kTxBooks, {false, 100});
    crash_test::checklogsequence(returned, inflight, &onhand, &onorder);
    if (testing::Test::HasFatalFailure()) return;
    const auto live = [&] {
        std::map<std::string, int32_t> out;
        dbtable table(kTableName, 0, 8192, true);
        for (int32_t r = 0; r < table.reccount(); ++r) {
            bookrecord rec;
            table.readrec(r, rec.bytes);
            if (table.getstatus() != dbtable::kStatusOk) continue;
            int32_t tenths = 0;
            readcount(rec.bytes + bookfields[5].offset, fieldtextlen(rec, 5), &tenths);
            out[std::string(rec.bytes, kIsbnKeyLen)] = tenths;
        }
        return out;
    }();
    for (int b = 0; b < crash_test::kTxBooks; ++b) {
        const auto it = live.find(crash_test::padded(crash_test::nthbook(0, b).first, kIsbnKeyLen));
        ASSERT_NE(it, live.end()) << "book " << b;
        EXPECT_EQ(it->second, onhand[size_t(b)].tenths) << "book " << b;
    }
}

void stocksalebooks() {
    bookstore s;
    ASSERT_TRUE(s.open().ok);
    for (int b = 0; b < crash_test::kTxBooks; ++b) {
        bookrecord r = crash_test::recordof(crash_test::nthbook(0, b));
        r = store_fixture::withfield(store_fixture::withfield(r, 5, "500"), 6, "10");
        ASSERT_EQ(s.add(r).stored, 1);
    }
}

int64_t salesof(const std::string& said) {
    int64_t returned = 0;
    std::istringstream lines(said);
    for (std::string line; std::getline(lines, line);) returned = std::stoll(line) + 1;
    return returned;
}

int linesof(const std::string& s) {
    int n = 0;
    for (char c : s) n += c == '\n';
    return n;
}

TEST_F(Tills, FourWritersAtOnceLoseNothingAndStoreNoKeyTwice) {
    stocksalebooks();
    std::vector<writer> changers;
    for (int run = 1; run <= 3; ++run) changers.push_back(start(run, "changes"));
    writer seller = start(0, "transactions");
    std::this_thread::sleep_for(std::chrono::milliseconds(runms()));
    // Each ends between its changes: a TERM is held while one is under way, which is then
    // made but not said. The seller first: while others have the store open, its units are
    // made durable at the end of each change, and no journal stays.
    EXPECT_TRUE(stop(seller, SIGTERM)) << "see writers.log";
    int changes = linesof(seller.said);
    for (writer& w : changers) {
        EXPECT_TRUE(stop(w, SIGTERM)) << "see writers.log";
        changes += linesof(w.said);
    }
    std::printf("changes that returned: %d\n", changes);
    for (const writer& w : changers) EXPECT_GT(linesof(w.said), 0) << "run " << w.run;
    EXPECT_GT(linesof(seller.said), 0);
    // Before any start: the files as the writers left them.
    for (const storage::finding& f : storage::checkall(bookstoredesc())) ADD_FAILURE() << f.line();
    checkwriters(changers);
    checksales(salesof(seller.said), 1);
    int status = 0;
    test_support::command_output(std::string(THCHECK_PATH) + " 2>&1", &status);
    EXPECT_EQ(status, 0);
}

TEST_F(Tills, AWriterKilledAtAnyInstantIsFinishedByAnothersNextChange) {
    stocksalebooks();
    std::mt19937 rng(20270102u);
    std::vector<writer> running, done;
    int run = 1;
    for (; run <= 3; ++run) running.push_back(start(run, "changes"));
    int kills = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(runms());
    while (std::chrono::steady_clock::now() < until && !HasFailure()) {
        std::this_thread::sleep_for(std::chrono::microseconds(2000 + rng() % 60000));
        writer& victim = running[rng() % running.size()];
        EXPECT_TRUE(stop(victim, SIGKILL));
        ++kills;
        done.push_back(victim);
        victim = start(run++, "changes");
    }
    // The survivors go on: their next change meets what the last kill left.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (writer& w : running) {
        EXPECT_TRUE(stop(w, SIGTERM)) << "see writers.log";
        done.push_back(w);
    }
    std::printf("kills %d, writers %zu\n", kills, done.size());
    for (const storage::finding& f : storage::checkall(bookstoredesc())) ADD_FAILURE() << f.line();
    checkwriters(done);
}

// Two programs released at one instant, each adding a book of one ISBN (or, with titles, of one
// title and two ISBNs): one stores it, the other is told of the duplicate.
TEST_F(Tills, TheSameBookAddedAtTheSameInstantIsStoredOnce) {
    {
        bookstore s;
        ASSERT_TRUE(s.open().ok);
    }
    constexpr int kRounds = 40;
    for (int round = 0; round < kRounds && !HasFailure(); ++round) {
        const bool bytitle = round % 2 == 1;
        int go[2];
        ASSERT_EQ(pipe(go), 0);
        pid_t kids[2];
        int results[2][2];
        for (int k = 0; k < 2; ++k) {
            ASSERT_EQ(pipe(results[k]), 0);
            std::fflush(nullptr);
            kids[k] = fork();
            if (kids[k] == 0) {
                close(go[1]);
                bookstore s;
                const bool opened = s.open().ok;
                const auto a = crash_test::nthbook(1000 + round, 0);
                const auto b = crash_test::nthbook(2000 + round, 0);
                bookrecord rec = crash_test::recordof(
                    bytitle ? std::pair{k == 0 ? a.first : b.first, a.second}
                            : std::pair{a.first, k == 0 ? a.second : b.second});
                char c;
                if (read(go[0], &c, 1) < 0) _exit(3);  // the end of the pipe: released
                const bookstore::adding r = opened ? s.add(rec) : bookstore::adding{};
                const std::string text = std::to_string(r.stored) + r.text;
                if (write(results[k][1], text.data(), text.size()) < 0) _exit(4);
                s.close();
                _exit(0);
            }
            close(results[k][1]);
        }
        close(go[0]);
        // Both are open and waiting on the pipe: one close releases them together.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        close(go[1]);
        std::string said[2];
        for (int k = 0; k < 2; ++k) {
            char buf[256];
            for (ssize_t n; (n = read(results[k][0], buf, sizeof buf)) > 0;)
                said[k].append(buf, size_t(n));
            close(results[k][0]);
            int st = 0;
            waitpid(kids[k], &st, 0);
            EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
        }
        const int stored = (said[0].rfind("1", 0) == 0) + (said[1].rfind("1", 0) == 0);
        EXPECT_EQ(stored, 1) << "round " << round << ": " << said[0] << " / " << said[1];
        const std::string refused = said[0].rfind("0", 0) == 0 ? said[0] : said[1];
        EXPECT_EQ(refused.rfind(bytitle ? "0Duplicate TITLE found" : "0Duplicate ISBN found", 0),
                  0u)
            << "round " << round << ": " << refused;
    }
    const auto live = livebooks();
    EXPECT_EQ(live.size(), size_t(kRounds));
    for (const storage::finding& f : storage::checkall(bookstoredesc())) ADD_FAILURE() << f.line();
}

// A writer killed in the middle of an add (its record in the table, the ISBN index not yet
// written): the next add of a program that was open all along finds it, finishes the store
// as a start would, and stores its own book; the check then finds nothing.
TEST_F(Tills, TheNextChangeOfAnotherProgramMendsWhatAKilledOneLeft) {
    bookstore s;
    ASSERT_TRUE(s.open().ok);
    for (int n = 0; n < 5; ++n) {
        bookrecord r = crash_test::recordof(crash_test::nthbook(1, n));
        ASSERT_EQ(s.add(r).stored, 1);
    }
    struct dieatindex : storage::iohook {
        bool onwrite(const std::string& path, int64_t, const void*, size_t) override {
            if (path == kIsbnIndexName) _exit(0);
            return true;
        }
        bool ontruncate(const std::string&, int64_t) override { return true; }
        bool onsync(const std::string&) override { return true; }
    };
    std::fflush(nullptr);
    const pid_t kid = fork();
    if (kid == 0) {
        bookstore other;
        if (!other.open().ok) _exit(2);
        dieatindex die;
        storage::setiohook(&die);
        bookrecord r = crash_test::recordof(crash_test::nthbook(2, 0));
        other.add(r);
        _exit(1);
    }
    int st = 0;
    waitpid(kid, &st, 0);
    ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "the other writer did not die mid-add";
    bookrecord mine = crash_test::recordof(crash_test::nthbook(1, 5));
    const bookstore::adding a = s.add(mine);
    EXPECT_EQ(a.stored, 1) << a.text;
    EXPECT_FALSE(s.takerepaired().empty()) << "the add said nothing of what it mended";
    for (const storage::finding& f : storage::checkall(bookstoredesc())) ADD_FAILURE() << f.line();
    // The killed add's record was whole and synced: it is a book now, or none; never half.
    const auto live = livebooks();
    EXPECT_GE(live.size(), 6u);
    EXPECT_LE(live.size(), 7u);
    EXPECT_EQ(s.count(), int32_t(live.size()));
}

}  // namespace
