/*
 * Tests the functions that put characters and attributes into text-screen memory, through a
 * fixture that registers its own 4000-byte buffer as a segment. The tests write through that
 * segment number and then read the buffer directly, where a cell is a character byte followed by
 * an attribute byte, at (y - 1) * 160 + (x - 1) * 2. SetUp must register the buffer before a
 * writer is called; TearDown releases it and then looks for stray writes in the guard bytes.
 */
#include "korva/cellwriters.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "korva/video.h"
#include "platform/memory.h"
#include "tests/support/fresh_library.h"

namespace {

// A screen-sized buffer with guard bytes on both sides; only the middle is registered, so
// any byte outside it changing is a write outside the target block.
class CellWriters : public ::testing::Test {
  protected:
    static constexpr std::size_t kScreen = 25 * 160, kGuard = 64;
    std::vector<uint8_t> mem = std::vector<uint8_t>(kScreen + 2 * kGuard, 0xEE);
    // Points into mem, so mem has to be declared first and must not be resized or reassigned while
    // the segment is registered.
    uint8_t* screen = mem.data() + kGuard;
    int seg = 0;

    void SetUp() override {
        test_support::fresh_library();
        // Bytes per row, which the offsets expected below rely on. It is set by hand because the
        // fixture does not call KORVA_SETUP.
        FWIDTH = 160;
        std::memset(screen, 0, kScreen);
        seg = pc::register_segment(screen, kScreen);
        ASSERT_NE(seg, 0);
    }
    void TearDown() override {
        pc::release_segment(uint16_t(seg));
        for (std::size_t i = 0; i < kGuard; ++i) {
            ASSERT_EQ(mem[i], 0xEE) << "guard byte before the block, at " << i;
            ASSERT_EQ(mem[kGuard + kScreen + i], 0xEE) << "guard byte after the block, at " << i;
        }
    }
    std::vector<uint8_t> bytes(std::size_t ofs, std::size_t n) {
        return {screen + ofs, screen + ofs + n};
    }
};

TEST_F(CellWriters, StringsStoreCharacterAndAttributeAndRunIntoTheNextRow) {
    fastwritestr(1, 1, 14, 1, "AB", seg, 0);
    EXPECT_EQ(bytes(0, 4), (std::vector<uint8_t>{0x41, 0x1E, 0x42, 0x1E}));
    // Column 80 of row 1 is at 79 * 2 = 158, so A fills the last cell of the row and B lands at
    // 160, the first cell of row 2.
    fastwritestr(80, 1, 14, 1, "AB", seg, 0);
    EXPECT_EQ(bytes(158, 4), (std::vector<uint8_t>{0x41, 0x1E, 0x42, 0x1E}));
    fastwritestr(5, 5, 1, 1, "", seg, 0);
    EXPECT_EQ(screen[4 * 160 + 8], 0) << "an empty string writes nothing";
}

TEST_F(CellWriters, AttributeIsAByteSum) {
    // The attribute is fg + 16 * bk kept to 8 bits: 7 + 240 = F7h, 20 + 16 = 24h with the high bit
    // of fg spilling into the background, and 0 + 256 wraps to 0.
    struct {
        uchar fg, bk, attr;
    } cases[] = {{7, 15, 0xF7}, {15, 1, 0x1F}, {20, 1, 0x24}, {0, 16, 0x00}};
    for (auto c : cases) {
        fastwritech(3, 2, c.fg, c.bk, 'x', seg, 0);
        EXPECT_EQ(screen[160 + 5], c.attr) << int(c.fg) << " on " << int(c.bk);
    }
}

TEST_F(CellWriters, PlainWritersAndAttributeRunsLeaveTheOtherByte) {
    fastwritestr(1, 1, 15, 4, "zzz", seg, 0);
    plainwritestr(1, 1, "ab", seg, 0);
    EXPECT_EQ(bytes(0, 6), (std::vector<uint8_t>{'a', 0x4F, 'b', 0x4F, 'z', 0x4F}));
    plainwritech(3, 1, 'c', seg, 0);
    EXPECT_EQ(bytes(4, 2), (std::vector<uint8_t>{'c', 0x4F}));
    std::vector<uint8_t> before = bytes(0, kScreen);
    // fastattrib takes the row first, then the first and last column, both included. Row 2,
    // columns 5 to 5 is one cell, whose attribute byte is at 160 + 4 * 2 + 1.
    fastattrib(2, 5, 5, 3, 0, seg, 0);
    std::vector<uint8_t> after = bytes(0, kScreen);
    int changed = 0;
    for (std::size_t i = 0; i < kScreen; ++i) changed += before[i] != after[i];
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(screen[160 + 9], 0x03);
    fastattrib(2, 6, 5, 3, 0, seg, 0);
    EXPECT_EQ(screen[160 + 11], 0) << "x2 < x1 writes nothing";
    fastattrib(2, 6, 2, 3, 0, seg, 0);
    EXPECT_EQ(bytes(0, kScreen), after) << "nor does a run given further backwards";
}

TEST_F(CellWriters, ShadowKeepsTheCharacterAndTheLowThreeBits) {
    // The shadow is attr & 7: 1Fh gives 7 and 7Ch gives 4, so background and intensity are lost.
    struct {
        uint8_t attr, shadowed;
    } cases[] = {{0x1F, 0x07}, {0x7C, 0x04}, {0x04, 0x04}};
    for (auto c : cases) {
        screen[0] = 0x41;
        screen[1] = c.attr;
        shadowchar(1, 1, seg, 0);
        EXPECT_EQ(screen[0], 0x41);
        EXPECT_EQ(screen[1], c.shadowed);
        shadowchar(1, 1, seg, 0);
        EXPECT_EQ(screen[1], c.shadowed) << "a second shadow changes nothing";
    }
}

TEST_F(CellWriters, WritesNeverLeaveTheTargetBlock) {
    // The last cell of the block, and a run that starts there and goes on past it.
    fastwritestr(80, 25, 15, 1, "ABCDEFGH", seg, 0);
    // A is at byte 3998; B would be at 4000, already in the guard area. This check has to come
    // before the next write, which puts '1' in the same cell.
    EXPECT_EQ(screen[kScreen - 2], 'A');
    plainwritestr(79, 25, "0123456789", seg, 0);
    fastattrib(25, 70, 200, 1, 2, seg, 0);
    // Coordinates far outside the screen, either way: the offset wraps in 16 bits and
    // whatever it lands on is cut at the block's end.
    const int wild[] = {0, -1, 81, 5000, -5000, INT_MAX, INT_MIN};
    for (int x : wild)
        for (int y : wild) {
            fastwritestr(x, y, 15, 1, "wild string", seg, 0);
            plainwritestr(x, y, "wild", seg, 0);
            fastwritech(x, y, 1, 2, '#', seg, 0);
            plainwritech(x, y, '#', seg, 0);
            // x + 40 would overflow an int when x is INT_MAX, so the end column is capped there.
            fastattrib(y, x, x > INT_MAX - 40 ? INT_MAX : x + 40, 1, 2, seg, 0);
            fastattrib(y, INT_MIN, INT_MAX, 1, 2, seg, 0);
            shadowchar(x, y, seg, 0);
        }
    fastwritestr(1, 1, 1, 1, "unknown segment", 0x1234, 0);
    // The guard bytes are checked in TearDown.
}

TEST_F(CellWriters, AMemoryBufferChangesExactlyAsTheScreen) {
    uint8_t* display = pc::display_memory();
    std::memset(display, 0, kScreen);
    // The same four calls go to the buffer and to the colour display, both cleared beforehand, so
    // a difference in the comparison comes from how the target is treated.
    for (int target : {seg, int(pc::kColourSeg)}) {
        fastwritestr(10, 3, 14, 1, "hello", target, 0);
        plainwritech(12, 3, 'L', target, 0);
        fastattrib(3, 10, 11, 2, 4, target, 0);
        shadowchar(13, 3, target, 0);
    }
    EXPECT_EQ(std::memcmp(display, screen, kScreen), 0);
}

}  // namespace
