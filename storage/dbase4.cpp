#include "storage/dbase4.h"

#include <cstring>

#include "storage/bytes.h"

// The format: storage/dbase4.h.

namespace storage::dbf {

namespace {

constexpr int kHeadSize = 8;

}  // namespace

int dbase4blocksize(const unsigned char* header) {
    const int size = get16(header + kDbase4BlockSizeAt);
    return size == 0 ? 512 : size;
}

valuestatus readdbase4memo(const datafile& file, int32_t block, int blocksize, std::string* out,
                           int* err) {
    out->clear();
    const int64_t start = static_cast<int64_t>(block) * blocksize;
    if (block < 1 || blocksize < kHeadSize || start + kHeadSize > file.size()) return memodamaged;
    unsigned char head[kHeadSize];
    if (!file.read(start, head, sizeof head)) {
        *err = file.error();
        return memofailed;
    }
    const int64_t length = static_cast<uint32_t>(get32(head + 4));
    // The length counts the head; one that runs past the file is a damaged text, never a
    // reason to read (or allocate) past it.
    if (std::memcmp(head, kDbase4TextMark, sizeof kDbase4TextMark) != 0 || length < kHeadSize ||
        start + length > file.size()) {
        return memodamaged;
    }
    out->resize(static_cast<size_t>(length - kHeadSize));
    if (!out->empty() && !file.read(start + kHeadSize, out->data(), out->size())) {
        *err = file.error();
        out->clear();
        return memofailed;
    }
    return ok;
}

}  // namespace storage::dbf
