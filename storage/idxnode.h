// idxnode: one entry of a key index in memory, passed by value.
#pragma once

#include <cstddef>
#include <cstdint>

struct idxnode {
    int32_t self = -1;   // the entry's number
    int32_t next = -1;   // following entry in key order, or -1
    int32_t prev = -1;   // preceding entry in key order, or -1
    int32_t recno = -1;  // record number in the table file
    char key[255] = {};  // the first key-length bytes come from the file, the rest are 0
};

namespace storage {

// strncmp over len bytes, unsigned, of a stored key of keylen bytes (read as if zeros
// followed it) against a text. Never reads a stored key past keylen bytes.
inline int keycmp(const char* stored, size_t keylen, const char* text, size_t len) {
    for (size_t i = 0; i < len; ++i) {
        unsigned char a = i < keylen ? static_cast<unsigned char>(stored[i]) : 0;
        unsigned char b = static_cast<unsigned char>(text[i]);
        if (a != b) return a < b ? -1 : 1;
        if (a == 0) return 0;
    }
    return 0;
}

}  // namespace storage
