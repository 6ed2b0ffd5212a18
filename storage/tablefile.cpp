/*
 * Loads a table's header and descriptors into a layout, then checks its lengths against those
 * descriptors; layoutfault reads no file, so readlayout must have filled the layout first.
 */
#include "storage/tablefile.h"

#include <cstdio>
#include <cstring>

namespace storage::dbf {

readresult readlayout(const datafile& file, layout* out) {
    out->fields.clear();
    if (!file.read(0, out->header, kHeaderSize)) {
        // A failed read that leaves no error means the file ended early.
        return file.error() != 0 ? readresult::unreadable : readresult::shortheader;
    }
    const int64_t hlen = out->headerlen();
    // The minimum of 33 leaves area at least one byte, so the first terminator test stays in
    // bounds.
    if (hlen < kHeaderSize + 1 || file.size() < hlen) return readresult::badlength;
    std::vector<unsigned char> area(static_cast<size_t>(hlen - kHeaderSize));
    if (!file.read(kHeaderSize, area.data(), area.size())) return readresult::unreadable;
    for (int64_t at = kHeaderSize; at < hlen; at += kDescriptorSize) {
        const unsigned char* d = area.data() + (at - kHeaderSize);
        if (*d == kTerminator) return readresult::ok;
        // With header length 65, the descriptor at 32 fits (64 > 64 is false); with 64 it does
        // not.
        if (at + kDescriptorSize > hlen - 1) break;  // no room for it and the 0x0D
        descriptor desc;
        std::memcpy(desc.data(), d, kDescriptorSize);
        out->fields.push_back(desc);
    }
    return readresult::noterminator;
}

std::string layoutfault(const layout& t) {
    char text[100] = {};
    const long long fields = static_cast<long long>(t.fields.size());
    // A header mismatch hides any record length mismatch; text stays empty when both agree.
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
