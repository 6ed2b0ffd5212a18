// entryview: the linked entries of one key index in list order, for searches and insertions
// whose cost grows with the logarithm of the number of keys.
//
// It holds only entry numbers, 32 bits each; a comparison reads the two keys from the index
// file, mapped into memory, so the view costs about four bytes per key whatever the key
// length. The order is the list's (listbefore, storage/indexfile.h).
//
// The entries linked when the file was opened are one sorted array: the list as the walk
// from the first bucket's head meets it, taken when the same pass finds the file a
// consistent index (storage/indexlist.h). Entries linked later go into an ordered B-tree
// (Abseil's btree_set); entries of the array that are removed later are marked gone. A
// search looks in both and takes the first in list order.
//
// Or the array is an order file's (storage/indexorder.h), read where a search needs it, so
// that an open reads neither the whole index nor the whole order: its entries still linked
// (each checked in the file when a search stops at it) stand for the array, and the entries
// of the slots it does not cover go into the tree.
#pragma once

#include <absl/container/btree_set.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "storage/datafile.h"
#include "storage/indexfile.h"
#include "storage/indexorder.h"

namespace storage {

// The ordered view of one index's linked entries (see above).
class entryview {
  public:
    // An empty view of an index with keys of keylen bytes.
    explicit entryview(int keylen);
    //@{
    // Not copied: a view belongs to one index object.
    entryview(const entryview&) = delete;
    entryview& operator=(const entryview&) = delete;
    //@}

    // Empty view of an empty index in file.
    void clear(const datafile* file);

    // Builds the view from the index file and its header's counts and directory; true when
    // they form a consistent index: the file holds exactly slots entries, the list from the
    // first bucket's head visits keycount entries once each with matching prev links, agrees
    // with every head and tail, every entry off the list has no links, and (when ordered is
    // asked for) its keys ascend. Otherwise the view is empty and false is returned.
    bool load(const datafile* file, int32_t slots, int32_t keycount, const int32_t heads[256],
              const int32_t tails[256], bool ordered);

    // Builds the view from an order file made for the index file (orderfile::madefor), whose
    // header is header (kept by the caller while the view lives) and which holds slots
    // entries: the order's entries, and the linked entries of the slots from the order's
    // cover on, read and put in their places. False when an entry could not be read.
    bool loadorder(const datafile* file, const orderfile* order, const unsigned char* header,
                   int32_t slots);
    // Whether the order file the view reads turned out not to be whole: the view's answers
    // are then not to be used, and the view is to be built again from the index.
    bool damaged() const { return order_ != nullptr && order_->damaged(); }
    // The linked entries in list order.
    std::vector<int32_t> inorder() const;
    // Whether the keys of the linked entries ascend in list order (a view loaded from a
    // sealed file did not compare them).
    bool ascends() const;

    // Puts a newly linked entry in its place; after a lowerbound for its key, the place
    // found there is tried first.
    void link(int32_t n);
    // Takes the entry n that was unlinked from the list out of its place.
    void unlink(int32_t n);

    // First linked entry, in list order, whose key is not below text over len bytes; -1
    // when there is none.
    int32_t lowerbound(const char* text, size_t len);
    // Last linked entry; -1 when there is none.
    int32_t last() const;
    // Whether linked entry a comes before linked entry b in the list.
    bool before(int32_t a, int32_t b) const { return listorder{this}(a, b); }
    // keycmp of entry n's key against text over len bytes.
    int compare(int32_t n, const char* text, size_t len) const {
        return keycmp(key(n), keylen_, text, len);
    }

    // Bytes the view holds in memory, for the measure of its cost per key.
    size_t footprint() const;

    // The number of linked entries whose key is below text over len bytes: the place of the
    // first entry not below it (the count of linked entries when there is none).
    int32_t placebelow(const char* text, size_t len);
    // The linked entry at place k (0 the first) in list order; -1 when there is none.
    int32_t entryat(int32_t k);
    // The place of linked entry n in list order; -1 when n is not linked.
    int32_t placeof(int32_t n);
    // The number of linked entries; -1 when an order file's block is not whole or its entries
    // do not add up to the index's keys (the index is then to be read whole).
    int32_t linkedcount();
    // Whether the view was loaded from an order file that lists entries the index no longer
    // links (unlinked since the order was written, in this session or before): writing the
    // order again spares the next open the pass over the slots that finds them.
    bool orderlistsunlinked() const;
    // The changes since the load (entries linked, entries of the array unlinked) past which
    // a question of places first makes the array whole again (in memory).
    static constexpr size_t kSettleAfter = 4096;

  private:
    struct probe {
        const char* text;
        size_t len;
    };
    struct listorder {
        using is_transparent = void;
        const entryview* v;
        bool operator()(int32_t a, int32_t b) const {
            return listbefore(v->key(a), a, v->key(b), b, v->keylen_);
        }
        bool operator()(int32_t a, const probe& p) const {
            return v->compare(a, p.text, p.len) < 0;
        }
        bool operator()(const probe& p, int32_t a) const {
            return v->compare(a, p.text, p.len) > 0;
        }
    };

    int64_t offset(int32_t n) const { return entryoffset(n, keylen_); }
    const char* key(int32_t n) const {
        return reinterpret_cast<const char*>(file_->bytes(offset(n) + kEntryKey, keylen_));
    }

    size_t keylen_;
    const datafile* file_ = nullptr;
    // Counts the bytes the tree has taken from the heap.
    template <typename T>
    struct counted {
        using value_type = T;
        size_t* total;
        explicit counted(size_t* t) : total(t) {}
        template <typename U>
        counted(const counted<U>& o) : total(o.total) {}
        T* allocate(size_t n) {
            *total += n * sizeof(T);
            return std::allocator<T>().allocate(n);
        }
        void deallocate(T* p, size_t n) {
            *total -= n * sizeof(T);
            std::allocator<T>().deallocate(p, n);
        }
        template <typename U>
        bool operator==(const counted<U>& o) const {
            return total == o.total;
        }
    };

    int32_t search(const char* text, size_t len);
    bool gone(int32_t n) const {
        size_t i = static_cast<size_t>(n);
        if (i / 64 < gone_.size() && ((gone_[i / 64] >> (i % 64)) & 1) != 0) return true;
        return order_ != nullptr && !linkedinfile(n);
    }
    bool linkedinfile(int32_t n) const;
    // The array: its length and its i-th entry (-1 when an order file's block is not whole).
    size_t basesize() const { return order_ != nullptr ? size_t(order_->count()) : base_.size(); }
    int32_t baseat(size_t i) const {
        return order_ != nullptr ? order_->at(static_cast<int32_t>(i)) : base_[i];
    }
    // Position in base_ of the first entry not gone, from i on.
    size_t present(size_t i) const;
    // The places (below) made current: the positions of the array's gone entries, the array
    // made whole first after many changes, the tree's places; false when an order file's
    // block is not whole (damaged) or its entries do not add up to the index's keys.
    bool rank();
    // The positions in the array of the entries unlinked since the load (gone_), and, of an
    // order file, of those the file had unlinked before (found once, by a pass over its slots,
    // when the counts say there are any): into gonepos_.
    bool gonepositions();
    // The array made the whole list again (in memory, no longer an order file's), the tree
    // and the gone marks emptied.
    void settle();
    // The first position of the array not before entry n, or whose key is not below p.
    size_t arraylower(int32_t n) const;
    size_t arraylower(const probe& p) const;
    // The gone entries of the array before position i.
    size_t gonebefore(size_t i) const;
    // The place of the array's entry at position i.
    int32_t baseplace(size_t i) const;

    // The entries linked at load, in list order; those removed since are marked gone. Or
    // the order file's, and the index header that tells whether one is linked.
    std::vector<int32_t> base_;
    const orderfile* order_ = nullptr;
    const unsigned char* header_ = nullptr;
    std::vector<uint64_t> gone_;
    // The entries linked since the load.
    size_t treebytes_ = 0;
    using tree = absl::btree_set<int32_t, listorder, counted<int32_t>>;
    tree added_;
    // Where the last lowerbound ended in added_, while the tree has not changed since.
    tree::iterator hint_;
    bool hinted_ = false;
    // The last lowerbound: a search for an insertion's key right after the duplicate check
    // for it finds its answer here, while nothing has been linked or unlinked since.
    char lastprobe_[256] = {};
    size_t lastlen_ = 0;
    int32_t lastfound_ = -1;
    bool lastvalid_ = false;
    // The places, valid from one change to the next: the positions in base_ of its gone
    // entries, ascending; the tree's entries in list order, and the place of each.
    bool ranked_ = false;
    size_t ngone_ = 0;  // entries of base_ marked gone
    std::vector<size_t> gonepos_;
    // An order file's entries it had unlinked before the load (their positions), once found.
    bool filescanned_ = false;
    std::vector<size_t> filegone_;
    bool fromorder_ = false;  // loaded from an order file (and still its, unless settled)
    std::vector<int32_t> addedlist_;
    std::vector<int32_t> addedplace_;
};

}  // namespace storage
