// The layout of a dBASE III table file, named once: the header's fields, the descriptors', and
// reading both from a file. The table class and the store's check and repair read tables
// through it. (The format itself is told beside the table class, in dbtable.cpp.)
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "storage/bytes.h"
#include "storage/datafile.h"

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
              kTransaction = 14, kIndexByte = 28, kLanguage = 29;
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
    // The file offset of record recno.
    int64_t recoffset(int32_t recno) const {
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
        if (!file.read(t.recoffset(static_cast<int32_t>(r)), chunk.data(), n * reclen))
            return false;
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
