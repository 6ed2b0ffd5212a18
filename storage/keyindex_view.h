// entryview: the entries of one key index held in memory, for searches and insertions whose
// cost grows with the logarithm of the number of keys.
//
// It mirrors the bytes of every entry in the file (kept in step by each entry write) and
// keeps the linked entries in an ordered set, in list order: by key (strncmp over the key
// length) and, among equal keys, newest (highest entry number) first, which is where an
// insertion puts a key in front of the equal ones.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "storage/idxnode.h"

namespace storage {

class entryview {
  public:
    explicit entryview(int keylen);
    entryview(const entryview&) = delete;
    entryview& operator=(const entryview&) = delete;

    // Empty view of an empty index.
    void clear();

    // Takes the entry bytes of a file (everything after the header) and the header's counts
    // and directory; true when they form a consistent index: the file holds exactly slots
    // entries, the list from the first bucket's head runs in list order with matching prev
    // links, holds keycount entries, agrees with every head and tail, and every entry off
    // the list has no links. Otherwise the view is unusable and false is returned.
    bool load(std::vector<unsigned char> entries, int32_t slots, int32_t keycount,
              const int32_t heads[256], const int32_t tails[256]);

    int32_t size() const { return static_cast<int32_t>(raw_.size() / esize_); }
    // Entry n as the file holds it; false when there is no entry n.
    bool get(int32_t n, idxnode* node) const;
    // Records an entry write; n is at most size().
    void put(const idxnode& node);

    void link(int32_t n) { linked_[static_cast<size_t>(n)] = 1, order_.insert(n); }
    void unlink(int32_t n) { linked_[static_cast<size_t>(n)] = 0, order_.erase(n); }
    bool linked(int32_t n) const {
        return n >= 0 && n < size() && linked_[static_cast<size_t>(n)] != 0;
    }

    // First linked entry, in list order, whose key is not below text over len bytes; -1
    // when there is none.
    int32_t lowerbound(const char* text, size_t len) const;
    // Last linked entry; -1 when there is none.
    int32_t last() const { return order_.empty() ? -1 : *order_.rbegin(); }
    // Whether linked entry a comes before linked entry b in the list.
    bool before(int32_t a, int32_t b) const { return order_.key_comp()(a, b); }
    // keycmp of entry n's key against text over len bytes.
    int compare(int32_t n, const char* text, size_t len) const {
        return keycmp(key(n), keylen_, text, len);
    }

  private:
    struct probe {
        const char* text;
        size_t len;
    };
    struct listorder {
        using is_transparent = void;
        const entryview* v;
        bool operator()(int32_t a, int32_t b) const {
            int c = keycmp(v->key(a), v->keylen_, v->key(b), v->keylen_);
            return c < 0 || (c == 0 && a > b);
        }
        bool operator()(int32_t a, const probe& p) const {
            return v->compare(a, p.text, p.len) < 0;
        }
        bool operator()(const probe& p, int32_t a) const {
            return v->compare(a, p.text, p.len) > 0;
        }
    };

    const char* key(int32_t n) const {
        return reinterpret_cast<const char*>(raw_.data()) + static_cast<size_t>(n) * esize_ + 12;
    }

    size_t keylen_;
    size_t esize_;
    std::vector<unsigned char> raw_;
    std::vector<unsigned char> linked_;
    std::set<int32_t, listorder> order_;
};

}  // namespace storage
