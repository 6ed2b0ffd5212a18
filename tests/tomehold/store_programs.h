// What the tests of the store's programs share: thcheck run as a user runs it, with its exit
// status and what it printed, and books added through the store as tomehold adds them.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/support/run_command.h"
#include "tests/tomehold/crash_books.h"
#include "tomehold/store/bookstore.h"

namespace store_programs {

struct result {
    int status;
    std::string out;
    bool operator==(const result&) const = default;
};

inline std::ostream& operator<<(std::ostream& o, const result& r) {
    return o << "status " << r.status << ", \"" << r.out << "\"";
}

// thcheck with these arguments in the current directory; its standard output and error.
inline result thcheck(const std::string& args = "") {
    result r;
    r.out =
        test_support::command_output(std::string(THCHECK_PATH) + " " + args + " 2>&1", &r.status);
    return r;
}

// Books from to to - 1 of a run, added to the open store s.
inline void addbooks(bookstore& s, int run, int from, int to) {
    for (int n = from; n < to; ++n) {
        bookrecord r = crash_test::recordof(crash_test::nthbook(run, n));
        ASSERT_EQ(s.add(r).stored, 1) << "book " << n << " of run " << run;
    }
}

// Books 0 to n - 1 of a run, added to the store in the current directory.
inline void addbooks(int run, int n) {
    bookstore s;
    ASSERT_TRUE(s.open().ok);
    addbooks(s, run, 0, n);
}

}  // namespace store_programs
