// The key order of an index, kept in a file beside it, so that an open need not read the
// whole index to know its order (keyindex_view.h): a search then reads a few entry numbers
// here and a few keys there, however many books the store holds.
//
// Why it stays true. An index's entries are only appended, never moved, and an entry's key
// and record number never change (storage/indexfile.h): the list order of the entries of the
// first S slots is the same for as long as the file is the one it was made for, whatever is
// added or removed later. So an order file lists, for the S slots it covers, the entries
// that were linked when it was made, in list order; an open takes them from here (checking
// each entry it uses is still linked, one read of its links) and sorts only the entries
// added since, the slots from S on, in memory.
//
// It is derived, never the store's own: the index format has no room for it, other dBASE
// programs never see it, and it is trusted only for the index file it was made for (the same
// device and inode, no fewer slots than it covers, and the keys and record numbers of four of
// its entries as it recorded them), only where the index itself is trusted (the store's seal
// holds, a check of the whole store is recorded as still true, or the store's writer holds
// it), and only as far as its bytes are whole: its header and each block of 1024 entry
// numbers carry a digest, each block checked when a search first reads it. One that does not
// hold is not used: the index is read whole instead, and the order written again.
//
// File format (numbers little-endian):
//      0     8  "KEYORD01"
//      8     4  covers: the index's slots the order is of (S)
//     12     4  count: the entries listed (N <= S)
//     16     2  key length of the index
//     18     2  0
//     20     4  0
//     24     8  the index's device
//     32     8  the index's inode
//     40     8  digest of the record numbers and keys of the listed entries 0, N / 2 and
//               N - 1, and of slot S - 1 (none of which ever changes)
//     48  8 x B the digests of the B = ceil(N / 1024) blocks of entry numbers
//     ..     8  digest of every byte before it
//     ..  4 x N the entry numbers, in list order
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "storage/datafile.h"

namespace storage {

// An order file open for reading (see above).
class orderfile {
  public:
    // No file open.
    orderfile() = default;
    //@{
    // Not copied: an order file open belongs to one index object.
    orderfile(const orderfile&) = delete;
    orderfile& operator=(const orderfile&) = delete;
    //@}

    // Opens the order file at path for the index of keys of keylen bytes; true when its
    // header is whole (the digest holds, the numbers fit the file's length).
    bool open(const char* path, size_t keylen);
    // Whether it was made for this index file, open as index: the same file, no fewer slots
    // than it covers, and its sampled entries as it recorded them.
    bool madefor(const datafile& index, int32_t slots) const;

    // The index's slots the order is of (S).
    int32_t covers() const { return covers_; }
    // The entries it lists: those of the slots it covers linked when it was made.
    int32_t count() const { return count_; }
    // The i-th entry number in list order (0 <= i < count); -1 when its block's bytes are
    // not whole (then damaged() is true) or it names no slot it covers.
    int32_t at(int32_t i) const;
    // Whether a block read so far was not whole.
    bool damaged() const { return damaged_; }
    // Reads and checks every block (for a writer, which must not meet a damaged block in the
    // middle of an update); false when one is not whole.
    bool wholeorder() const;

  private:
    datafile file_;
    size_t keylen_ = 0;
    int32_t covers_ = 0, count_ = 0;
    int64_t entries_ = 0;  // the file offset of the entry numbers
    uint64_t dev_ = 0, ino_ = 0, sample_ = 0;
    std::vector<uint64_t> blockdigest_;
    mutable std::vector<unsigned char> checked_;  // per block: 0 not yet, 1 whole, 2 not
    mutable bool damaged_ = false;
};

// The digest of the entries an order file samples: those listed at 0, count / 2 and
// count - 1 (order[i] gives the i-th), and slot covers - 1, their record numbers and keys as
// the index file holds them; 0 when one cannot be read.
uint64_t ordersample(const datafile& index, size_t keylen, int32_t covers, int32_t count,
                     const int32_t* order);

// Writes the order file at path for index (keys of keylen bytes): the entries of order, in
// list order, covering its first `covers` slots; whole under a temporary name, synced and put
// in place. False, with errno in err, when it could not be written (nothing is then left).
bool writeorder(const char* path, const datafile& index, size_t keylen, int32_t covers,
                const std::vector<int32_t>& order, int* err);

}  // namespace storage
