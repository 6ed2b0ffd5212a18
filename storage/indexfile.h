// The key index file, named once: its layout, what a consistent index is, the order of an
// update's writes, and the rules that follow from the layout (the list order, whether an
// entry is linked, the key an index holds for a table field, the seal, the bounds of every
// number the file holds). The index class, its ordered view, the index build and the store's
// check and repair all read and write index files through these.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "storage/bytes.h"
#include "storage/datafile.h"
#include "storage/idxnode.h"
#include "storage/tablefile.h"

/*
** Index file format. Numbers are little-endian; a link or directory slot that names no entry
** holds -1 (four 0xFF bytes), "none".
**
** Header, 2061 bytes at offset 0:
**      0     1  format byte, 1
**      1     1  activity marker: ' ' at rest, 'A' during an insertion, 'D' during a removal
**      2     2  key length in bytes (1-255)
**      4     4  slot count: entries ever allocated, also the number of the next new entry
**      8     4  key count: entries linked into the list
**     12  1024  bucket heads: head[b], the first entry in list order whose key begins with
**               byte b, or none
**   1036  1024  bucket tails: tail[b], the last such entry, or none
**   2060     1  end byte 'Z'
**
** Entry n (from 0) lies at 2061 + n x (key length + 12):
**      0     4  next entry in key order, or none
**      4     4  previous entry in key order, or none
**      8     4  record number of the key's table record
**     12  klen  the key, zero-filled behind a shorter text
**
** Entries are only appended and never moved; a removed entry keeps its slot, its key and its
** record number, with both links none. The file is 2061 + slots x (klen + 12) bytes.
**
** A consistent index:
**   C1. The list from the first bucket's head (the head of the lowest bucket that names one)
**       visits every linked entry once by next links; the prev links run the same chain
**       backwards; the first entry has no prev, the last no next.
**   C2. Its keys ascend in list order (listbefore): by strncmp over the key length,
**       unsigned bytes, and among equal keys the most recently inserted (the higher entry
**       number) first.
**   C3. head[b] and tail[b] are the first and the last listed entry whose key begins with
**       b, or both none; every entry between them begins with b.
**   C4. The key count is the number of listed entries; the slot count the entries the file
**       holds; an entry off the list has no links.
** An entry is linked (linked) when it has a link, or is the list's only entry: then it is
** the head of its bucket. A removed entry is neither.
**
** The order of an update's writes. An insertion writes, each a write of its own:
**   W1. the marker 'A', alone;
**   W2. the new entry, at the slot count, which makes the file one entry longer;
**   W3. the header's slot count, one higher (the marker still 'A');
**   W4. the neighbours' links and the new entry's;
**   W5. the header's key count and directory (the marker still 'A');
**   W6. the marker ' ', alone.
** A removal writes the marker 'D' (W1), the neighbours' links and the entry's own, both none
** (W4), the header (W5) and the marker ' ' (W6). Every write lands in the file in the order
** issued (storage/datafile.h), so a process killed at any instant leaves one of: the index as
** before the update; the marker 'A' or 'D' with the update partly written; or the index
** after it. From these writes follow the invariants every reader of the file relies on:
**   I1. The slot count in the file is never behind an entry that may be linked (W2 before
**       W3 before W4): no later insertion can overwrite a linked entry.
**   I2. The marker goes back to ' ' only after every other byte of the update is written
**       (W6 last): a file whose marker is ' ' holds no partial update, and one with 'A' or
**       'D' is checked whole and rebuilt from its table (storage/storecheck.h).
**   I3. A write that fails is taken back before the update returns: the bytes it and the
**       update's earlier writes replaced, newest first (so the marker last), then the
**       file's length; the index is then byte for byte as before.
**   I4. A clean close of a consistent index at rest seals it (storage/datafile.h) with the
**       digest of its header (indexseal): an open of a sealed file may trust C2 without
**       comparing the keys again. Any write breaks the seal first.
** And the repair's: an index holds nothing its table does not, so a damaged one is rebuilt
** from the table (storage/indexbuild.h), byte for byte the file the insertions of the
** table's live records, in record order, would have written.
*/

namespace storage {

constexpr int kIndexHeader = 2061;  // bytes of the header, before entry 0
constexpr int kEntryLinks = 12;     // bytes of an entry before its key
constexpr int32_t kNoEntry = -1;    // a link or a directory slot that names no entry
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

// The header offset of head[b].
constexpr int headat(int b) {
    return kIndexHeads + 4 * b;
}
// The header offset of tail[b].
constexpr int tailat(int b) {
    return kIndexTails + 4 * b;
}
// head[b] of the header h: the first entry whose key begins with b, or -1.
inline int32_t indexhead(const unsigned char* h, int b) {
    return get32(h + headat(b));
}
// tail[b] of the header h: the last entry whose key begins with b, or -1.
inline int32_t indextail(const unsigned char* h, int b) {
    return get32(h + tailat(b));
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

// The digest a clean close seals an index with (I4): that of its whole header.
inline uint64_t indexseal(const unsigned char* header) {
    return digest(header, kIndexHeader);
}

// The bucket of a key: its first byte, unsigned.
inline int bucketof(const char* key) {
    return static_cast<unsigned char>(key[0]);
}

// The key an insertion stores for a text of len bytes: the text up to its first zero byte,
// at most keylen bytes of it, zero-filled to keylen. out holds keylen bytes.
inline void keyof(const unsigned char* text, size_t len, size_t keylen, char* out) {
    const size_t n = len < keylen ? len : keylen;
    size_t i = 0;
    for (; i < n && text[i] != 0; ++i) out[i] = static_cast<char>(text[i]);
    std::memset(out + i, 0, keylen - i);
}

// The key of a field's len bytes. A text padded with zero bytes (as some other programs
// write a character field) is taken as padded with spaces, as dBASE pads it, so that both
// give the key a search for the text makes; any other field (an empty one of zero bytes
// too) as keyof takes it.
inline void fieldkey(const unsigned char* text, size_t len, size_t keylen, char* out) {
    size_t z = 0;
    while (z < len && text[z] != 0) ++z;
    size_t e = z;
    while (e < len && (text[e] == 0 || text[e] == ' ')) ++e;
    if (z == 0 || z == len || e != len) {
        keyof(text, len, keylen, out);
        return;
    }
    const size_t n = len < keylen ? len : keylen;
    for (size_t i = 0; i < n; ++i) out[i] = i < z ? static_cast<char>(text[i]) : ' ';
    std::memset(out + n, 0, keylen - n);
}

// The key an index of field (from 1) of table t holds for the record rec (its bytes as the
// file holds them, the flag byte first): the field's bytes as fieldkey takes them.
inline void recordkey(const dbf::layout& t, const unsigned char* rec, int field, size_t keylen,
                      char* out) {
    fieldkey(rec + 1 + t.fieldoffset(field), t.fieldlength(field), keylen, out);
}

// The bytes of one entry of an index with keys of keylen bytes.
inline size_t entrysize(size_t keylen) {
    return keylen + static_cast<size_t>(kEntryLinks);
}

// The file offset of entry n of an index with keys of keylen bytes.
inline int64_t entryoffset(int32_t n, size_t keylen) {
    return kIndexHeader + static_cast<int64_t>(n) * static_cast<int64_t>(entrysize(keylen));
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

// Whether entry node, as the file holds it, is in the list of the index whose header is h:
// it has a link, or it is the list's only entry, the head of its bucket.
inline bool linked(const idxnode& node, const unsigned char* h) {
    return node.next != kNoEntry || node.prev != kNoEntry ||
           indexhead(h, bucketof(node.key)) == node.self;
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

// The list order (C2): whether entry a, whose key is ka, comes before entry b, key kb, in an
// index with keys of keylen bytes: the lower key first, and of equal keys the newer (the
// higher entry number), which is where an insertion puts a key in front of the equal ones.
inline bool listbefore(const char* ka, int32_t a, const char* kb, int32_t b, size_t keylen) {
    const int c = keycmp(ka, keylen, kb, keylen);
    return c < 0 || (c == 0 && a > b);
}

// Gives entries `from` to `to` - 1 of an index file with keys of keylen bytes to
// each(n, bytes), in order, read a mebibyte or so at a time (never the whole file in memory);
// false when a read fails (the file's error says why).
template <typename F>
bool eachentry(const datafile& file, size_t keylen, int32_t from, int32_t to, F&& each) {
    const size_t esize = entrysize(keylen);
    const int32_t per = static_cast<int32_t>(std::max<size_t>(1, (size_t(1) << 20) / esize));
    std::vector<unsigned char> chunk(static_cast<size_t>(per) * esize);
    for (int32_t e = std::max(from, 0); e < to; e += std::min(per, to - e)) {
        const int32_t n = std::min(per, to - e);
        if (!file.read(entryoffset(e, keylen), chunk.data(), size_t(n) * esize)) return false;
        for (int32_t i = 0; i < n; ++i) each(e + i, chunk.data() + size_t(i) * esize);
    }
    return true;
}

// The bounds of the numbers an index file holds, checked against the file before anything
// uses them: the slot count against the file's length, the key count against the slots, every
// directory slot and link against the entries the file holds, and the header's own bytes. The
// ordered view's load, the store's checks (the start-up's and the checker's) and the repair
// all decide with these, so a number read from the file that names no entry is never used to
// reach one.

// The whole entries after the header of a file of `size` bytes with keys of keylen bytes
// (none when the file is shorter than the header), and the bytes after the last whole one.
struct entryspan {
    int32_t held = 0;  // whole entries
    int64_t over = 0;  // bytes after the last whole entry
};
// The entries a file of size bytes holds (see entryspan).
entryspan entriesin(int64_t size, size_t keylen);

// Whether the file holds exactly `slots` entries, as the header's slot count says.
bool slotsfit(int32_t slots, int64_t size, size_t keylen);

// Whether entry number e is one of the `held` entries of the file.
inline bool inentries(int32_t e, int32_t held) {
    return e >= 0 && e < held;
}
// Whether a link or a directory slot is none (-1) or one of the `held` entries.
inline bool linkfits(int32_t link, int32_t held) {
    return link == kNoEntry || inentries(link, held);
}

// The first entry of the list: the head of the lowest bucket that names one (whatever it
// names); -1 when every bucket is empty.
int32_t listhead(const int32_t heads[256]);

// The header's bytes that are not numbers, the format byte (1) and the end byte ('Z'): what
// is wrong with them, one text each ("format byte 02h"); none when both are right.
std::vector<std::string> headerbytefaults(const unsigned char* header);

}  // namespace storage
