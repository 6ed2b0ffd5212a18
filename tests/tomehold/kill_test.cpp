// A kill at any instant loses no stored book. A program adds books through the book store in
// a loop (bookadder) and is killed at a random instant, again and again, on the same files;
// after a restart (the store's start-up check and repair, half of the time on files sealed
// as they are) every book whose add had returned is in the table and in both indexes, the
// checker finds nothing, and more books are taken.
//
// KORVA_KILLS sets the number of kills (a bounded round by default); the figures of a round
// are printed at its end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/temp_workdir.h"
#include "tests/tomehold/bookadder_runs.h"
#include "tests/tomehold/crash_support.h"
#include "tests/tomehold/store_fixtures.h"
#include "tomehold/store/translog.h"

namespace {

class Kill : public test_support::temp_workdir {};

int kills() {
    const char* n = std::getenv("KORVA_KILLS");
    return n != nullptr && std::atoi(n) > 0 ? std::atoi(n) : 200;
}

struct child {
    pid_t pid;
    int out;
};

// Kills the child after a pause; what it wrote, and its wait status in st.
std::string killafter(const child& c, std::chrono::microseconds pause, int* st) {
    std::this_thread::sleep_for(pause);
    kill(c.pid, SIGKILL);
    waitpid(c.pid, st, 0);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(c.out, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    close(c.out);
    return out;
}

child startadder(int run, const char* mode = nullptr) {
    const crash_test::adderprocess a = crash_test::startadder(run, mode, "adder.log");
    return {a.pid, a.out};
}

TEST_F(Kill, NoStoredBookIsLostWhateverInstantTheProcessDies) {
    std::set<std::pair<std::string, std::string>> stored;
    {
        bookstore s;
        ASSERT_TRUE(s.open().ok);
        for (int n = 0; n < 1000; ++n) {
            bookrecord r = crash_test::recordof(crash_test::nthbook(0, n));
            ASSERT_EQ(s.add(r).stored, 1);
            stored.insert(crash_test::nthbook(0, n));
        }
    }
    std::mt19937 rng(20261221u);
    std::map<std::string, int> repaired;
    int checked = 0, refused = 0;
    const int rounds = kills();
    for (int k = 1; k <= rounds; ++k) {
        int st = 0;
        const std::string out =
            killafter(startadder(k), std::chrono::microseconds(1000 + rng() % 29000), &st);
        std::istringstream lines(out);
        std::string line;
        while (std::getline(lines, line)) stored.insert(crash_test::nthbook(k, std::stoi(line)));
        if (!(WIFSIGNALED(st) && WTERMSIG(st) == SIGKILL)) {
            ++refused;
            ADD_FAILURE() << "run " << k << " ended by itself: see adder.log";
        }
        // Half the time the next run's own start-up meets what the kill left. Of the
        // restarts checked here, half find the files with the seals a clean close would
        // have given them, so that the start-up's trusted path meets the same damage.
        if (rng() % 2 == 0 && k != rounds) continue;
        ++checked;
        const bool sealed = rng() % 2 == 0;
        for (const std::string& said : crash_test::restartandcheck(stored, k, sealed)) {
            for (const std::string& kind : crash_test::repairkinds(said)) {
                ++repaired[kind + (sealed ? " (sealed)" : "")];
            }
        }
        stored.insert(crash_test::nthbook(k, 99999999));
        if (HasFailure()) break;
    }
    std::ifstream log("adder.log");
    for (std::string line; std::getline(log, line);) {
        if (line.rfind("tomehold: ", 0) != 0) continue;
        for (const std::string& kind : crash_test::repairkinds(line)) ++repaired[kind];
    }
    std::printf(
        "kills %d, restarts checked %d, books that must survive %zu, lost 0 unless "
        "reported above, refused %d\n",
        rounds, checked, stored.size(), refused);
    for (const auto& [kind, n] : repaired) std::printf("  %5d  %s\n", n, kind.c_str());
}

// The same with edits and deletions: the adder adds book n, edits book n - 1 and, for an even
// n, deletes book n - 2, saying each once it returned. After a restart every book is as the
// changes that returned left it, or, for the one under way when the program died, as before
// or as after it; no book is stored twice, none half edited, none lost that was not deleted.
enum class bookstate { absent, added, edited, deleted };

struct bookop {
    char what;  // 'a', 'e', 'd'
    int n;
};

// The operations of a run of the adder with changes, in order.
std::vector<bookop> changeops(int upto) {
    std::vector<bookop> ops;
    for (int n = 0; n < upto; ++n) {
        ops.push_back({'a', n});
        if (n >= 1) ops.push_back({'e', n - 1});
        if (n >= 2 && n % 2 == 0) ops.push_back({'d', n - 2});
    }
    return ops;
}

bookstate afterop(char what) {
    return what == 'a' ? bookstate::added : what == 'e' ? bookstate::edited : bookstate::deleted;
}

using bookkey = std::pair<int, int>;  // run, n

// The store after a restart against the model; the books an operation under way may have
// changed or not are settled as found.
void checkchanges(std::map<bookkey, bookstate>& model, std::map<bookkey, bookstate>& pending,
                  int run) {
    {
        bookstore s;
        bookstore::opening r = s.open();
        ASSERT_TRUE(r.ok) << r.text;
    }
    for (const storage::finding& f : storage::checkall(bookstoredesc()))
        ADD_FAILURE() << "after the start-up: " << f.line();
    std::map<std::string, std::pair<int, std::string>> live;  // ISBN: copies, title
    crash_test::eachlivebook([&](int32_t, const bookrecord& rec) {
        auto& l = live[std::string(rec.bytes, kIsbnKeyLen)];
        ++l.first;
        l.second = std::string(rec.bytes + 15, kTitleKeyLen);
    });
    for (auto& [key, state] : model) {
        const auto book = crash_test::nthbook(key.first, key.second);
        auto it = live.find(crash_test::padded(book.first, kIsbnKeyLen));
        bookstate found = bookstate::absent;
        if (it != live.end()) {
            EXPECT_EQ(it->second.first, 1) << book.first << " stored twice";
            const std::string title = it->second.second;
            if (title == crash_test::padded(book.second, kTitleKeyLen)) {
                found = bookstate::added;
            } else if (title ==
                       crash_test::padded(crash_test::editedtitle(book.second), kTitleKeyLen)) {
                found = bookstate::edited;
            } else {
                ADD_FAILURE() << book.first << " has the title " << title;
            }
        }
        auto gone = [](bookstate s) { return s == bookstate::absent || s == bookstate::deleted; };
        auto same = [&](bookstate s) { return gone(s) ? gone(found) : s == found; };
        const auto p = pending.find(key);
        const bool asnow = same(state), asafter = p != pending.end() && same(p->second);
        EXPECT_TRUE(asnow || asafter) << book.first << " of run " << key.first;
        if (asafter && !asnow) state = p->second;
    }
    pending.clear();
    bookstore s;
    ASSERT_TRUE(s.open().ok);
    bookrecord more = crash_test::recordof(crash_test::nthbook(run, 99999999));
    EXPECT_EQ(s.add(more).stored, 1);
    model[{run, 99999999}] = bookstate::added;
}

TEST_F(Kill, AnEditOrADeletionKilledAtAnyInstantLeavesTheBookAsBeforeOrAfter) {
    std::map<bookkey, bookstate> model, pending;
    {
        bookstore s;
        ASSERT_TRUE(s.open().ok);
        for (int n = 0; n < 200; ++n) {
            bookrecord r = crash_test::recordof(crash_test::nthbook(0, n));
            ASSERT_EQ(s.add(r).stored, 1);
            model[{0, n}] = bookstate::added;
        }
    }
    std::mt19937 rng(20261222u);
    const int rounds = std::max(20, kills() / 2);
    int checked = 0;
    size_t changes = 0;
    for (int k = 1; k <= rounds && !HasFailure(); ++k) {
        int st = 0;
        const std::string out = killafter(startadder(k, "changes"),
                                          std::chrono::microseconds(1000 + rng() % 49000), &st);
        EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGKILL) << "see adder.log";
        size_t said = 0;
        for (char ch : out) said += ch == '\n';
        const std::vector<bookop> ops = changeops(static_cast<int>(said) + 2);
        for (size_t i = 0; i < said; ++i) model[{k, ops[i].n}] = afterop(ops[i].what);
        changes += said;
        // The one under way when the program died, if it had begun.
        pending[{k, ops[said].n}] = afterop(ops[said].what);
        if (model.find({k, ops[said].n}) == model.end())
            model[{k, ops[said].n}] = bookstate::absent;
        if (rng() % 2 == 0 && k != rounds) continue;
        ++checked;
        checkchanges(model, pending, k);
    }
    std::printf("kills %d, restarts checked %d, operations returned %zu, books %zu\n", rounds,
                checked, changes, model.size());
}

// Transactions killed at any instant: after a restart the book's counts and the
// transactions table agree, each transaction in both or in neither. The adder makes the one
// sequence of crash_books.h, so the log's length alone says what every book's counts must
// be: the log holds exactly the first transactions of the sequence, at least every one that
// returned and at most one more, and each book's counts, and the counts after in each
// record, are those the rules give for them.
using crash_test::countword;

// returned: the transactions that returned; inflight: the kills since the last check, each
// of which may have left one more decided.
void checktransactions(int64_t returned, int inflight, int run) {
    {
        bookstore s;
        bookstore::opening r = s.open();
        ASSERT_TRUE(r.ok) << r.text;
    }
    for (const storage::finding& f : storage::checkall(bookstoredesc()))
        ADD_FAILURE() << "after the start-up: " << f.line();
    std::vector<countvalue> onhand(crash_test::kTxBooks, {false, 5000}),
        onorder(crash_test::kTxBooks, {false, 100});
    crash_test::checklogsequence(returned, inflight, &onhand, &onorder);
    if (testing::Test::HasFatalFailure()) return;
    bookstore s;
    ASSERT_TRUE(s.open().ok);
    for (int b = 0; b < crash_test::kTxBooks; ++b) {
        bookrecord key = crash_test::recordof(crash_test::nthbook(0, b)), rec;
        ASSERT_TRUE(s.read(s.find(kIsbnField, key), rec));
        auto text = [&](int f) {
            std::string t(rec.bytes + bookfields[f].offset, size_t(bookfields[f].width));
            return t.substr(0, t.find_last_not_of(' ') + 1);
        };
        EXPECT_EQ(text(5), countword(onhand[size_t(b)])) << "book " << b << " after run " << run;
        EXPECT_EQ(text(6), countword(onorder[size_t(b)])) << "book " << b << " after run " << run;
    }
}

TEST_F(Kill, ATransactionKilledAtAnyInstantIsInTheBookAndTheLogOrInNeither) {
    {
        bookstore s;
        ASSERT_TRUE(s.open().ok);
        for (int b = 0; b < crash_test::kTxBooks; ++b) {
            bookrecord r = crash_test::recordof(crash_test::nthbook(0, b));
            r = store_fixture::withfield(store_fixture::withfield(r, 5, "500"), 6, "10");
            ASSERT_EQ(s.add(r).stored, 1);
        }
    }
    std::mt19937 rng(20261223u);
    const int rounds = std::max(20, kills() / 2);
    int64_t returned = 0;
    int checked = 0, inflight = 0;
    for (int k = 1; k <= rounds && !HasFailure(); ++k) {
        int st = 0;
        const std::string out = killafter(startadder(k, "transactions"),
                                          std::chrono::microseconds(1000 + rng() % 29000), &st);
        EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGKILL) << "see adder.log";
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            returned = std::stoll(line) + 1;
            inflight = 0;
        }
        ++inflight;
        // Half the time the next run's own start-up meets what the kill left.
        if (rng() % 2 == 0 && k != rounds) continue;
        ++checked;
        checktransactions(returned, inflight, k);
        inflight = 0;
        // What the start-up finished counts as made: the next run goes on from there.
        returned = dbtable(kLogName, 0, 8192, true).reccount();
    }
    std::printf("kills %d, restarts checked %d, transactions %lld\n", rounds, checked,
                (long long)returned);
}

}  // namespace
