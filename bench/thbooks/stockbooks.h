// Stocked books for measuring the programs as a shop uses them: every field filled as a
// shop fills it (a 13-digit ISBN with its check digit, a title, an author, a publisher, a
// price, the three counts, a supplier and a comment), each book different from every other
// in its ISBN and its title, in scattered order, the same books for the same numbers on
// every run.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace stockbooks {

// The most books the generator tells apart.
constexpr uint64_t kMaxBooks = 5000000;

// The ten fields of book i, as a shop types them (no padding).
struct book {
    std::string isbn, title, author, publisher, price, onhand, onorder, reorder, source, comment;
};
book make(uint64_t i);

// Book i's ISBN and title alone (as make gives them).
std::string isbn(uint64_t i);
std::string title(uint64_t i);

// Writes books 0 to n - 1 as thbooks import reads them (the header row, then one row a
// book, CSV with CR LF); false when a write failed.
bool writecsv(uint64_t n, std::FILE* out);

}  // namespace stockbooks
