// storefile: what start-up finds of one file of the book store, looked at with the system's
// own calls before the table and index classes open it, so that a file the program could
// not write, or would have to create over, is found while nothing has been touched yet.
#pragma once

#include <cstddef>

#include "storage/datafile.h"
#include "storage/tablefile.h"

struct storefile {
    // `error` of something that is not a plain file
    static constexpr int kNotRegular = storage::kNotRegularFile;
    static constexpr int kHeadLen = storage::dbf::kHeaderSize;  // a table's header

    bool present = false;  // a file of that name exists (a dangling link does not)
    // 0 when it opened for reading and writing (or reading, see lookat); else the system's
    // error number (errno) of that open, or kNotRegular.
    int error = 0;
    long size = 0;                      // its length in bytes
    unsigned char head[kHeadLen] = {};  // its first bytes, zero past its end
};

// Looks at the file `name`: opens it for reading and writing (for reading only, unless
// forwriting) without waiting (a FIFO or a device does not block), reads its first bytes and
// closes it again. Nothing is written.
storefile lookat(const char* name, bool forwriting = true);

// The reason a present file cannot be used, in the system's words ("Permission denied").
const char* reason(const storefile& f);
