// The input of the whole-store fuzz target: the three files of a book store in one run of
// bytes. Byte 0 says which files are there (bit 0 TH.DBF, bit 1 Th.001, bit 2 Th.002); bytes
// 1-3 and 4-6 are the lengths of the table and of the ISBN index (little-endian, cut to
// what follows); then the table's bytes, the ISBN index's, and the title index's: the rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzzstore {

struct files {
    bool present[3] = {true, true, true};
    std::string bytes[3];  // TH.DBF, Th.001, Th.002
};

inline const char* const kNames[3] = {"TH.DBF", "Th.001", "Th.002"};

inline files unpack(const uint8_t* data, size_t size) {
    files f;
    if (size < 7) return f;
    size_t lengths[2];
    for (int i = 0; i < 2; ++i) {
        const uint8_t* p = data + 1 + 3 * i;
        lengths[i] = size_t(p[0]) | size_t(p[1]) << 8 | size_t(p[2]) << 16;
    }
    size_t at = 7;
    for (int i = 0; i < 3; ++i) {
        f.present[i] = (data[0] >> i) & 1;
        size_t n = i < 2 ? lengths[i] : size - at;
        if (n > size - at) n = size - at;
        f.bytes[i].assign(reinterpret_cast<const char*>(data + at), n);
        at += n;
    }
    return f;
}

inline std::string pack(const files& f) {
    std::string out(7, '\0');
    for (int i = 0; i < 3; ++i) out[0] = char(out[0] | (f.present[i] ? 1 << i : 0));
    for (int i = 0; i < 2; ++i) {
        const size_t n = f.bytes[i].size();
        for (int b = 0; b < 3; ++b) out[size_t(1 + 3 * i + b)] = char((n >> (8 * b)) & 0xFF);
    }
    for (const std::string& b : f.bytes) out += b;
    return out;
}

}  // namespace fuzzstore
