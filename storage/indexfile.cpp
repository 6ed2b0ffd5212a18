/*
 * Checks an index file's size, slot count, directory and fixed header bytes from values the caller
 * passes in, without reading the file.
 */
#include "storage/indexfile.h"

#include <cstdio>

namespace storage {

entryspan entriesin(int64_t size, size_t keylen) {
    entryspan s;
    const int64_t body = size - kIndexHeader;
    if (body <= 0) return s;
    const int64_t esize = static_cast<int64_t>(entrysize(keylen));
    const int64_t held = body / esize;
    s.held = held > INT32_MAX ? INT32_MAX : static_cast<int32_t>(held);
    // Uses the capped held, so entries past INT32_MAX count as over; 2100 bytes with 10-byte keys
    // give body 39, held 1, over 17.
    s.over = body - static_cast<int64_t>(s.held) * esize;
    return s;
}

bool slotsfit(int32_t slots, int64_t size, size_t keylen) {
    // Entry number slots would start where the last one ends, so a trailing partial entry fails
    // too.
    return slots >= 0 && size == entryoffset(slots, keylen);
}

int32_t listhead(const int32_t heads[256]) {
    // Buckets go by unsigned first key byte, so the lowest one in use starts the key order.
    for (int b = 0; b < 256; ++b) {
        if (heads[b] != kNoEntry) return heads[b];
    }
    return kNoEntry;
}

std::vector<std::string> headerbytefaults(const unsigned char* h) {
    std::vector<std::string> out;
    char text[40];
    if (h[kIndexFormat] != 1) {
        std::snprintf(text, sizeof text, "format byte %02Xh", h[kIndexFormat]);
        out.push_back(text);
    }
    if (h[kIndexEndByte] != 'Z') {
        std::snprintf(text, sizeof text, "end byte %02Xh", h[kIndexEndByte]);
        out.push_back(text);
    }
    return out;
}

}  // namespace storage
