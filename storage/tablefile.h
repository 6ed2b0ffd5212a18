// The dBASE III table file, named once: its layout, the order of a guarded write's writes,
// the seal, and reading the header and the descriptors from a file. The table class, the
// typed values and the store's check and repair read tables through it.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "storage/bytes.h"
#include "storage/datafile.h"

/*
** Table file format (dBASE III, version byte 3). Numbers are little-endian.
**
** Header, 32 bytes at offset 0:
**    0   1  version byte, 3 (83h: a table with memo fields, storage/memofile.h)
**    1   3  date of the last change: year - 1900, month 1-12, day 1-31
**    4   4  record count
**    8   2  header length: 32 + 32 x number of fields + 1
**   10   2  record length: 1 + sum of the field lengths
**   12   2  reserved, 0
**   14   1  transaction byte: 1 while a guarded write is under way, else 0 (no other
**           value is a table's)
**   15   1  encryption byte, 0 (dBASE IV writes 1 for records it encrypted: such a table's
**           records are not its fields' text)
**   16  12  reserved, 0
**   28   1  index byte, 0 (a 1 is reported by the open as status 3)
**   29   1  language byte: the code page of the text, as later dBASE versions read it;
**           0 unless setlanguage() is called (the book store writes 01h, code page 437)
**   30   2  reserved, 0
**
** Field descriptors, 32 bytes each from offset 32, in field order:
**    0  11  name, ASCII, zero-filled (11 characters fill it with no terminator)
**   11   1  type byte ('C' character, 'N' numeric, stored unchanged)
**   12   4  0
**   16   1  field length, unsigned
**   17   1  decimal count
**   18   2  0
**   20   1  work-area byte
**   21  11  0
**
** One byte 0x0D ends the descriptors; in the tables this program writes it is the last byte
** of the header (offset header length - 1). Other programs' tables may keep more bytes in the
** header after it (FoxPro's 263-byte backlink), so the descriptors are read up to the 0x0D,
** however many there are, and never past the header length. A header length other than the
** descriptors', or a record length other than their fields' (layoutfault), puts the records
** elsewhere than the descriptors say: such a table's records are neither checked nor
** repaired.
**
** Record n (from 0) starts at header length + n x record length: a flag byte, ' ' live or
** '*' deleted, then the fields' bytes in descriptor order, each exactly its length, no
** separators. One byte 0x1A follows the last record (or the 0x0D when there are none);
** other programs may leave it out, so an append goes right after the last record the header
** counts, whatever follows it, and writes the 0x1A behind the new record. A new table is
** 34 bytes: the header, 0x0D, 0x1A.
**
** The order of a guarded write's writes (append, update, delete, recall), each a write of
** its own:
**   W1. byte 14 = 1, then the date;
**   W2. the record's bytes: for an append the new record and 0x1A behind it, for an update
**       its data, for a delete or a recall its flag byte;
**   W3. for an append, the record count one higher;
**   W4. byte 14 = 0, then the date.
** Every write lands in the file in the order issued (storage/datafile.h). From these writes
** follow the invariants every reader of the file relies on:
**   T1. A counted record is whole: the count covers a new record only after its bytes and
**       the 0x1A behind it are written (W2 before W3). A process killed at any instant
**       leaves the table before the append, the table after it, or byte 14 at 1 with the
**       count unchanged and the new record, whole or in part, behind the counted ones; a
**       repair then keeps every whole record (storage/storecheck.h).
**   T2. Byte 14 is 1 from before the first byte of record data to after the last (W1, W4):
**       a table whose byte 14 is 0 holds no write half made.
**   T3. A guarded write that fails puts back what it wrote: the record's bytes and the
**       file's length, the count, then the date and byte 14 as they were, byte 14 last. So
**       a failed append leaves the file byte for byte as before, and the next one lands
**       where it belongs.
**   T4. A clean close of a consistent table (byte 14 at 0, exactly the counted records and
**       the 0x1A) seals it (storage/datafile.h) with the digest of its 32 header bytes and
**       of the number of its records flagged deleted, as the program that closes it knows
**       that number (tableseal; none unless it says, and then the digest of the header
**       alone): an open of a sealed table may trust its count, and its live records to be
**       the count less that number, without a scan. Any write breaks the seal first.
** What reaches the disk. Until a sync, the system writes a file's blocks, and its length, in
** any order; a block (512 bytes, or a multiple) goes whole, with every byte the system held
** for it at that moment. So a power cut may leave an append torn: a block of its record
** still as it was before the append (zero bytes past the file's old end, or the old 0x1A
** where the new record's flag goes), the file's length covering it, the count too.
**   T5. A whole record is told from one an append left torn by the bytes at both its ends,
**       which the append writes in the first and the last block it touches: the flag byte,
**       ' ' or '*' where the old 0x1A stood, and the byte behind the record, the 0x1A the
**       append wrote or the next append's flag, never zero (tornrecord). A record whose flag
**       is zero or 0x1A with zero bytes after it to its block's end, or one followed by a zero
**       byte whose bytes in the block of its last byte are zero, was torn: the last records
**       torn are cut, a live one torn among whole ones is marked deleted, each kept aside
**       (storage/aside.h). The test is whole for records that span at most two blocks and
**       whose last byte shares its block with the byte behind: records of an even length
**       below 512 bytes (the header's length is odd), as the book table's 338.
*/

namespace storage::dbf {

constexpr int kHeaderSize = 32;              // the header before the descriptors
constexpr int kDescriptorSize = 32;          // one field descriptor
constexpr unsigned char kTerminator = 0x0D;  // ends the descriptors
constexpr unsigned char kEndMarker = 0x1A;   // follows the last record
//@{
// A record's flag byte: live, deleted.
constexpr unsigned char kLive = ' ', kDeleted = '*';
//@}

//@{
// Header offsets.
constexpr int kVersion = 0, kDate = 1, kCount = 4, kHeaderLength = 8, kRecordLength = 10,
              kTransaction = 14, kEncryption = 15, kIndexByte = 28, kLanguage = 29;
//@}
// The language byte's code page 437 (the PC's characters), as later dBASE versions mark it.
constexpr unsigned char kCodePage437 = 0x01;
//@{
// Descriptor offsets.
constexpr int kFieldName = 0, kFieldNameSize = 11, kFieldType = 11, kFieldLength = 16,
              kFieldDecimals = 17, kFieldWorkArea = 20;
//@}

// One field descriptor as the file holds it.
using descriptor = std::array<unsigned char, kDescriptorSize>;

// The header and the descriptors of one table, as read from its file.
struct layout {
    unsigned char header[kHeaderSize] = {};  // the header's bytes
    std::vector<descriptor> fields;          // the descriptors, field 1 first

    // The record count.
    int32_t count() const { return get32(header + kCount); }
    // The header length: where the records begin.
    uint16_t headerlen() const { return get16(header + kHeaderLength); }
    // The record length, with the flag byte.
    uint16_t reclen() const { return get16(header + kRecordLength); }
    // The whole records a file of size bytes holds after the header (0 when it ends inside
    // the header, or the record length is 0).
    int64_t recordsin(int64_t size) const {
        return reclen() == 0 || size <= headerlen() ? 0 : (size - headerlen()) / reclen();
    }
    // The file offset of record recno.
    int64_t recoffset(int64_t recno) const {
        return static_cast<int64_t>(headerlen()) + static_cast<int64_t>(recno) * reclen();
    }
    // Offset of field f (from 1) within a record's data, after the flag byte.
    size_t fieldoffset(int f) const {
        size_t at = 0;
        for (int i = 1; i < f; ++i) at += fields[static_cast<size_t>(i - 1)][kFieldLength];
        return at;
    }
    // The length of field f (from 1).
    uint8_t fieldlength(int f) const { return fields[static_cast<size_t>(f - 1)][kFieldLength]; }
    // The header length the descriptors make: 32 + 32 x fields + 1.
    int64_t descriptorslength() const {
        return kHeaderSize + kDescriptorSize * static_cast<int64_t>(fields.size()) + 1;
    }
    // The record length the fields make: 1 + the fields' lengths.
    int64_t fieldslength() const {
        return 1 + static_cast<int64_t>(fieldoffset(int(fields.size()) + 1));
    }
};

// The digest a clean close seals a table with (T4): that of its 32 header bytes, and of the
// number of records flagged deleted when there are any.
inline uint64_t tableseal(const unsigned char* header, int32_t deleted = 0) {
    const uint64_t h = digest(header, kHeaderSize);
    if (deleted == 0) return h;
    unsigned char n[4];
    put32(n, deleted);
    return digest(n, sizeof n, h);
}

// The smallest block a disk writes whole; the larger ones are multiples of it.
constexpr int64_t kDiskBlock = 512;

// T5, for the record at file offset at, its reclen bytes in rec (the flag byte first):
// whether its first block is as before an append (its flag zero or 0x1A, zero bytes after it
// to the block's end);
bool tornfirst(int64_t at, const unsigned char* rec, size_t reclen);
// whether its bytes in the block of its last byte, past its first block, are all zero;
bool blankend(int64_t at, const unsigned char* rec, size_t reclen);
// and whether, followed by the byte next (-1 when the file ends behind it), an append left it
// torn: tornfirst, or blankend with a zero byte behind.
inline bool tornrecord(int64_t at, const unsigned char* rec, size_t reclen, int next) {
    return tornfirst(at, rec, reclen) || (next == 0 && blankend(at, rec, reclen));
}

// What keeps a table's records from being where its descriptors put them, in a few words
// ("header length 385, its 10 field descriptors make 353"), or empty: a header length other
// than the descriptors', a record length other than their fields'. A table this program
// wrote has neither; reading records of such a table at the header's offsets reads them at
// the wrong bytes, so its records are neither checked nor repaired.
std::string layoutfault(const layout& t);

// What readlayout found.
enum class readresult {
    ok,
    shortheader,   // the file is shorter than 32 bytes
    badlength,     // a header length below 33, or longer than the file
    noterminator,  // no 0x0D where a descriptor could begin, inside the header
    unreadable,    // a read failed; the file's error tells why
};

// Reads the header and the descriptors up to the 0x0D that ends them (never past the
// header length). The descriptors read before a fault are kept.
readresult readlayout(const datafile& file, layout* out);

// Gives records `from` to records - 1 (from 0 when no `from` is given) to each(recno, bytes),
// in order, read a mebibyte or so at a time (never the whole table in memory); false when a
// read fails (the file's error says why).
template <typename F>
bool eachrecord(const datafile& file, const layout& t, int64_t from, int64_t records, F&& each) {
    const size_t reclen = t.reclen();
    if (reclen == 0) return records <= from;
    const int64_t per = static_cast<int64_t>(std::max<size_t>(1, (size_t(1) << 20) / reclen));
    std::vector<unsigned char> chunk(static_cast<size_t>(per) * reclen);
    for (int64_t r = std::max<int64_t>(from, 0); r < records; r += per) {
        const size_t n = static_cast<size_t>(std::min(per, records - r));
        if (!file.read(t.recoffset(r), chunk.data(), n * reclen)) return false;
        for (size_t i = 0; i < n; ++i) each(r + static_cast<int64_t>(i), chunk.data() + i * reclen);
    }
    return true;
}
// The same from record 0.
template <typename F>
bool eachrecord(const datafile& file, const layout& t, int64_t records, F&& each) {
    return eachrecord(file, t, 0, records, each);
}

}  // namespace storage::dbf
