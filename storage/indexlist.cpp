#include "storage/indexlist.h"

#include <algorithm>

#include "storage/indexfile.h"

namespace storage {

namespace {

// The walk as many chains at once (see walklist): from the start and from seeds spread over
// the file (entries with a next link), each chain stepping in turn and ending where another
// chain began; then the pieces joined in list order. False when an entry is met twice (a
// loop, two chains over one entry), a link leads outside, or a piece is one no chain leads
// to: the list does not hold together, or not as one chain from start.
bool walkchains(const std::vector<int32_t>& next, int32_t start, std::vector<int32_t>* order,
                entryset* seenout) {
    const int32_t n = static_cast<int32_t>(next.size());
    if (!inentries(start, n)) return false;
    entryset seen(next.size()), seeded(next.size());
    std::vector<int32_t> seeds{start};
    const int32_t chains = n >= (1 << 16) ? 1024 : 1;
    for (int32_t c = 1; c < chains; ++c) {
        for (int32_t e = int32_t(int64_t(c) * n / chains); e < int32_t(int64_t(c + 1) * n / chains);
             ++e) {
            if (e != start && next[size_t(e)] != kNoEntry) {
                seeds.push_back(e);
                break;
            }
        }
    }
    for (int32_t e : seeds) seeded.add(e);
    std::sort(seeds.begin() + 1, seeds.end());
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
    auto endsat = [&](int32_t following) {
        return following == kNoEntry || (inentries(following, n) && seeded.has(following));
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
                if (endsat(following)) {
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
    bool ok = stepall([&](chain& w, int32_t e) {
        if (!inentries(e, n) || seen.has(e)) return false;
        seen.add(e);
        ++w.length;
        const int32_t following = next[size_t(e)];
        if (following != kNoEntry && endsat(following)) {
            w.then = static_cast<int32_t>(chainof(following));
        }
        return true;
    });
    // The chains in list order, from the start's: where each one's entries go.
    size_t joined = 0, length = 0;
    for (int32_t c = 0; ok && c != -1; c = walk[size_t(c)].then) {
        ok = ++joined <= walk.size();  // else the chains lead round in a circle
        walk[size_t(c)].place = length;
        length += walk[size_t(c)].length;
    }
    if (!ok || joined != walk.size()) return false;
    // Then the walk again, each entry put in its place.
    order->resize(length);
    stepall([&](chain& w, int32_t e) {
        (*order)[w.place++] = e;
        return true;
    });
    *seenout = std::move(seen);
    return true;
}

}  // namespace

void addlinks(const unsigned char* entries, size_t count, size_t keylen, entrylinks* out) {
    const size_t esize = entrysize(keylen);
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* e = entries + i * esize;
        out->next.push_back(get32(e + kEntryNext));
        out->prev.push_back(get32(e + kEntryPrev));
        out->bucket.push_back(e[kEntryKey]);
    }
}

bool readlinks(const datafile& file, size_t keylen, int32_t n, entrylinks* out) {
    const size_t count = static_cast<size_t>(std::max(n, 0));
    out->next.resize(count);
    out->prev.resize(count);
    out->bucket.resize(count);
    int32_t* next = out->next.data();
    int32_t* prev = out->prev.data();
    unsigned char* bucket = out->bucket.data();
    return eachentry(file, keylen, 0, n, [&](int32_t e, const unsigned char* bytes) {
        next[e] = get32(bytes + kEntryNext);
        prev[e] = get32(bytes + kEntryPrev);
        bucket[e] = bytes[kEntryKey];
    });
}

listwalk walklist(const std::vector<int32_t>& next, int32_t start) {
    listwalk w;
    if (start == kNoEntry) {
        w.listed = entryset(next.size());
        return w;
    }
    if (walkchains(next, start, &w.order, &w.listed)) return w;
    // One entry at a time, to the fault.
    const int32_t n = static_cast<int32_t>(next.size());
    w.listed = entryset(next.size());
    w.order.clear();
    for (int32_t e = start; e != kNoEntry; e = next[size_t(e)]) {
        if (!inentries(e, n) || w.listed.has(e)) {
            w.how = inentries(e, n) ? listwalk::ending::loop : listwalk::ending::outside;
            w.link = e;
            break;
        }
        w.listed.add(e);
        w.order.push_back(e);
    }
    return w;
}

namespace {

// What one pass over the entries in file order finds: the listed entries whose prev link is
// not the entry before them in the list, and whether any entry off the list has links. For a
// listed entry other than the first, the entry its prev link names must lead to it by a next
// link that the walk followed (not the one that ended it, nor one of an entry off the list):
// the same entries a walk in list order finds, read the cheap way round, each prev link in
// turn and the next link it names where the walk has just been.
struct filepass {
    entryset badprev;
    bool anybadprev = false;
    bool anyunlinked = false;
};

// The pass; whether the entry a prev link names is listed is asked only when an entry off
// the list has links (only such an entry can lead to a listed one without being listed).
filepass passfile(const entrylinks& links, const listwalk& walk, bool asklisted = false) {
    const int32_t n = links.size();
    const int32_t first = walk.order.empty() ? kNoEntry : walk.order.front();
    const int32_t endedat =
        walk.how == listwalk::ending::last || walk.order.empty() ? kNoEntry : walk.order.back();
    const int32_t* next = links.next.data();
    const int32_t* prev = links.prev.data();
    filepass out;
    out.badprev = entryset(links.next.size());
    for (int32_t e = 0; e < n; ++e) {
        const int32_t p = prev[e];
        if (!walk.listed.has(e)) {
            out.anyunlinked = out.anyunlinked || p != kNoEntry || next[e] != kNoEntry;
            continue;
        }
        const bool ok = e == first ? p == kNoEntry
                                   : inentries(p, n) && next[p] == e && p != endedat &&
                                         (!asklisted || walk.listed.has(p));
        if (ok) continue;
        out.badprev.add(e);
        out.anybadprev = true;
    }
    if (out.anyunlinked && !asklisted) return passfile(links, walk, true);
    return out;
}

}  // namespace

bool checklist(const listsource& x, const listwalk& walk,
               const std::function<bool(const listfault&)>& fault,
               const std::function<void(int32_t)>& visit) {
    using kind = listfault::kind;
    const entrylinks& links = x.links;
    bool sound = true;
    auto report = [&](const listfault& f) {
        sound = false;
        return fault(f);
    };
    const filepass pass = passfile(links, walk);
    int32_t seenhead[256], seentail[256];
    std::fill(seenhead, seenhead + 256, kNoEntry);
    std::fill(seentail, seentail + 256, kNoEntry);
    const bool keyed = static_cast<bool>(x.key), visiting = static_cast<bool>(visit);
    int32_t before = kNoEntry;
    const char* beforekey = nullptr;
    for (int32_t e : walk.order) {
        if (pass.anybadprev && pass.badprev.has(e) &&
            !report({kind::prev, e, links.prev[size_t(e)], before})) {
            return false;
        }
        if (keyed) {
            const char* key = x.key(e);
            if (before != kNoEntry && !listbefore(beforekey, before, key, e, x.keylen) &&
                !report({kind::order, e, 0, before})) {
                return false;
            }
            beforekey = key;
        }
        const unsigned char b = links.bucket[size_t(e)];
        if (seenhead[b] == kNoEntry) seenhead[b] = e;
        seentail[b] = e;
        if (visiting) visit(e);
        before = e;
    }
    if (walk.how != listwalk::ending::last) {
        const kind k = walk.how == listwalk::ending::outside ? kind::outside : kind::loop;
        if (!report({k, before, walk.link})) return false;
    } else {
        for (int b = 0; b < 256; ++b) {
            if ((x.heads[b] != seenhead[b] || x.tails[b] != seentail[b]) &&
                !report(
                    {kind::directory, -1, x.heads[b], seenhead[b], b, x.tails[b], seentail[b]})) {
                return false;
            }
        }
    }
    const int64_t length = static_cast<int64_t>(walk.order.size());
    if (length != x.keycount && !report({kind::keycount, -1, x.keycount, length})) return false;
    for (int32_t e = 0; pass.anyunlinked && e < links.size(); ++e) {
        if (walk.listed.has(e)) continue;
        if ((links.next[size_t(e)] != kNoEntry || links.prev[size_t(e)] != kNoEntry) &&
            !report({kind::unlinked, e})) {
            return false;
        }
    }
    return sound;
}

}  // namespace storage
