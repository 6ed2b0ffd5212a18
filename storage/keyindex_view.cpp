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
    std::vector<uint64_t>().swap(gone_);
}

// The view is the list as the shared walker finds it (storage/indexlist.h), taken only when
// the list holds together: every number of the header is checked against the file before it
// is used (the bounds of storage/indexfile.h), and the links are read once, in file order,
// in pieces (not through the mapping, so the load does not keep the whole file resident).
bool entryview::load(const datafile* file, int32_t slots, int32_t keycount,
                     const int32_t heads[256], const int32_t tails[256], bool ordered) {
    clear(file);
    unreadable_ = false;
    if (file == nullptr || keycount < 0 || !slotsfit(slots, file->size(), keylen_) ||
        keycount > slots) {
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
    if (!checklist(index, walk, [](const listfault&) { return false; }) || unreadable_) {
        return false;
    }
    base_ = std::move(walk.order);
    return true;
}

size_t entryview::present(size_t i) const {
    while (i < base_.size() && gone(base_[i])) ++i;
    return i;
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
    auto at = std::lower_bound(
        base_.begin(), base_.end(), probe{text, len},
        [this](int32_t e, const probe& p) { return compare(e, p.text, p.len) < 0; });
    size_t i = present(static_cast<size_t>(at - base_.begin()));
    int32_t a = i < base_.size() ? base_[i] : -1;
    hint_ = added_.lower_bound(probe{text, len});
    hinted_ = true;
    int32_t b = hint_ == added_.end() ? -1 : *hint_;
    if (a == -1) return b;
    if (b == -1) return a;
    return before(a, b) ? a : b;
}

int32_t entryview::last() const {
    size_t i = base_.size();
    while (i > 0 && gone(base_[i - 1])) --i;
    int32_t a = i > 0 ? base_[i - 1] : -1;
    int32_t b = added_.empty() ? -1 : *added_.rbegin();
    if (a == -1) return b;
    if (b == -1) return a;
    return before(a, b) ? b : a;
}

// A wrong place costs only a search: the tree checks it before it uses it.
void entryview::link(int32_t n) {
    lastvalid_ = false;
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
    if (added_.erase(n) > 0) return;
    size_t i = static_cast<size_t>(n);
    if (gone_.size() <= i / 64) gone_.resize(i / 64 + 1);
    gone_[i / 64] |= uint64_t(1) << (i % 64);
}

size_t entryview::footprint() const {
    return base_.capacity() * sizeof(int32_t) + gone_.capacity() * sizeof(uint64_t) + treebytes_;
}

}  // namespace storage
