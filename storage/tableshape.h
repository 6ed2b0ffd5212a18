// What a table file of a store holds, as its check and its repair see it: the records a
// dBASE reader reads, the bytes behind them, and which records are live (with the keys the
// indexes must hold for them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "storage/checkfindings.h"
#include "storage/datafile.h"
#include "storage/storedesc.h"
#include "storage/tablefile.h"

namespace storage::check {

// What a table file holds, as far as its header and length tell. Its records are the
// counted ones the file holds whole and, behind them, those up to the last whose flag is
// ' ' or '*' (an interrupted append, another program's): a dBASE reader reads them all. The
// bytes after them, the tail, are the end marker alone in a sound table; anything else
// there (a partial record, zero bytes a file system or a copy left) is no record.
struct tableshape {
    bool usable = false;  // a dBASE III header whose descriptors make its lengths
    dbf::layout layout;
    int64_t size = 0;
    int64_t whole = 0;       // whole records the file holds after the header
    int64_t records = 0;     // the table's records, as above
    int64_t tailat = 0;      // where the tail begins
    int64_t tail = 0;        // its length
    bool endmarker = false;  // the tail is the one byte 1Ah
    bool zerotail = false;   // the tail is blank: zero bytes, or 1Ah and zero bytes
    int64_t torn = 0;        // records an append left torn at the end (T5), now of the tail
};

// Whether c is a record's flag byte, ' ' or '*'.
bool isflag(unsigned char c);

// The shape of the table in file (at path, for the findings' names), with a finding for each
// thing that keeps it from being a sound table: not usable (a header that is not a dBASE III
// table's, or whose descriptors do not make its lengths, or a failed read), an interrupted
// write, the tail, the count.
tableshape examine(const datafile& file, findings* out, const std::string& path);

// The live records of a table, one bit each; and, when asked for, a digest of each live
// record's key in each index (keydigest), so that the index entries are compared
// with the records in one pass over each file, without the records' keys in memory or the
// table read again.
struct liverecords {
    int64_t count = 0;
    std::vector<uint64_t> bits;
    std::vector<std::vector<uint64_t>> keys;  // [index][record]
    bool has(int64_t r) const {
        const size_t i = static_cast<size_t>(r);
        return i / 64 < bits.size() && ((bits[i / 64] >> (i % 64)) & 1) != 0;
    }
    void set(int64_t r) {
        const size_t i = static_cast<size_t>(r);
        if (bits.size() <= i / 64) bits.resize(i / 64 + 1);
        bits[i / 64] |= uint64_t(1) << (i % 64);
    }
};

// Follows a table's records in order and tells which live record among them an append left
// torn (T5): each is judged when the flag byte of the one after it is seen. The last records
// torn are not the table's records (examine gives them to the tail).
class tornwatch {
  public:
    explicit tornwatch(const dbf::layout& t) : t_(t) {}
    // Record recno follows; the number of the record before it when that one is live and
    // torn, else -1.
    int64_t see(int64_t recno, const unsigned char* rec);

  private:
    const dbf::layout& t_;
    int64_t last_ = -1;       // the record seen last
    bool blanklive_ = false;  // it is live, and blank at its end
};

// Whether index d names a field of the table.
bool hasfield(const tableshape& t, const indexdesc& d);

// A 64-bit digest of a key, sixteen bytes at a time in two lanes: two keys that differ have
// the same one about once in 2^64 comparisons.
uint64_t keydigest(const char* key, size_t keylen);

// Reads every record once: the live ones (with the digests of their keys in the indexes of
// `keysof`, when given), and a finding for each flag byte neither ' ' nor '*' and for each
// live record an append left torn (tornwatch), which is not live.
bool scanrecords(const datafile& file, const tableshape& t, const std::string& path,
                 const storedesc* keysof, liverecords* live, findings* found);

}  // namespace storage::check
