// bookadder RUN: adds books of run RUN to the store in the current directory, one after
// another until it is killed, through the book store as tomehold does; after each add that
// returns stored it writes "n\n" on standard output at once. What its start-up repaired goes
// to standard error.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/tomehold/crash_books.h"
#include "tomehold/store/bookstore.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const int run = std::atoi(argv[1]);
    bookstore s;
    bookstore::opening r = s.open();
    for (const std::string& line : r.repaired) std::fprintf(stderr, "%s\n", line.c_str());
    if (!r.ok) {
        std::fprintf(stderr, "%s", r.text);
        return 1;
    }
    for (int n = 0;; ++n) {
        bookrecord rec = crash_test::recordof(crash_test::nthbook(run, n));
        bookstore::adding a = s.add(rec);
        if (a.stored != 1) {
            std::fprintf(stderr, "book %d not stored: %s\n", n, a.text);
            return 1;
        }
        std::string line = std::to_string(n) + "\n";
        if (write(STDOUT_FILENO, line.data(), line.size()) != ssize_t(line.size())) return 1;
    }
}
