/*
 * Gathers record numbers in key order in two ways. keyorder follows the linked list of entries
 * from a bucket's head through next; keymatches repeats the index's own find, handing each hit
 * back in to get the one after it. Both count down from keycount, so neither can run on without
 * end.
 */
#include "tomehold/thbooks/indexwalk.h"

#include "storage/indexfile.h"

std::vector<int32_t> keyorder(keyindex& index, const std::string& from) {
    std::vector<int32_t> recnos;
    // Taken as unsigned, so that a byte of 0x80 or more does not become a negative bucket number.
    const int first = index.bucketup(from.empty() ? 0 : static_cast<unsigned char>(from[0]));
    if (first > 255) return recnos;
    recnos.reserve(size_t(index.keycount()));
    idxnode n = index.readnode(index.head(first));
    // A whole index (the reader opens no other) holds keycount entries in its list.
    for (int32_t left = index.keycount(); left > 0 && index.getstatus() == keyindex::kStatusOk;
         --left) {
        if (from.empty() || storage::keycmp(n.key, sizeof n.key, from.data(), from.size()) >= 0)
            recnos.push_back(n.recno);
        if (n.next == keyindex::kNone) break;
        n = index.nextnode(n);
    }
    return recnos;
}

std::vector<int32_t> keymatches(keyindex& index, const std::string& text, bool whole, int keylen) {
    std::vector<int32_t> recnos;
    std::string key = text;
    if (whole) {
        // Without this, resize would cut the text to keylen and match a different, shorter key.
        if (int(key.size()) > keylen) return recnos;
        key.resize(size_t(keylen), ' ');
    }
    const int16_t mode = whole ? 0 : 1;
    idxnode n = index.find(key.c_str(), idxnode{}, mode, 0);
    for (int32_t left = index.keycount(); left > 0; --left) {
        const int16_t st = index.getstatus();
        if (st != keyindex::kStatusOk && st != keyindex::kStatusEnd) break;
        recnos.push_back(n.recno);
        // The bucket's last entry: matches begin with its byte, so none follow.
        if (st == keyindex::kStatusEnd) break;
        idxnode after = index.find(key.c_str(), n, mode, 1);
        // The same entry handed back means no progress; going on would list it again.
        if (after.self == n.self) break;
        n = after;
    }
    return recnos;
}
