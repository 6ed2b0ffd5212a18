/*
 * Gathers what a sound store may still be told about. scanisbns reads an index file front to back
 * without a keyindex and collects the keys that isbn.h finds not in digit form; sharedkeycount
 * walks an open index in key order, through eachentry, and counts the keys held more than once.
 * storenotes turns a count into the line to print.
 */
#include "tomehold/store/storenotes.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>

#include "storage/bytes.h"
#include "storage/datafile.h"
#include "storage/indexfile.h"
#include "tomehold/store/isbn.h"

namespace {

// Every linked entry of the index in key order, at most its key count of them.
void eachentry(keyindex& index, const std::function<void(const idxnode&)>& fn) {
    const int b = index.firstbucket();
    if (b > 255) return;
    idxnode n = index.readnode(index.head(b));
    // The key count bounds the walk, so links that run in a circle still end it; a failed read
    // ends it through the status.
    for (int32_t left = index.keycount(); left > 0 && index.getstatus() == keyindex::kStatusOk;
         --left) {
        fn(n);
        if (n.next == keyindex::kNone) break;
        n = index.nextnode(n);
    }
}

}  // namespace

isbnscan scanisbns(const char* indexpath, size_t keylen) {
    // The entries in the file's order, read straight through in large pieces, each linked one
    // once (the key order does not matter here): a tenth of the time of a walk of the list,
    // which jumps about the file.
    isbnscan out;
    storage::datafile f;
    unsigned char header[storage::kIndexHeader];
    if (!f.open(indexpath, false) || !f.read(0, header, sizeof header)) return out;
    const size_t esize = storage::entrysize(keylen);
    const int64_t inthefile = (f.size() - storage::kIndexHeader) / int64_t(esize);
    // The header's slot count is held to the entries the file has room for, so a count too large
    // cannot send the reads past its end.
    const int32_t slots = int32_t(std::min<int64_t>(storage::get32(header + storage::kIndexSlots),
                                                    std::max<int64_t>(inthefile, 0)));
    constexpr int32_t kPiece = 32768;
    std::vector<unsigned char> piece(size_t(kPiece) * esize);
    out.read = true;
    // 40000 slots are read as 32768 and then 7232.
    for (int32_t e0 = 0; e0 < slots; e0 += kPiece) {
        const int32_t n = std::min(kPiece, slots - e0);
        if (!f.read(storage::entryoffset(e0, keylen), piece.data(), size_t(n) * esize)) {
            // What was found before a failed read stays in out, but read is false.
            out.read = false;
            break;
        }
        for (int32_t i = 0; i < n; ++i) {
            const unsigned char* p = piece.data() + size_t(i) * esize;
            const char* key = reinterpret_cast<const char*>(p + storage::kEntryKey);
            // An entry with no neighbour on either side is either unlinked or alone in the list;
            // it counts only when the head for its key's first byte names its slot.
            const bool linked =
                storage::get32(p + storage::kEntryNext) != storage::kNoEntry ||
                storage::get32(p + storage::kEntryPrev) != storage::kNoEntry ||
                storage::indexhead(header, static_cast<unsigned char>(key[0])) == e0 + i;
            if (!linked) continue;
            const std::string_view k(key, strnlen(key, keylen));
            if (!separatedisbn(k)) continue;
            out.separated = true;
            if (notindigitform(k)) {
                out.notindigits.push_back({storage::get32(p + storage::kEntryRecno),
                                           std::string(k.substr(0, k.find_last_not_of(' ') + 1))});
            }
        }
    }
    std::sort(out.notindigits.begin(), out.notindigits.end());
    return out;
}

int32_t sharedkeycount(keyindex& titles) {
    int32_t count = 0, run = 0;  // run: the entries of the key so far
    idxnode before;
    eachentry(titles, [&](const idxnode& n) {
        if (run > 0 && std::memcmp(before.key, n.key, sizeof n.key) == 0) {
            // Counts a key at its second entry only: A A A B B gives 2, not 3.
            if (++run == 2) ++count;
        } else {
            run = 1;
        }
        before = n;
    });
    return count;
}

std::vector<std::string> storenotes(int32_t notindigits) {
    std::vector<std::string> lines;
    if (notindigits > 0) {
        lines.push_back(std::to_string(notindigits) +
                        (notindigits == 1 ? " stored ISBN is" : " stored ISBNs are") +
                        " not in digit form; `" + kRewriteCommand +
                        "` rewrites them to their digits");
    }
    return lines;
}
