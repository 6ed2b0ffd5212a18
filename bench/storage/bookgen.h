// Books for the storage benchmarks, and stores of many of them made quickly: the table's
// records appended one after another, then each index built whole from the table, which
// gives the very files adding the books one at a time would have written.
#pragma once

#include <cstdint>
#include <string>

namespace benchbooks {

// A unique valid ISBN-13 for every i < 10^9, in scattered order, padded to 15.
std::string isbn(uint64_t i);
// A unique title for every i, padded to 60.
std::string title(uint64_t i);
// The 337 bytes of book i's record: its ISBN and title, the other fields blank.
std::string record(uint64_t i);

// Makes the store of books 0 to n - 1 (TH.DBF, Th.001, Th.002) in the current directory,
// sealed as a clean close leaves it. False when a file could not be written.
bool makestore(uint64_t n);

}  // namespace benchbooks
