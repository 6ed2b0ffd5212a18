// The programs that write the book store, by the number its lock names them with
// (storage/storelock.h), and the line that says a store is held by one of them.
#pragma once

#include <string>

#include "storage/storelock.h"

inline constexpr int kTomeholdProgram = 0;
inline constexpr int kThcheckProgram = 1;
inline constexpr int kThbooksProgram = 2;

// The program's name for its number: "tomehold", "thcheck", "thbooks"; "program" when not
// known.
const char* programname(int program);

// "tomehold (process 1234)", or "program" when the lock did not tell which.
std::string holdername(const storage::lockholder& h);

// "tomehold: the books in this folder are open in another thcheck (process 1234)", for
// `self`, the program refused; the process is left out when the lock did not tell it.
std::string heldtext(const char* self, const storage::lockholder& other);

// How long a change of the store waits for the reads under way, and a read for the change
// under way: far longer than an add or a read takes, so only a program stopped in the middle
// of one is waited for in vain.
inline constexpr int kLockWaitMs = 10000;
// How long a program waiting on its user waits for another's change before it looks again
// later (bookstore::refresh).
inline constexpr int kRefreshWaitMs = 20;
