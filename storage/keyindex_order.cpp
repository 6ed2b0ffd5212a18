// The places of an index's entries in key order: entryview's order statistics, and
// keyindex's questions of places, answered from the view or, without one, by a walk.
#include <algorithm>
#include <iterator>

#include "storage/bytes.h"
#include "storage/keyindex.h"
#include "storage/keyindex_view.h"

namespace storage {

size_t entryview::arraylower(int32_t n) const {
    size_t lo = 0, hi = basesize();
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        const int32_t e = baseat(mid);
        if (e < 0) return basesize();  // an order file not whole: damaged() says so
        if (before(e, n)) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo;
}

size_t entryview::arraylower(const probe& p) const {
    size_t lo = 0, hi = basesize();
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        const int32_t e = baseat(mid);
        if (e < 0) return basesize();
        if (compare(e, p.text, p.len) < 0) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo;
}

// The entries the session unlinked are the marks of gone_. An order file may list entries
// that were unlinked in the file before the load (by a writer that did not write the order
// again): the index's key count tells whether there are any, and one pass over the slots the
// order covers finds them.
bool entryview::gonepositions() {
    gonepos_.clear();
    for (size_t w = 0; w < gone_.size(); ++w) {
        for (uint64_t bits = gone_[w]; bits != 0; bits &= bits - 1) {
            const int32_t e = static_cast<int32_t>(w * 64 + size_t(__builtin_ctzll(bits)));
            const size_t at = arraylower(e);
            if (at < basesize() && baseat(at) == e) gonepos_.push_back(at);
        }
    }
    if (order_ == nullptr) {
        std::sort(gonepos_.begin(), gonepos_.end());
        return true;
    }
    const int64_t keys = get32(header_ + kIndexKeys);
    auto adds = [&] {
        return int64_t(basesize()) - int64_t(gonepos_.size()) + int64_t(added_.size()) == keys;
    };
    std::sort(gonepos_.begin(), gonepos_.end());
    if (!filescanned_ && !adds() && !damaged()) {
        filescanned_ = true;
        eachentry(*file_, keylen_, 0, order_->covers(), [&](int32_t e, const unsigned char* b) {
            if (linked(decode(b, e, keylen_), header_)) return;
            const size_t at = arraylower(e);
            if (at < basesize() && baseat(at) == e) filegone_.push_back(at);
        });
        std::sort(filegone_.begin(), filegone_.end());
    }
    std::vector<size_t> all;
    std::set_union(gonepos_.begin(), gonepos_.end(), filegone_.begin(), filegone_.end(),
                   std::back_inserter(all));
    gonepos_ = std::move(all);
    return !damaged() && adds();
}

bool entryview::orderlistsunlinked() const {
    if (!fromorder_) return false;
    if (order_ == nullptr) return true;  // made whole in memory after many changes
    return int64_t(basesize()) + int64_t(added_.size()) != int64_t(get32(header_ + kIndexKeys));
}

void entryview::settle() {
    std::vector<int32_t> whole;
    whole.reserve(basesize() - std::min(basesize(), gonepos_.size()) + added_.size());
    auto b = added_.begin();
    auto g = gonepos_.begin();
    for (size_t i = 0; i < basesize(); ++i) {
        if (g != gonepos_.end() && *g == i) {
            ++g;
            continue;
        }
        const int32_t e = baseat(i);
        for (; b != added_.end() && before(*b, e); ++b) whole.push_back(*b);
        whole.push_back(e);
    }
    for (; b != added_.end(); ++b) whole.push_back(*b);
    base_ = std::move(whole);
    order_ = nullptr;
    header_ = nullptr;
    added_.clear();
    std::vector<uint64_t>().swap(gone_);
    std::vector<size_t>().swap(gonepos_);
    std::vector<size_t>().swap(filegone_);
    ngone_ = 0;
    hinted_ = false;
    lastvalid_ = false;
}

bool entryview::rank() {
    if (ranked_) return true;
    if (!gonepositions()) return false;
    if (gonepos_.size() + added_.size() > kSettleAfter) settle();
    addedlist_.assign(added_.begin(), added_.end());
    addedplace_.resize(addedlist_.size());
    for (size_t j = 0; j < addedlist_.size(); ++j) {
        const size_t at = arraylower(addedlist_[j]);
        addedplace_[j] = static_cast<int32_t>(at - gonebefore(at) + j);
    }
    ranked_ = !damaged();
    return ranked_;
}

size_t entryview::gonebefore(size_t i) const {
    return static_cast<size_t>(std::lower_bound(gonepos_.begin(), gonepos_.end(), i) -
                               gonepos_.begin());
}

int32_t entryview::baseplace(size_t i) const {
    size_t added = addedlist_.size();
    if (i < basesize()) {
        const int32_t e = baseat(i);
        added = static_cast<size_t>(
            std::lower_bound(addedlist_.begin(), addedlist_.end(), e, listorder{this}) -
            addedlist_.begin());
    }
    return static_cast<int32_t>(i - gonebefore(i) + added);
}

int32_t entryview::linkedcount() {
    if (!rank()) return -1;
    return static_cast<int32_t>(basesize() - gonepos_.size() + addedlist_.size());
}

int32_t entryview::placebelow(const char* text, size_t len) {
    if (!rank()) return 0;
    const probe p{text, len};
    const size_t i = arraylower(p);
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
    // The (k - j)th entry of the array that is not gone: each gone one at or before it moves
    // it on.
    size_t p = static_cast<size_t>(k) - j;
    for (size_t g : gonepos_) {
        if (g > p) break;
        ++p;
    }
    return p < basesize() ? baseat(p) : -1;
}

int32_t entryview::placeof(int32_t n) {
    if (n < 0 || !rank()) return -1;
    const auto a = std::lower_bound(addedlist_.begin(), addedlist_.end(), n, listorder{this});
    if (a != addedlist_.end() && *a == n)
        return addedplace_[static_cast<size_t>(a - addedlist_.begin())];
    const size_t i = arraylower(n);
    if (i >= basesize() || baseat(i) != n ||
        std::binary_search(gonepos_.begin(), gonepos_.end(), i))
        return -1;
    return baseplace(i);
}

}  // namespace storage

// The places from the view; an order file found not whole on the way, or whose entries do
// not add up to the keys, is given up and the index read whole, as a search does.
bool keyindex::placesviewed() {
    for (int tries = 0; tries < 2 && viewed_; ++tries) {
        if (view_.linkedcount() >= 0) return true;
        loadview();
    }
    return false;
}

int32_t keyindex::placebelow(const char* text, size_t len) {
    lastop_ = kOpEntries;
    status_ = kStatusOk;
    if (placesviewed()) return view_.placebelow(text, len);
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
    if (placesviewed()) {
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
    if (placesviewed()) return view_.placeof(node.self);
    int32_t place = 0;
    for (const idxnode& e : entries()) {
        if (e.self == node.self) return place;
        ++place;
    }
    return -1;
}
