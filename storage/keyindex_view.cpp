#include "storage/keyindex_view.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "storage/bytes.h"

namespace storage {

entryview::entryview(int keylen)
    : keylen_(static_cast<size_t>(keylen)),
      esize_(static_cast<size_t>(keylen) + kEntryLinks),
      order_(listorder{this}, counted<int32_t>(&treebytes_)) {}

void entryview::clear(const datafile* file) {
    file_ = file;
    rank_ = nullptr;
    hinted_ = false;
    order_.clear();
}

bool entryview::load(const datafile* file, int32_t slots, int32_t keycount,
                     const int32_t heads[256], const int32_t tails[256], bool ordered) {
    clear(file);
    // Keys are compared in the mapped file: without a mapping there is no view.
    if (file == nullptr || file->bytes(0, kIndexHeader) == nullptr || slots < 0 || keycount < 0 ||
        keycount > slots || file->size() != entryoffset(slots, keylen_)) {
        return false;
    }
    const size_t n = static_cast<size_t>(slots);

    // One pass over the entries in file order, read in pieces (not through the mapping, so
    // the pass does not keep the whole file resident): the links and first key byte of each.
    std::vector<int32_t> next(n), prev(n);
    std::vector<unsigned char> first(n);
    {
        const size_t per = std::max<size_t>(1, (size_t(1) << 20) / esize_);
        std::vector<unsigned char> chunk(per * esize_);
        for (size_t at = 0; at < n; at += per) {
            size_t count = std::min(per, n - at);
            if (!file->read(entryoffset(static_cast<int32_t>(at), keylen_), chunk.data(),
                            count * esize_)) {
                return false;
            }
            for (size_t i = 0; i < count; ++i) {
                const unsigned char* e = chunk.data() + i * esize_;
                next[at + i] = get32(e + kEntryNext);
                prev[at + i] = get32(e + kEntryPrev);
                first[at + i] = e[kEntryKey];
            }
        }
    }

    // The walk from the first head. Each entry's place in the list replaces its next link
    // once it is visited; the tree is built in that order.
    int32_t start = -1;
    for (int b = 0; b < 256 && start < 0; ++b) start = heads[b];
    std::vector<uint64_t> seen((n + 63) / 64);
    auto visited = [&](int32_t e) { return (seen[size_t(e) / 64] >> (size_t(e) % 64)) & 1; };
    int32_t seenhead[256], seentail[256];
    std::fill(seenhead, seenhead + 256, -1);
    std::fill(seentail, seentail + 256, -1);
    rank_ = next.data();
    int32_t count = 0, before = -1;
    bool ok = true;
    for (int32_t e = start; e != -1 && ok;) {
        if (e < 0 || e >= slots || visited(e) || prev[size_t(e)] != before) {
            ok = false;
            break;
        }
        if (ordered && before != -1) {
            int c = keycmp(key(before), keylen_, key(e), keylen_);
            if (c > 0 || (c == 0 && before < e)) {
                ok = false;
                break;
            }
        }
        seen[size_t(e) / 64] |= uint64_t(1) << (size_t(e) % 64);
        unsigned char b = first[size_t(e)];
        if (seenhead[b] == -1) seenhead[b] = e;
        seentail[b] = e;
        int32_t following = next[size_t(e)];
        next[size_t(e)] = count++;
        order_.insert(order_.end(), e);
        before = e;
        e = following;
    }
    rank_ = nullptr;
    ok = ok && count == keycount && std::equal(seenhead, seenhead + 256, heads) &&
         std::equal(seentail, seentail + 256, tails);
    // An entry off the list has no links.
    for (size_t e = 0; ok && e < n; ++e) {
        if (!visited(static_cast<int32_t>(e))) ok = next[e] == -1 && prev[e] == -1;
    }
    if (!ok) order_.clear();
    return ok;
}

int32_t entryview::lowerbound(const char* text, size_t len) {
    auto it = order_.lower_bound(probe{text, len});
    hint_ = it;
    hinted_ = true;
    return it == order_.end() ? -1 : *it;
}

// A wrong place costs only a search: the tree checks it before it uses it.
void entryview::link(int32_t n) {
    if (hinted_) {
        order_.insert(hint_, n);
    } else {
        order_.insert(n);
    }
    hinted_ = false;
}

size_t entryview::footprint() const {
    return treebytes_;
}

}  // namespace storage
