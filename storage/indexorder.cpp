/*
 * Stores a list of entry numbers in a side file and reads it back, using digests to decide whether
 * its bytes can be used. Writing builds the whole image in memory and puts it in place by a
 * rename. Reading starts with open, which loads and verifies the header alone; it must return true
 * first, since it sizes the per-block state that at() indexes. madefor then compares the index's
 * identity and sample, fetching its picks through at(). Each block is verified on first use, and a
 * failure raises damaged_, which stays set until the next open.
 */
#include "storage/indexorder.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "storage/bytes.h"
#include "storage/indexfile.h"

namespace storage {

namespace {

constexpr char kMagic[8] = {'K', 'E', 'Y', 'O', 'R', 'D', '0', '1'};
constexpr int kFixed = 48;        // the header before the block digests
constexpr int32_t kBlock = 1024;  // entry numbers a block
constexpr int32_t kMaxBlocks = (INT32_MAX / kBlock) + 1;

uint64_t get64(const unsigned char* p) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= uint64_t(p[i]) << (8 * i);
    return v;
}
void put64(unsigned char* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Rounds up so that a partial last block counts: 1025 entries give (1025 + 1023) / 1024 = 2
// blocks, and 0 entries give none.
int32_t blocksof(int32_t count) {
    return (count + kBlock - 1) / kBlock;
}

// The final 8 bytes are the header's own digest; with 2 blocks the entry numbers start at 48 + 16
// + 8 = 72.
int64_t headersize(int32_t blocks) {
    return kFixed + 8 * int64_t(blocks) + 8;
}

// The index file's device and inode.
bool identity(const datafile& index, uint64_t* dev, uint64_t* ino) {
    struct stat st;
    if (!index.isopen() || stat(index.path().c_str(), &st) != 0) return false;
    *dev = uint64_t(st.st_dev);
    *ino = uint64_t(st.st_ino);
    return true;
}

}  // namespace

// The digest of the record numbers and keys of four entries, each one of the first covers.
uint64_t sampleof(const datafile& index, size_t keylen, int32_t covers, const int32_t picks[4]) {
    uint64_t h = digest(nullptr, 0);
    unsigned char entry[255 + kEntryLinks];
    for (int k = 0; k < 4; ++k) {
        const int32_t e = picks[k];
        if (e < 0 || e >= covers) return 0;
        if (!index.read(entryoffset(e, keylen), entry, entrysize(keylen))) return 0;
        // Bytes before the record number stay out of the digest, and each result is passed into
        // the next, chaining the four picks in order.
        h = digest(entry + kEntryRecno, entrysize(keylen) - kEntryRecno, h);
    }
    return h;
}

uint64_t ordersample(const datafile& index, size_t keylen, int32_t covers, int32_t count,
                     const int32_t* order) {
    if (covers <= 0) return 0;
    // With covers 10 and count 5 the picks are order[0], order[2], order[4] and slot 9; with count
    // 0 all four are slot 9.
    const int32_t picks[4] = {count > 0 ? order[0] : covers - 1,
                              count > 0 ? order[count / 2] : covers - 1,
                              count > 0 ? order[count - 1] : covers - 1, covers - 1};
    return sampleof(index, keylen, covers, picks);
}

bool orderfile::open(const char* path, size_t keylen) {
    damaged_ = false;
    if (!file_.open(path, false)) return false;
    unsigned char h[kFixed];
    if (!file_.read(0, h, kFixed) || std::memcmp(h, kMagic, sizeof kMagic) != 0 ||
        get16(h + 16) != keylen) {
        return false;
    }
    keylen_ = keylen;
    covers_ = get32(h + 8);
    count_ = get32(h + 12);
    if (covers_ < 0 || count_ < 0 || count_ > covers_) return false;
    const int32_t blocks = blocksof(count_);
    if (blocks > kMaxBlocks) return false;
    entries_ = headersize(blocks);
    // The exact length is required before the header buffer is allocated, so a count read from the
    // file cannot ask for more memory than the file's own size.
    if (file_.size() != entries_ + 4 * int64_t(count_)) return false;
    std::vector<unsigned char> head(static_cast<size_t>(entries_));
    if (!file_.read(0, head.data(), head.size())) return false;
    if (get64(head.data() + entries_ - 8) != digest(head.data(), head.size() - 8)) return false;
    dev_ = get64(h + 24);
    ino_ = get64(h + 32);
    sample_ = get64(h + 40);
    blockdigest_.resize(size_t(blocks));
    for (int32_t b = 0; b < blocks; ++b)
        blockdigest_[size_t(b)] = get64(head.data() + kFixed + 8 * b);
    checked_.assign(size_t(blocks), 0);
    return true;
}

bool orderfile::madefor(const datafile& index, int32_t slots) const {
    uint64_t dev = 0, ino = 0;
    if (!file_.isopen() || !identity(index, &dev, &ino) || dev != dev_ || ino != ino_ ||
        covers_ > slots) {
        return false;
    }
    if (covers_ == 0) return count_ == 0;
    int32_t picks[4] = {covers_ - 1, covers_ - 1, covers_ - 1, covers_ - 1};
    if (count_ > 0) {
        // These picks must match those of ordersample, or the digests would differ for an
        // unchanged index.
        picks[0] = at(0);
        picks[1] = at(count_ / 2);
        picks[2] = at(count_ - 1);
    }
    return !damaged_ && sampleof(index, keylen_, covers_, picks) == sample_;
}

int32_t orderfile::at(int32_t i) const {
    if (i < 0 || i >= count_) return -1;
    const size_t b = size_t(i / kBlock);
    // The first request in a block verifies all of it: with count 1500, i = 1200 falls in block 1,
    // which starts at entry 1024 and holds 476 numbers, 1904 bytes.
    if (checked_[b] == 0) {
        const int32_t first = int32_t(b) * kBlock;
        const size_t n = size_t(std::min(kBlock, count_ - first)) * 4;
        const unsigned char* p = file_.bytes(entries_ + 4 * int64_t(first), n);
        std::vector<unsigned char> copy;
        if (p == nullptr) {
            copy.resize(n);
            if (!file_.read(entries_ + 4 * int64_t(first), copy.data(), n)) copy.clear();
            p = copy.empty() ? nullptr : copy.data();
        }
        // A block that cannot be read gets the same verdict as one with a wrong digest, and the
        // verdict is kept, so the block is not tried again.
        checked_[b] = p != nullptr && digest(p, n) == blockdigest_[b] ? 1 : 2;
    }
    int32_t e = -1;
    if (checked_[b] == 1) {
        const int64_t at = entries_ + 4 * int64_t(i);
        if (const unsigned char* p = file_.bytes(at, 4)) {
            e = get32(p);
        } else {
            unsigned char q[4];
            if (file_.read(at, q, 4)) e = get32(q);
        }
    }
    // A number outside the covered slots counts as damage even in a block whose digest holds; an i
    // out of range returned earlier without setting the flag.
    if (e < 0 || e >= covers_) {
        damaged_ = true;
        return -1;
    }
    return e;
}

bool orderfile::wholeorder() const {
    // One entry per block is enough, because at() verifies the block around it: count 2500 asks
    // for 0, 1024 and 2048.
    for (int32_t i = 0; i < count_ && !damaged_; i += kBlock) at(i);
    return !damaged_;
}

bool writeorder(const char* path, const datafile& index, size_t keylen, int32_t covers,
                const std::vector<int32_t>& order, int* err) {
    const int32_t count = int32_t(order.size());
    uint64_t dev = 0, ino = 0;
    if (!identity(index, &dev, &ino) || count > covers) {
        *err = EINVAL;
        return false;
    }
    const int32_t blocks = blocksof(count);
    const int64_t head = headersize(blocks);
    // The vector starts zeroed, which leaves header bytes 18 to 23 at 0 without a separate write.
    std::vector<unsigned char> bytes(size_t(head) + 4 * size_t(count));
    unsigned char* h = bytes.data();
    std::memcpy(h, kMagic, sizeof kMagic);
    put32(h + 8, covers);
    put32(h + 12, count);
    put16(h + 16, uint16_t(keylen));
    put64(h + 24, dev);
    put64(h + 32, ino);
    put64(h + 40, ordersample(index, keylen, covers, count, order.data()));
    unsigned char* entries = h + head;
    for (int32_t i = 0; i < count; ++i) put32(entries + 4 * size_t(i), order[size_t(i)]);
    for (int32_t b = 0; b < blocks; ++b) {
        const int32_t first = b * kBlock;
        const size_t n = size_t(std::min(kBlock, count - first)) * 4;
        put64(h + kFixed + 8 * b, digest(entries + 4 * size_t(first), n));
    }
    // Comes after every other header field and block digest, since it covers them all.
    put64(h + head - 8, digest(h, size_t(head) - 8));
    const std::string temp = std::string(path) + "~";
    datafile f;
    if (f.createnew(temp.c_str()) && f.write(0, bytes.data(), bytes.size()) && f.sync()) {
        f.close();
        // The data is synced before the rename, so path does not come to name a file whose
        // contents are still unwritten.
        if (std::rename(temp.c_str(), path) == 0) {
            syncfolder(path);
            return true;
        }
        *err = errno;
    } else {
        *err = f.error();
        f.close();
    }
    // The removal reports into its own variable, so err keeps the reason the write failed.
    int ignored = 0;
    removefile(temp.c_str(), &ignored);
    return false;
}

}  // namespace storage
