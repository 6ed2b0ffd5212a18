// The input of the whole-store fuzz target: the files of a book store in one run of bytes.
// Byte 0 says which files are there (bit 0 TH.DBF, bit 1 Th.001, bit 2 Th.002, bit 3 the
// transactions table THLOG.DBF, bit 4 the ISBN index's key order Th.O01, bit 5 the title
// index's Th.O02, bit 6 the change journal TH.JNL), and bit 7 whether the key orders are
// bound to the index files as the target writes them (their device, inode and sampled
// entries, so that an order is taken as made for its index and its blocks are read); bytes
// 1-18 are the lengths of each file but the journal, three bytes each (little-endian, cut to
// what follows); then the files' bytes in that order, the journal's the rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzzstore {

constexpr int kFiles = 7;
constexpr size_t kHead = 1 + 3 * (kFiles - 1);

struct files {
    bool present[kFiles] = {true, true, true, true, true, true, false};
    std::string bytes[kFiles];  // TH.DBF, Th.001, Th.002, THLOG.DBF, Th.O01, Th.O02, TH.JNL
    bool bind = false;          // the key orders bound to the index files as written
};

inline const char* const kNames[kFiles] = {"TH.DBF", "Th.001", "Th.002", "THLOG.DBF",
                                           "Th.O01", "Th.O02", "TH.JNL"};
constexpr int kFirstOrder = 4;  // Th.O01; Th.O02 follows, the key order of index file i + 1
constexpr int kJournal = kFiles - 1;

inline files unpack(const uint8_t* data, size_t size) {
    files f;
    if (size < kHead) return f;
    size_t lengths[kFiles - 1];
    for (int i = 0; i < kFiles - 1; ++i) {
        const uint8_t* p = data + 1 + 3 * i;
        lengths[i] = size_t(p[0]) | size_t(p[1]) << 8 | size_t(p[2]) << 16;
    }
    size_t at = kHead;
    for (int i = 0; i < kFiles; ++i) {
        f.present[i] = (data[0] >> i) & 1;
        f.bind = (data[0] >> 7) & 1;
        size_t n = i < kFiles - 1 ? lengths[i] : size - at;
        if (n > size - at) n = size - at;
        f.bytes[i].assign(reinterpret_cast<const char*>(data + at), n);
        at += n;
    }
    return f;
}

inline std::string pack(const files& f) {
    std::string out(kHead, '\0');
    for (int i = 0; i < kFiles; ++i) out[0] = char(out[0] | (f.present[i] ? 1 << i : 0));
    if (f.bind) out[0] = char(out[0] | 0x80);
    for (int i = 0; i < kFiles - 1; ++i) {
        const size_t n = f.bytes[i].size();
        for (int b = 0; b < 3; ++b) out[size_t(1 + 3 * i + b)] = char((n >> (8 * b)) & 0xFF);
    }
    for (const std::string& b : f.bytes) out += b;
    return out;
}

}  // namespace fuzzstore
