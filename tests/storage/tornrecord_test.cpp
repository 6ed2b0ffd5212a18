// A record an append left torn, told from a whole one by the bytes at its two ends
// (storage/tablefile.h T5): a table of cases, and a property over the book table's records:
// whatever their fields, a record is torn exactly when a block it lies in is still as it was
// before its append.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "storage/tablefile.h"

namespace {

using storage::dbf::kDiskBlock;
using storage::dbf::tornrecord;
using bytes = std::vector<unsigned char>;

// The book table's layout: a 353-byte header, records of 338 bytes (the flag and ten fields).
constexpr int64_t kHeader = 353;
constexpr size_t kRecord = 338;
constexpr size_t kFields[] = {15, 60, 60, 60, 7, 5, 5, 5, 60, 60};

bytes record(char flag, const std::string& text) {
    bytes r(kRecord, 0);
    r[0] = static_cast<unsigned char>(flag);
    for (size_t i = 0; i < text.size() && i + 1 < kRecord; ++i) r[i + 1] = text[i];
    return r;
}

struct torncase {
    const char* what;
    int64_t at;
    bytes rec;
    int next;
    bool torn;
};

TEST(TornRecord, EachEndOfARecordTellsWhetherItsAppendReachedTheDisk) {
    // Record 1 (bytes 691 to 1028) holds the block boundary 1024 five bytes before its end;
    // record 2 (1029 to 1366) lies in one block.
    const int64_t one = kHeader + 338, two = kHeader + 2 * 338;
    bytes full = record(' ', std::string(kRecord - 1, 'x'));
    bytes tailzero = full;
    for (int64_t i = 1024 - one; i < int64_t(kRecord); ++i) tailzero[size_t(i)] = 0;
    bytes olderend = record(0x1A, "");
    bytes oldmarker_data = record(0x1A, std::string(kRecord - 1, 'x'));
    const torncase cases[] = {
        {"whole, its end marker behind it", one, full, 0x1A, false},
        {"whole, the next append's flag behind it", one, full, ' ', false},
        {"whole, the file ending behind it", one, full, -1, false},
        {"whole with empty fields at its end, the end marker behind", one, tailzero, 0x1A, false},
        {"its last block as before: zero bytes, and a zero byte behind", one, tailzero, 0, true},
        {"its last block as before, the file ending behind it", one, tailzero, -1, false},
        {"whole, a zero byte behind it (another program's zero tail)", one, full, 0, false},
        {"its first block as before: the old end marker, zero bytes to the record's end", two,
         olderend, 0x1A, true},
        {"the same with a zero flag", two, record('\0', ""), -1, true},
        {"a flag overwritten by the end marker, its fields there", two, oldmarker_data, 0x1A,
         false},
        {"a strange flag, its fields there", two, record('X', std::string(kRecord - 1, 'x')), 0x1A,
         false},
        {"a deleted record, whole", one, record('*', std::string(kRecord - 1, 'x')), ' ', false},
    };
    for (const torncase& c : cases) {
        EXPECT_EQ(tornrecord(c.at, c.rec.data(), c.rec.size(), c.next), c.torn) << c.what;
    }
}

// A book record of random fields (each empty, zero bytes, or text padded with spaces, as the
// store completes them), appended as record n after the old end marker, its two blocks each
// on the disk as before the append or after it: torn exactly when one of them is as before.
TEST(TornRecord, ABookRecordIsTornExactlyWhenOneOfItsBlocksMissedTheAppend) {
    std::mt19937 rng(29);
    int torn = 0, whole = 0;
    for (int round = 0; round < 20000; ++round) {
        const int64_t n = rng() % 100000;
        const int64_t at = kHeader + n * int64_t(kRecord);
        bytes rec(kRecord, 0);
        rec[0] = rng() % 4 == 0 ? '*' : ' ';
        size_t off = 1;
        for (size_t width : kFields) {
            if (rng() % 3 != 0) {
                const size_t len = 1 + rng() % width;
                for (size_t i = 0; i < width; ++i) {
                    rec[off + i] = i < len ? static_cast<unsigned char>('!' + rng() % 94) : ' ';
                }
            }
            off += width;
        }
        // What the disk holds: block by block, the append's bytes or the bytes before it (the
        // old end marker at the flag, zero bytes after it); the byte behind is the append's
        // end marker, or zero, with the block that holds the record's last byte.
        const int64_t first = at / kDiskBlock, last = (at + int64_t(kRecord)) / kDiskBlock;
        ASSERT_EQ((at + int64_t(kRecord) - 1) / kDiskBlock, last) << "its end shares its block";
        const bool firstnew = rng() % 2 == 0, lastnew = first == last ? firstnew : rng() % 2 == 0;
        bytes disk(kRecord);
        for (size_t i = 0; i < kRecord; ++i) {
            const bool isnew = (at + int64_t(i)) / kDiskBlock == first ? firstnew : lastnew;
            disk[i] = isnew ? rec[i] : (i == 0 ? 0x1A : 0);
        }
        const int next = lastnew ? 0x1A : 0;
        const bool missed = !firstnew || !lastnew;
        EXPECT_EQ(tornrecord(at, disk.data(), kRecord, next), missed)
            << "record " << n << (firstnew ? "" : ", first block as before")
            << (lastnew ? "" : ", last block as before");
        (missed ? torn : whole) += 1;
        if (HasFailure()) return;
    }
    EXPECT_GT(torn, 0);
    EXPECT_GT(whole, 0);
}

}  // namespace
