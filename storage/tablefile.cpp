/*
 * Reads a table's header and field descriptors into a layout, judges from a record's zero bytes
 * whether the disk took only part of it, and puts a mismatch of lengths into words. Only
 * readlayout touches the file; the record tests work on bytes the caller has already read.
 * layoutfault compares the lengths of a layout that readlayout has filled.
 */
#include "storage/tablefile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace storage::dbf {

readresult readlayout(const datafile& file, layout* out) {
    out->fields.clear();
    if (!file.read(0, out->header, kHeaderSize)) {
        return file.error() != 0 ? readresult::unreadable : readresult::shortheader;
    }
    const int64_t hlen = out->headerlen();
    if (hlen < kHeaderSize + 1 || file.size() < hlen) return readresult::badlength;
    std::vector<unsigned char> area(static_cast<size_t>(hlen - kHeaderSize));
    if (!file.read(kHeaderSize, area.data(), area.size())) return readresult::unreadable;
    for (int64_t at = kHeaderSize; at < hlen; at += kDescriptorSize) {
        const unsigned char* d = area.data() + (at - kHeaderSize);
        if (*d == kTerminator) return readresult::ok;
        // A header length of 65 just fits one descriptor, 32 to 64; the next pass then finds the
        // terminator at 64.
        if (at + kDescriptorSize > hlen - 1) break;  // no room for it and the 0x0D
        descriptor desc;
        std::memcpy(desc.data(), d, kDescriptorSize);
        out->fields.push_back(desc);
    }
    return readresult::noterminator;
}

namespace {

bool allzero(const unsigned char* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (p[i] != 0) return false;
    return true;
}

}  // namespace

bool tornfirst(int64_t at, const unsigned char* rec, size_t reclen) {
    if (reclen == 0 || (rec[0] != 0 && rec[0] != kEndMarker)) return false;
    const int64_t end = at + static_cast<int64_t>(reclen);
    // A 338-byte record at offset 1000 has 1024 here, so the 23 bytes after its flag must be zero.
    const int64_t firstend = std::min(end, (at / kDiskBlock + 1) * kDiskBlock);
    return allzero(rec + 1, static_cast<size_t>(firstend - at - 1));
}

bool blankend(int64_t at, const unsigned char* rec, size_t reclen) {
    const int64_t end = at + static_cast<int64_t>(reclen);
    // Taking end - 1 finds the block of the last byte: a record from 1000 to 1338 gives 1024, and
    // 314 bytes to test. A record inside one block fails the test below.
    const int64_t lastblock = (end - 1) / kDiskBlock * kDiskBlock;
    return lastblock > at && allzero(rec + (lastblock - at), static_cast<size_t>(end - lastblock));
}

std::string layoutfault(const layout& t) {
    char text[100] = {};
    const long long fields = static_cast<long long>(t.fields.size());
    if (t.headerlen() != t.descriptorslength()) {
        std::snprintf(text, sizeof text, "header length %d, its %lld field descriptors make %lld",
                      t.headerlen(), fields, static_cast<long long>(t.descriptorslength()));
    } else if (t.reclen() != t.fieldslength()) {
        std::snprintf(text, sizeof text, "record length %d, its %lld fields make %lld", t.reclen(),
                      fields, static_cast<long long>(t.fieldslength()));
    }
    return text;
}

}  // namespace storage::dbf
