// rowlines: the line of the file whose row took each book an import stored, changed or found
// stored, by the book's record number, for the messages that name an earlier row ("Duplicate
// ISBN 0-201-63361-2 (line 5)", "the same book as line 5").
//
// The books an import stores are appended one after another, mostly from rows one line
// apart, so their lines are kept as runs (a record, a line, a length: record first + i came
// from line line + i); a row that breaks the step (a refusal, a blank or a multi-line row,
// another program's book between) begins a new run. A book already stored that a row changed
// or found stored has its line apart. The memory grows with the rows that break a run or name
// a stored book, not with the books stored: a clean file of a million books is one run.
#pragma once

#include <absl/container/flat_hash_map.h>

#include <cstdint>
#include <vector>

class rowlines {
  public:
    // Record recno was stored from the row at line.
    void stored(int32_t recno, long line);
    // The stored book of record recno was changed, or found stored, by the row at line (the
    // first such row is kept).
    void named(int32_t recno, long line);
    // The line of the row that took record recno, 0 when no row of this import did.
    long lineof(int32_t recno) const;

  private:
    struct run {
        int32_t first;  // the first record of the run
        int32_t count;  // how many records follow it
        long line;      // the line of the first record's row
    };
    std::vector<run> runs_;  // ascending by first: records are appended in order
    absl::flat_hash_map<int32_t, long> named_;
};
