// bookadder RUN [changes | transactions]: adds books of run RUN to the store in the current
// directory, one after another until it is killed, through the book store as tomehold does;
// after each add that returns stored it writes "n\n" on standard output at once. With
// changes, each add of book n (said "a n") is followed by an edit of book n - 1 (its title
// and price, "e n-1") and, for an even n, by the deletion of book n - 2 ("d n-2"), each said
// once it returned done. With transactions, it adds nothing: it makes the transactions of
// crash_books.h's sequence from the log's count on, saying "g\n" once transaction g returned
// done. What its start-up repaired goes to standard error.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/tomehold/crash_books.h"
#include "tests/tomehold/store_fixtures.h"
#include "tomehold/store/bookstore.h"

namespace {

bool say(const std::string& line) {
    const std::string l = line + "\n";
    return write(STDOUT_FILENO, l.data(), l.size()) == ssize_t(l.size());
}

// Book n of the run as it is stored, for its record number.
int32_t recnoof(bookstore& s, int run, int n) {
    bookrecord key = crash_test::recordof(crash_test::nthbook(run, n));
    return s.find(kIsbnField, key);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const int run = std::atoi(argv[1]);
    const bool changes = argc > 2 && std::strcmp(argv[2], "changes") == 0;
    const bool transactions = argc > 2 && std::strcmp(argv[2], "transactions") == 0;
    bookstore s;
    bookstore::opening r = s.open();
    for (const std::string& line : r.repaired) std::fprintf(stderr, "%s\n", line.c_str());
    if (!r.ok) {
        std::fprintf(stderr, "%s", r.text);
        return 1;
    }
    for (int64_t g = s.logcount(); transactions; ++g) {
        const auto book = crash_test::nthbook(0, int(g % crash_test::kTxBooks));
        const crash_test::txstep step = crash_test::txof(g);
        bookstore::transaction t;
        t.kind = step.kind;
        t.copies = step.copies;
        t.confirmed = true;
        bookstore::transacted done =
            s.transact(recnoof(s, 0, int(g % crash_test::kTxBooks)), book.first, t);
        if (done.done != 1) {
            std::fprintf(stderr, "transaction %lld not made: %s\n", (long long)g, done.text);
            return 1;
        }
        if (!say(std::to_string(g))) return 1;
    }
    for (int n = 0;; ++n) {
        bookrecord rec = crash_test::recordof(crash_test::nthbook(run, n));
        bookstore::adding a = s.add(rec);
        if (a.stored != 1) {
            std::fprintf(stderr, "book %d not stored: %s\n", n, a.text);
            return 1;
        }
        if (!changes) {
            if (!say(std::to_string(n))) return 1;
            continue;
        }
        if (!say("a " + std::to_string(n))) return 1;
        if (n >= 1) {
            const int32_t at = recnoof(s, run, n - 1);
            bookrecord e = crash_test::editedof(crash_test::nthbook(run, n - 1));
            bookstore::changed c = s.change(at, store_fixture::isbnat(s, at), e);
            if (c.done != 1) {
                std::fprintf(stderr, "book %d not edited: %s\n", n - 1, c.text);
                return 1;
            }
            if (!say("e " + std::to_string(n - 1))) return 1;
        }
        if (n >= 2 && n % 2 == 0) {
            const int32_t gone = recnoof(s, run, n - 2);
            bookstore::changed c = s.remove(gone, store_fixture::isbnat(s, gone));
            if (c.done != 1) {
                std::fprintf(stderr, "book %d not deleted: %s\n", n - 2, c.text);
                return 1;
            }
            if (!say("d " + std::to_string(n - 2))) return 1;
        }
    }
}
