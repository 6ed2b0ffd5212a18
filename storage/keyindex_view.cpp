#include "storage/keyindex_view.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "storage/bytes.h"
#include "storage/indexlist.h"

namespace storage {

entryview::entryview(int keylen)
    : keylen_(static_cast<size_t>(keylen)),
      added_(listorder{this}, counted<int32_t>(&treebytes_)) {}

void entryview::clear(const datafile* file) {
    file_ = file;
    hinted_ = false;
    lastvalid_ = false;
    added_.clear();
    std::vector<int32_t>().swap(base_);
    order_ = nullptr;
    header_ = nullptr;
    std::vector<uint64_t>().swap(gone_);
    ranked_ = false;
    ngone_ = 0;
    filescanned_ = false;
    std::vector<size_t>().swap(filegone_);
    fromorder_ = false;
}

// The view is the list as the shared walker finds it (storage/indexlist.h), taken only when
// the list holds together: every number of the header is checked against the file before it
// is used (the bounds of storage/indexfile.h), and the links are read once, in file order,
// in pieces (not through the mapping, so the load does not keep the whole file resident).
bool entryview::load(const datafile* file, int32_t slots, int32_t keycount,
                     const int32_t heads[256], const int32_t tails[256], bool ordered) {
    clear(file);
    // Keys are compared in the mapped file: without a mapping there is no view.
    if (file == nullptr || file->bytes(0, kIndexHeader) == nullptr || keycount < 0 ||
        !slotsfit(slots, file->size(), keylen_) || keycount > slots) {
        return false;
    }
    for (int b = 0; b < 256; ++b) {
        if (!linkfits(heads[b], slots) || !linkfits(tails[b], slots)) return false;
    }
    entrylinks links;
    if (!readlinks(*file, keylen_, slots, &links)) return false;
    listwalk walk = walklist(links.next, listhead(heads));
    listsource index{links, heads, tails, keycount, {}, keylen_};
    if (ordered) index.key = [this](int32_t e) { return key(e); };
    if (!checklist(index, walk, [](const listfault&) { return false; })) return false;
    base_ = std::move(walk.order);
    return true;
}

// The entries of the slots the order does not cover, those linked, go into the tree.
bool entryview::loadorder(const datafile* file, const orderfile* order, const unsigned char* header,
                          int32_t slots) {
    clear(file);
    if (file == nullptr || order == nullptr || file->bytes(0, kIndexHeader) == nullptr ||
        !slotsfit(slots, file->size(), keylen_) || order->covers() > slots) {
        return false;
    }
    order_ = order;
    header_ = header;
    fromorder_ = true;
    const int32_t from = order->covers();
    return eachentry(*file, keylen_, from, slots, [&](int32_t e, const unsigned char* bytes) {
        if (linked(decode(bytes, e, keylen_), header)) added_.insert(e);
    });
}

// An entry of the order file, as the index file holds it now: removed since (by a writer
// beside this reader, or before a writer that did not write the order again) it is off the
// list.
bool entryview::linkedinfile(int32_t n) const {
    const unsigned char* p = file_->bytes(offset(n), kEntryKey + 1);
    if (p == nullptr) return false;
    return get32(p + kEntryNext) != kNoEntry || get32(p + kEntryPrev) != kNoEntry ||
           indexhead(header_, p[kEntryKey]) == n;
}

// From i on, the first entry of the array still linked; the array's end when there is none
// (or an order file's block is not whole: damaged() then says so).
size_t entryview::present(size_t i) const {
    for (; i < basesize(); ++i) {
        const int32_t e = baseat(i);
        if (e < 0) return basesize();
        if (!gone(e)) break;
    }
    return i;
}

std::vector<int32_t> entryview::inorder() const {
    std::vector<int32_t> out;
    out.reserve(basesize() + added_.size());
    auto t = added_.begin();
    for (size_t i = present(0); i < basesize(); i = present(i + 1)) {
        const int32_t a = baseat(i);
        for (; t != added_.end() && before(*t, a); ++t) out.push_back(*t);
        out.push_back(a);
    }
    for (; t != added_.end(); ++t) out.push_back(*t);
    return out;
}

int32_t entryview::lowerbound(const char* text, size_t len) {
    if (lastvalid_ && hinted_ && len == lastlen_ && std::memcmp(text, lastprobe_, len) == 0) {
        return lastfound_;
    }
    int32_t found = search(text, len);
    lastvalid_ = len <= sizeof lastprobe_;
    if (lastvalid_) {
        std::memcpy(lastprobe_, text, len);
        lastlen_ = len;
        lastfound_ = found;
    }
    return found;
}

int32_t entryview::search(const char* text, size_t len) {
    // The first place in the array whose key is not below the text.
    size_t lo = 0, hi = basesize();
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        const int32_t e = baseat(mid);
        if (e < 0) return -1;  // an order file not whole: damaged() says so
        if (compare(e, text, len) < 0) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    size_t i = present(lo);
    int32_t a = i < basesize() ? baseat(i) : -1;
    hint_ = added_.lower_bound(probe{text, len});
    hinted_ = true;
    int32_t b = hint_ == added_.end() ? -1 : *hint_;
    if (a == -1) return b;
    if (b == -1) return a;
    return before(a, b) ? a : b;
}

int32_t entryview::last() const {
    size_t i = basesize();
    for (; i > 0; --i) {
        const int32_t e = baseat(i - 1);
        if (e < 0) return -1;
        if (!gone(e)) break;
    }
    int32_t a = i > 0 ? baseat(i - 1) : -1;
    int32_t b = added_.empty() ? -1 : *added_.rbegin();
    if (a == -1) return b;
    if (b == -1) return a;
    return before(a, b) ? b : a;
}

// A wrong place costs only a search: the tree checks it before it uses it.
void entryview::link(int32_t n) {
    lastvalid_ = false;
    ranked_ = false;
    if (hinted_) {
        added_.insert(hint_, n);
    } else {
        added_.insert(n);
    }
    hinted_ = false;
}

void entryview::unlink(int32_t n) {
    hinted_ = false;
    lastvalid_ = false;
    ranked_ = false;
    if (added_.erase(n) > 0) return;
    size_t i = static_cast<size_t>(n);
    if (gone_.size() <= i / 64) gone_.resize(i / 64 + 1);
    if ((gone_[i / 64] >> (i % 64) & 1) == 0) ++ngone_;
    gone_[i / 64] |= uint64_t(1) << (i % 64);
}

bool entryview::ascends() const {
    const std::vector<int32_t> order = inorder();
    for (size_t i = 1; i < order.size(); ++i) {
        if (!listbefore(key(order[i - 1]), order[i - 1], key(order[i]), order[i], keylen_))
            return false;
    }
    return !damaged();
}

size_t entryview::footprint() const {
    return base_.capacity() * sizeof(int32_t) + gone_.capacity() * sizeof(uint64_t) + treebytes_ +
           (gonepos_.capacity() + filegone_.capacity()) * sizeof(size_t) +
           (addedlist_.capacity() + addedplace_.capacity()) * sizeof(int32_t);
}

}  // namespace storage
