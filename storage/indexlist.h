// The list of an index file walked and checked in one place, for every reader that must know
// whether it holds together as a consistent index (C1 to C4 of storage/indexfile.h): the
// ordered view's load, which gives up at the first fault, and the store's check, which
// reports each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "storage/datafile.h"

namespace storage {

// The links of an index's entries and the bucket of each key, in file order.
struct entrylinks {
    std::vector<int32_t> next, prev;
    std::vector<unsigned char> bucket;

    int32_t size() const { return static_cast<int32_t>(next.size()); }
};

// Appends count entries from their bytes in the file (keys of keylen bytes).
void addlinks(const unsigned char* entries, size_t count, size_t keylen, entrylinks* out);

// The links of entries 0 to n - 1 of an index file, read a mebibyte at a time; false when
// a read fails.
bool readlinks(const datafile& file, size_t keylen, int32_t n, entrylinks* out);

// A set of entry numbers, one bit each.
class entryset {
  public:
    entryset() = default;
    // An empty set of entries 0 to n - 1.
    explicit entryset(size_t n) : bits_((n + 63) / 64) {}
    // Whether entry e is in the set.
    bool has(int32_t e) const { return ((bits_[size_t(e) / 64] >> (size_t(e) % 64)) & 1) != 0; }
    // Puts entry e in the set.
    void add(int32_t e) { bits_[size_t(e) / 64] |= uint64_t(1) << (size_t(e) % 64); }

  private:
    std::vector<uint64_t> bits_;
};

// The entries the next links lead to from the list's first entry, in list order, and how
// the walk ended.
struct listwalk {
    enum class ending {
        last,     // at an entry without a next link
        outside,  // at a link to no entry of the file
        loop,     // at a link back into the list
    };
    std::vector<int32_t> order;
    entryset listed;  // the entries of order
    ending how = ending::last;
    int32_t link = -1;  // the link that ended it, unless last
};

// The walk from start (the first bucket's head) along the entries' next links (next). On
// a large list the walk is a chain of memory reads each waiting for the one before, so it is
// walked as many chains at once, joined in list order; a list that does not hold together
// is walked again one entry at a time to find where it breaks.
listwalk walklist(const std::vector<int32_t>& next, int32_t start);

// One thing that keeps a list from being a consistent index's.
struct listfault {
    enum class kind {
        outside,    // the link after entry `at` (-1: the first bucket's head) leads outside
        loop,       // the next link of entry `at` leads back into the list
        prev,       // entry at's prev link is `stored`, the entry before it `walked`
        order,      // entry at's key is below that of `walked`, the entry before it
        directory,  // bucket b names stored..storedtail, the list walked..walkedtail
        keycount,   // the header counts `stored` keys, the list holds `walked`
        unlinked,   // entry at is off the list but has links
    };
    kind what;
    int32_t at = -1;
    int64_t stored = 0, walked = 0;
    int bucket = -1;
    int64_t storedtail = 0, walkedtail = 0;
};

// What the list check needs of one index: its entries' links, its header's directory and key
// count, and, when the key order is to be checked, the key of entry e.
struct listsource {
    const entrylinks& links;
    const int32_t* heads;  // 256 each
    const int32_t* tails;
    int32_t keycount;
    std::function<const char*(int32_t)> key;  // empty: the order is not checked
    size_t keylen;
};

// Checks the walked list against C1 to C4, giving each fault to `fault` (which returns
// whether to go on) in the order a walk meets them: for each listed entry its prev link, its
// key's order and then visit(e); the end of the walk; then the directory (when the walk
// reached the list's end), the key count and the entries off the list. True when no fault
// was found.
bool checklist(const listsource& index, const listwalk& walk,
               const std::function<bool(const listfault&)>& fault,
               const std::function<void(int32_t)>& visit = {});

}  // namespace storage
