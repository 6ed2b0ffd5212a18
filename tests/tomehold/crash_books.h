// The books the crash tests add: each run's books have ISBNs and titles of their own.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "tomehold/store/bookrecord.h"

namespace crash_test {

// Book n of a run: an ISBN and a title of their own.
inline std::pair<std::string, std::string> nthbook(int run, int n) {
    char isbn[24], title[64];
    std::snprintf(isbn, sizeof isbn, "K%05d%09d", run % 100000, n);
    std::snprintf(title, sizeof title, "Book %d of run %d", n, run);
    return {isbn, title};
}

inline bookrecord recordof(const std::pair<std::string, std::string>& book) {
    bookrecord r;
    std::memcpy(r.bytes + bookfields[kIsbnField].offset, book.first.data(), book.first.size());
    std::memcpy(r.bytes + bookfields[kTitleField].offset, book.second.data(), book.second.size());
    std::memcpy(r.bytes + bookfields[9].offset, "crash test", 10);
    return r;
}

// The same book edited: its title and price changed (the ISBN kept).
inline std::string editedtitle(const std::string& title) {
    return title + ", edited";
}
inline bookrecord editedof(const std::pair<std::string, std::string>& book) {
    bookrecord r = recordof({book.first, editedtitle(book.second)});
    std::memcpy(r.bytes + bookfields[4].offset, "1.50", 4);
    return r;
}

inline std::string padded(std::string s, size_t n) {
    s.resize(n, ' ');
    return s;
}

}  // namespace crash_test
