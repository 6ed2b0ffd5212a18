/*
 * Decodes the raw bytes of FoxPro fields and memo blocks into values. The field decoders check no
 * lengths, so the caller must supply all 4 or 8 bytes; timestampof splits its eight into two
 * integerof calls and passes the day to civil. readfoxpromemo takes the block size that
 * foxproblocksize decodes and tests each range against the file's size before reading it.
 */
#include "storage/foxpro.h"

#include <cstring>

#include "storage/bytes.h"
#include "storage/dbformat.h"
#include "storage/dbtable.h"

// The format: storage/foxpro.h.

namespace storage::dbf {

namespace {

constexpr int kHeaderBytes = 512;  // the .fpt header, whatever the block size
constexpr int kHeadSize = 8;       // type and length before a text's data
constexpr int64_t kJulian1970 = 2440588;

uint32_t be32(const unsigned char* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

uint64_t le64(const char* c) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(c);
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// The civil date of a day counted from 1970-01-01 (the proleptic Gregorian calendar).
date civil(int64_t days) {
    // Moves day 0 to 1 March of year 0, so a leap day ends its year. Day 0 of 1970 becomes 719468:
    // era 4, yoe 369, doy 306, mp 10, which gives 1 January 1970.
    days += 719468;
    // Division truncates toward zero, so negative days are shifted first to round down: -1 falls
    // in era -1, keeping doe within 0 to 146096.
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t doe = days - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    const int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    return date{static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)};
}

}  // namespace

bool isnull(const dbtable& table, const char* data, int16_t n) {
    if (!isvisualfoxpro(formatof(table.version()))) return false;
    const unsigned char* d = table.descriptor(n);
    if (d == nullptr || (d[kFieldFlags] & kFlagNullable) == 0) return false;
    int bit = 0;
    // System fields take no bit: if fields 1 and 3 are the nullable user fields before field 4,
    // field 4 has bit 2.
    for (int16_t i = 1; i < n; ++i) {
        const unsigned char* o = table.descriptor(i);
        if ((o[kFieldFlags] & kFlagNullable) != 0 && (o[kFieldFlags] & kFlagSystem) == 0) ++bit;
    }
    // The flags field is located by adding up the lengths before it; data lacks the flag byte,
    // hence reclen() - 1 below.
    size_t at = 0;
    for (int16_t i = 1; i <= table.fieldcount(); ++i) {
        const unsigned char* o = table.descriptor(i);
        if (o[kFieldType] == static_cast<unsigned char>(kTypeNullFlags)) {
            // A flags field too short for the bit, or past the record, says nothing.
            if (bit / 8 >= o[kFieldLength] || at + o[kFieldLength] > size_t(table.reclen() - 1)) {
                return false;
            }
            return (static_cast<unsigned char>(data[at + bit / 8]) >> (bit % 8) & 1) != 0;
        }
        at += o[kFieldLength];
    }
    return false;
}

int32_t integerof(const char* p) {
    return get32(reinterpret_cast<const unsigned char*>(p));
}

double doubleof(const char* p) {
    const uint64_t bits = le64(p);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

int64_t currencyof(const char* p) {
    return static_cast<int64_t>(le64(p));
}

valuestatus timestampof(const char* p, timestamp* out) {
    // Tested before decoding, since eight spaces would read as a nonzero day with milliseconds out
    // of range and give notvalue.
    if (std::memcmp(p, "        ", 8) == 0) return blank;
    const int64_t day = integerof(p);
    const int64_t ms = integerof(p + 4);
    if (day == 0) return blank;
    if (ms < 0 || ms >= 86400000) return notvalue;
    // Filled locally so that out changes only on ok. 45296789 ms becomes 12:34:56.789.
    timestamp t;
    t.day = civil(day - kJulian1970);
    if (!isdate(t.day)) return notvalue;
    t.hour = static_cast<int>(ms / 3600000);
    t.minute = static_cast<int>(ms / 60000 % 60);
    t.second = static_cast<int>(ms / 1000 % 60);
    t.millisecond = static_cast<int>(ms % 1000);
    *out = t;
    return ok;
}

int foxproblocksize(const unsigned char* header) {
    return static_cast<int>((header[6] << 8) | header[7]);
}

int32_t foxpronextblock(const unsigned char* header) {
    return static_cast<int32_t>(be32(header));
}

valuestatus readfoxpromemo(const datafile& file, int32_t block, int blocksize, std::string* out,
                           int* err) {
    out->clear();
    // Widened before multiplying so a large block number cannot overflow. With 64-byte blocks,
    // block 7 starts at 448 and is refused; block 8 starts at 512 and passes.
    const int64_t start = static_cast<int64_t>(block) * blocksize;
    if (block < 1 || blocksize < 1 || start < kHeaderBytes || start + kHeadSize > file.size()) {
        return memodamaged;
    }
    unsigned char head[kHeadSize];
    if (!file.read(start, head, sizeof head)) {
        *err = file.error();
        return memofailed;
    }
    // Kept in 64 bits so a length above 2147483647 stays positive; the size test precedes resize,
    // so a damaged length cannot force a huge allocation.
    const int64_t length = be32(head + 4);
    if (start + kHeadSize + length > file.size()) return memodamaged;
    out->resize(static_cast<size_t>(length));
    // A text of length zero needs no read and is ok.
    if (!out->empty() && !file.read(start + kHeadSize, out->data(), out->size())) {
        *err = file.error();
        out->clear();
        return memofailed;
    }
    return ok;
}

}  // namespace storage::dbf
