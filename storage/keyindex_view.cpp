#include "storage/keyindex_view.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "storage/bytes.h"
#include "storage/indexshape.h"

namespace storage {

entryview::entryview(int keylen)
    : keylen_(static_cast<size_t>(keylen)),
      esize_(static_cast<size_t>(keylen) + kEntryLinks),
      added_(listorder{this}, counted<int32_t>(&treebytes_)) {}

void entryview::clear(const datafile* file) {
    file_ = file;
    hinted_ = false;
    lastvalid_ = false;
    added_.clear();
    std::vector<int32_t>().swap(base_);
    std::vector<uint64_t>().swap(gone_);
    basegone_ = 0;
}

bool entryview::load(const datafile* file, int32_t slots, int32_t keycount,
                     const int32_t heads[256], const int32_t tails[256], bool ordered) {
    clear(file);
    // Keys are compared in the mapped file: without a mapping there is no view. Every number
    // of the header is checked against the file before it is used (storage/indexshape.h).
    if (file == nullptr || file->bytes(0, kIndexHeader) == nullptr || keycount < 0 ||
        !slotsfit(slots, file->size(), keylen_) || keycount > slots) {
        return false;
    }
    for (int b = 0; b < 256; ++b) {
        if (!linkfits(heads[b], slots) || !linkfits(tails[b], slots)) return false;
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

    // The walk from the first head follows the next links. On a large index the walk is a
    // chain of memory reads each waiting for the one before, so it is walked as many chains
    // at once: from the head and from seeds spread over the file, each chain stepping in
    // turn and ending where another chain began; then the pieces are joined in list order.
    // An entry met twice (a loop, two chains over one entry) or a piece no chain leads to
    // makes the index inconsistent.
    const int32_t start = listhead(heads);
    bool ok = start == -1 || prev[size_t(start)] == -1;
    std::vector<uint64_t> seen((n + 63) / 64), seeded((n + 63) / 64);
    auto bit = [](const std::vector<uint64_t>& v, size_t e) {
        return ((v[e / 64] >> (e % 64)) & 1) != 0;
    };
    auto set = [](std::vector<uint64_t>& v, size_t e) { v[e / 64] |= uint64_t(1) << (e % 64); };
    std::vector<int32_t> seeds;
    if (start != -1) seeds.push_back(start);
    const size_t chains = n >= (size_t(1) << 16) ? 1024 : 1;
    for (size_t c = 1; c < chains; ++c) {
        for (size_t e = c * n / chains; e < (c + 1) * n / chains; ++e) {
            if (int32_t(e) != start && prev[e] != -1) {
                seeds.push_back(int32_t(e));
                break;
            }
        }
    }
    for (int32_t e : seeds) set(seeded, size_t(e));
    std::sort(seeds.begin() + (seeds.empty() ? 0 : 1), seeds.end());
    struct chain {
        int32_t at;         // the entry to visit next
        int32_t then = -1;  // the chain this one ends at, or -1 at the list's end
        size_t length = 0;
        size_t place = 0;  // where its entries go in the list
    };
    std::vector<chain> walk(seeds.size());
    auto chainof = [&](int32_t e) {
        if (e == start) return size_t(0);
        return size_t(std::lower_bound(seeds.begin() + 1, seeds.end(), e) - seeds.begin());
    };
    // Steps every chain in turn, each to its end; `visit` is told each chain's entry as it
    // is met and may stop the walk.
    auto stepall = [&](auto&& visit) {
        for (size_t c = 0; c < walk.size(); ++c) walk[c].at = seeds[c];
        std::vector<size_t> round(walk.size());
        for (size_t c = 0; c < walk.size(); ++c) round[c] = c;
        while (!round.empty()) {
            for (size_t r = 0; r < round.size();) {
                chain& w = walk[round[r]];
                if (!visit(w, w.at)) return false;
                const int32_t following = next[size_t(w.at)];
                if (following == -1 ||
                    (inentries(following, slots) && bit(seeded, size_t(following)))) {
                    round[r] = round.back();
                    round.pop_back();
                    continue;
                }
                w.at = following;
                ++r;
            }
        }
        return true;
    };
    // First the chains' lengths and where each ends, every entry met once.
    ok = ok && stepall([&](chain& w, int32_t e) {
             if (!inentries(e, slots) || bit(seen, size_t(e))) return false;
             set(seen, size_t(e));
             ++w.length;
             const int32_t following = next[size_t(e)];
             if (inentries(following, slots) && bit(seeded, size_t(following))) {
                 w.then = static_cast<int32_t>(chainof(following));
             }
             return true;
         });
    // The chains in list order, from the head's: where each one's entries go.
    size_t joined = 0, length = 0;
    for (int32_t c = walk.empty() ? -1 : 0; ok && c != -1; c = walk[size_t(c)].then) {
        ok = ++joined <= walk.size();  // else the chains lead round in a circle
        walk[size_t(c)].place = length;
        length += walk[size_t(c)].length;
    }
    ok = ok && joined == walk.size() && static_cast<int64_t>(length) == keycount;
    // Then the walk again, each entry put in its place.
    if (ok) {
        base_.resize(length);
        stepall([&](chain& w, int32_t e) {
            base_[w.place++] = e;
            return true;
        });
    }
    auto visited = [&](size_t e) { return bit(seen, e); };

    // The directory, and (unless the file is trusted) the order of the keys, along the list.
    int32_t seenhead[256], seentail[256];
    std::fill(seenhead, seenhead + 256, -1);
    std::fill(seentail, seentail + 256, -1);
    for (size_t i = 0; ok && i < base_.size(); ++i) {
        int32_t e = base_[i];
        unsigned char b = first[size_t(e)];
        if (seenhead[b] == -1) seenhead[b] = e;
        seentail[b] = e;
        if (ordered && i > 0) {
            int32_t before = base_[i - 1];
            int c = keycmp(key(before), keylen_, key(e), keylen_);
            ok = c < 0 || (c == 0 && before > e);
        }
    }
    ok = ok && std::equal(seenhead, seenhead + 256, heads) &&
         std::equal(seentail, seentail + 256, tails);
    // In file order: every prev link leads back to an entry whose next is this one (with the
    // walk, that makes the prev links the list backwards), and an entry off the list has no
    // links.
    for (size_t e = 0; ok && e < n; ++e) {
        if (!visited(e)) {
            ok = next[e] == -1 && prev[e] == -1;
        } else if (prev[e] == -1) {
            ok = int32_t(e) == start;
        } else {
            ok = inentries(prev[e], slots) && next[size_t(prev[e])] == int32_t(e);
        }
    }
    if (!ok) clear(file);
    return ok;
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
    ++basegone_;
}

size_t entryview::footprint() const {
    return base_.capacity() * sizeof(int32_t) + gone_.capacity() * sizeof(uint64_t) + treebytes_;
}

}  // namespace storage
