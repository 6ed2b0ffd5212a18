// The places of an index's entries in key order: entryview's order statistics, and
// keyindex's questions of places, answered from the view or, without one, by a walk.
#include <algorithm>

#include "storage/keyindex.h"
#include "storage/keyindex_view.h"

namespace storage {

void entryview::settle() {
    std::vector<int32_t> whole;
    whole.reserve(base_.size() - std::min(base_.size(), ngone_) + added_.size());
    auto b = added_.begin();
    for (int32_t e : base_) {
        if (gone(e)) continue;
        for (; b != added_.end() && before(*b, e); ++b) whole.push_back(*b);
        whole.push_back(e);
    }
    for (; b != added_.end(); ++b) whole.push_back(*b);
    base_ = std::move(whole);
    added_.clear();
    std::vector<uint64_t>().swap(gone_);
    ngone_ = 0;
    hinted_ = false;
    lastvalid_ = false;
}

void entryview::rank() {
    if (ranked_) return;
    if (ngone_ + added_.size() > kSettleAfter) settle();
    gonepos_.clear();
    if (ngone_ > 0) {
        for (size_t i = 0; i < base_.size(); ++i)
            if (gone(base_[i])) gonepos_.push_back(i);
    }
    addedlist_.assign(added_.begin(), added_.end());
    addedplace_.resize(addedlist_.size());
    for (size_t j = 0; j < addedlist_.size(); ++j) {
        const int32_t e = addedlist_[j];
        const size_t at = static_cast<size_t>(
            std::lower_bound(base_.begin(), base_.end(), e, listorder{this}) - base_.begin());
        addedplace_[j] = static_cast<int32_t>(at - gonebefore(at) + j);
    }
    ranked_ = true;
}

size_t entryview::gonebefore(size_t i) const {
    return static_cast<size_t>(std::lower_bound(gonepos_.begin(), gonepos_.end(), i) -
                               gonepos_.begin());
}

// The entries of the tree before position i of base_ (all of them before its end).
int32_t entryview::baseplace(size_t i) const {
    size_t added = addedlist_.size();
    if (i < base_.size()) {
        added = static_cast<size_t>(
            std::lower_bound(addedlist_.begin(), addedlist_.end(), base_[i], listorder{this}) -
            addedlist_.begin());
    }
    return static_cast<int32_t>(i - gonebefore(i) + added);
}

int32_t entryview::linkedcount() {
    rank();
    return static_cast<int32_t>(base_.size() - gonepos_.size() + addedlist_.size());
}

int32_t entryview::placebelow(const char* text, size_t len) {
    rank();
    const probe p{text, len};
    const size_t i = static_cast<size_t>(std::lower_bound(base_.begin(), base_.end(), p,
                                                          [this](int32_t e, const probe& q) {
                                                              return compare(e, q.text, q.len) < 0;
                                                          }) -
                                         base_.begin());
    const size_t added =
        static_cast<size_t>(std::lower_bound(addedlist_.begin(), addedlist_.end(), p,
                                             [this](int32_t e, const probe& q) {
                                                 return compare(e, q.text, q.len) < 0;
                                             }) -
                            addedlist_.begin());
    return static_cast<int32_t>(i - gonebefore(i) + added);
}

int32_t entryview::entryat(int32_t k) {
    if (k < 0 || k >= linkedcount()) return -1;
    // One of the tree's entries is at place k, or j of them come before it.
    const auto at = std::lower_bound(addedplace_.begin(), addedplace_.end(), k);
    const size_t j = static_cast<size_t>(at - addedplace_.begin());
    if (at != addedplace_.end() && *at == k) return addedlist_[j];
    // The (k - j)th entry of base_ that is not gone: each gone one at or before it moves it on.
    size_t p = static_cast<size_t>(k) - j;
    for (size_t g : gonepos_) {
        if (g > p) break;
        ++p;
    }
    return p < base_.size() ? base_[p] : -1;
}

int32_t entryview::placeof(int32_t n) {
    rank();
    if (n < 0) return -1;
    const auto a = std::lower_bound(addedlist_.begin(), addedlist_.end(), n, listorder{this});
    if (a != addedlist_.end() && *a == n)
        return addedplace_[static_cast<size_t>(a - addedlist_.begin())];
    const auto b = std::lower_bound(base_.begin(), base_.end(), n, listorder{this});
    if (b == base_.end() || *b != n || gone(n)) return -1;
    return baseplace(static_cast<size_t>(b - base_.begin()));
}

}  // namespace storage

int32_t keyindex::placebelow(const char* text, size_t len) {
    lastop_ = kOpEntries;
    status_ = kStatusOk;
    if (viewed_) return view_.placebelow(text, len);
    int32_t place = 0;
    for (const idxnode& node : entries()) {
        if (storage::keycmp(node.key, keylen_, text, len) >= 0) break;
        ++place;
    }
    return place;
}

idxnode keyindex::entryat(int32_t k) {
    lastop_ = kOpEntries;
    idxnode node;
    if (viewed_) {
        const int32_t n = view_.entryat(k);
        if (n < 0) {
            status_ = kStatusNotFound;
            return node;
        }
        return readnode(n);
    }
    int32_t place = 0;
    if (k >= 0) {
        for (const idxnode& e : entries()) {
            if (place++ == k) {
                status_ = kStatusOk;
                return e;
            }
        }
        if (status_ != kStatusOk) return node;
    }
    status_ = kStatusNotFound;
    return node;
}

int32_t keyindex::placeof(const idxnode& node) {
    lastop_ = kOpEntries;
    status_ = kStatusOk;
    if (!linked(node)) return -1;
    if (viewed_) return view_.placeof(node.self);
    int32_t place = 0;
    for (const idxnode& e : entries()) {
        if (e.self == node.self) return place;
        ++place;
    }
    return -1;
}
