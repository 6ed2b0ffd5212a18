// idxnode: one entry of a key index in memory, passed by value. Its place in the file and
// the file's layout are storage/indexfile.h's.
#pragma once

#include <cstdint>

struct idxnode {
    int32_t self = -1;   // the entry's number
    int32_t next = -1;   // following entry in key order, or -1
    int32_t prev = -1;   // preceding entry in key order, or -1
    int32_t recno = -1;  // record number in the table file
    char key[255] = {};  // the first key-length bytes come from the file, the rest are 0
};
