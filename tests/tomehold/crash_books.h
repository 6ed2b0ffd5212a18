// The books the crash tests add: each run's books have ISBNs and titles of their own.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "tomehold/store/bookrecord.h"
#include "tomehold/store/translog.h"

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

// The transactions of the counter the crash tests make, one sequence across runs: the g-th
// transaction of the store (g from 0, the log's record number) is of book g % kTxBooks of run
// 0, its kind and copies as txof(g) says.
constexpr int kTxBooks = 20;
struct txstep {
    txkind kind;
    int32_t copies;  // tenths
};
inline txstep txof(int64_t g) {
    switch (g % 6) {
        case 0:
            return {txkind::sale, 10};
        case 1:
            return {txkind::receipt, 30};
        case 2:
            return {txkind::customerreturn, 10};
        case 3:
            return {txkind::order, 20};
        case 4:
            return {txkind::sale, 20};
        default:
            return {txkind::count, 10 * (100 + int32_t(g % 50))};
    }
}

}  // namespace crash_test
