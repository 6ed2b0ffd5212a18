// idxnode: one entry of a key index in memory, passed by value; and the layout of an entry
// in the index file, read and written only through decode and encode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "storage/bytes.h"

struct idxnode {
    int32_t self = -1;   // the entry's number
    int32_t next = -1;   // following entry in key order, or -1
    int32_t prev = -1;   // preceding entry in key order, or -1
    int32_t recno = -1;  // record number in the table file
    char key[255] = {};  // the first key-length bytes come from the file, the rest are 0
};

namespace storage {

// The index file: a header of kIndexHeader bytes, then entry n at
// kIndexHeader + n x (key length + kEntryLinks): next, prev and record number (32 bits
// each, little-endian), then the key.
constexpr int kIndexHeader = 2061;
constexpr int kEntryLinks = 12;  // bytes of an entry before its key
//@{
// The offsets in an entry of next, prev, the record number and the key.
constexpr int kEntryNext = 0, kEntryPrev = 4, kEntryRecno = 8, kEntryKey = 12;
//@}

//@{
// The header's fields: the format byte (1), the activity marker, the key length, the slot
// count, the key count, 256 bucket heads, 256 bucket tails, the end byte ('Z').
constexpr int kIndexFormat = 0, kIndexMarker = 1, kIndexKeyLength = 2, kIndexSlots = 4,
              kIndexKeys = 8, kIndexHeads = 12, kIndexTails = 1036, kIndexEndByte = 2060;
//@}

// head[b] of the header h: the first entry whose key begins with b, or -1.
inline int32_t indexhead(const unsigned char* h, int b) {
    return get32(h + kIndexHeads + 4 * b);
}
// tail[b] of the header h: the last entry whose key begins with b, or -1.
inline int32_t indextail(const unsigned char* h, int b) {
    return get32(h + kIndexTails + 4 * b);
}

// The header of an empty index with keys of keylen bytes.
inline void emptyheader(unsigned char* h, size_t keylen) {
    std::memset(h, 0, kIndexHeader);
    std::memset(h + kIndexHeads, 0xFF, kIndexEndByte - kIndexHeads);
    h[kIndexFormat] = 1;
    h[kIndexMarker] = ' ';
    put16(h + kIndexKeyLength, static_cast<uint16_t>(keylen));
    h[kIndexEndByte] = 'Z';
}

// The key an insertion stores for a text of len bytes (a table field): the text up to its
// first zero byte, at most keylen bytes of it, zero-filled to keylen. out holds keylen bytes.
inline void keyof(const unsigned char* text, size_t len, size_t keylen, char* out) {
    const size_t n = len < keylen ? len : keylen;
    size_t i = 0;
    for (; i < n && text[i] != 0; ++i) out[i] = static_cast<char>(text[i]);
    std::memset(out + i, 0, keylen - i);
}

// The file offset of entry n of an index with keys of keylen bytes.
inline int64_t entryoffset(int32_t n, size_t keylen) {
    return kIndexHeader + static_cast<int64_t>(n) * static_cast<int64_t>(keylen + kEntryLinks);
}

// Entry node as its keylen + kEntryLinks bytes in the file, into out.
inline void encode(const idxnode& node, unsigned char* out, size_t keylen) {
    put32(out + kEntryNext, node.next);
    put32(out + kEntryPrev, node.prev);
    put32(out + kEntryRecno, node.recno);
    std::memcpy(out + kEntryKey, node.key, keylen);
}

// Entry n from its bytes in the file at in.
inline idxnode decode(const unsigned char* in, int32_t n, size_t keylen) {
    idxnode node;
    node.self = n;
    node.next = get32(in + kEntryNext);
    node.prev = get32(in + kEntryPrev);
    node.recno = get32(in + kEntryRecno);
    std::memcpy(node.key, in + kEntryKey, keylen);
    return node;
}

// strncmp over len bytes, unsigned, of a stored key of keylen bytes (read as if zeros
// followed it) against a text of len readable bytes (a shorter string is passed zero-padded).
// Never reads a stored key past keylen bytes, nor the text past len. Eight bytes at a time while
// they match and hold no zero byte (keys share long prefixes: titles that begin alike, ISBNs that
// begin 978).
inline int keycmp(const char* stored, size_t keylen, const char* text, size_t len) {
    size_t i = 0;
    const size_t words = len < keylen ? len : keylen;
    for (; i + 8 <= words; i += 8) {
        uint64_t a, b;
        std::memcpy(&a, stored + i, 8);
        std::memcpy(&b, text + i, 8);
        const uint64_t zero = (a - 0x0101010101010101ull) & ~a & 0x8080808080808080ull;
        if (a != b || zero != 0) break;
    }
    for (; i < len; ++i) {
        unsigned char a = i < keylen ? static_cast<unsigned char>(stored[i]) : 0;
        unsigned char b = static_cast<unsigned char>(text[i]);
        if (a != b) return a < b ? -1 : 1;
        if (a == 0) return 0;
    }
    return 0;
}

}  // namespace storage
