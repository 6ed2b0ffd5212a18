/*
 * Checks how a segment number and an offset are turned into a pointer and a length. A buffer gets
 * its number from register_segment, segment_span looks the number up and cuts the run to what the
 * block holds, and release_segment ends the number's use. The display's two segments need no
 * registration.
 */
#include "platform/memory.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(Memory, DisplaySegmentsNameTheSameBlock) {
    pc::span colour = pc::segment_span(pc::kColourSeg, 0, 4);
    pc::span mono = pc::segment_span(pc::kMonoSeg, 0, 4);
    EXPECT_EQ(colour.data, pc::display_memory());
    EXPECT_EQ(mono.data, colour.data);
    EXPECT_EQ(colour.size, 4u);
}

TEST(Memory, RunsAreCutAtTheEndOfTheirBlock) {
    std::vector<uint8_t> buf(100);
    uint16_t seg = pc::register_segment(buf.data(), buf.size());
    ASSERT_NE(seg, 0);
    // Of 100 bytes, a run of 10 from offset 96 keeps 4. Offset 100 is just past the end and 65535
    // far past it, and both give an empty run, not a failure.
    struct {
        uint16_t ofs;
        std::size_t want, got;
    } cases[] = {{0, 10, 10}, {90, 10, 10}, {96, 10, 4}, {99, 2, 1}, {100, 2, 0}, {65535, 2, 0}};
    for (auto c : cases) {
        pc::span s = pc::segment_span(seg, c.ofs, c.want);
        EXPECT_EQ(s.size, c.got) << "offset " << c.ofs;
        if (s.size) {
            EXPECT_EQ(s.data, buf.data() + c.ofs);
        }
    }
    pc::release_segment(seg);
    EXPECT_EQ(pc::segment_span(seg, 0, 2).size, 0u) << "a released segment names nothing";
}

TEST(Memory, RegisteredSegmentsAreDistinctAndNeverTheDisplay) {
    uint8_t a[4], b[4];
    uint16_t sa = pc::register_segment(a, sizeof a);
    uint16_t sb = pc::register_segment(b, sizeof b);
    EXPECT_NE(sa, sb);
    for (uint16_t s : {sa, sb}) {
        EXPECT_NE(s, pc::kColourSeg);
        EXPECT_NE(s, pc::kMonoSeg);
    }
    EXPECT_EQ(pc::segment_span(sb, 0, 4).data, b);
    pc::release_segment(sa);
    pc::release_segment(sb);
}

// A block keeps its number while it is registered: however many others come and go, none
// of them is given it.
TEST(Memory, ABlockKeepsItsNumberWhileOthersComeAndGo) {
    uint8_t held[4], other[4];
    const uint16_t kept = pc::register_segment(held, sizeof held);
    ASSERT_NE(kept, 0);
    // 65,536 rounds are as many as a 16-bit number has values, so an allocator that merely counted
    // on would come round to the held block's number within the loop.
    for (int i = 0; i < 0x10000; ++i) {
        uint16_t s = pc::register_segment(other, sizeof other);
        ASSERT_NE(s, kept) << "after " << i << " others";
        pc::release_segment(s);
    }
    EXPECT_EQ(pc::segment_span(kept, 0, 4).data, held);
    pc::release_segment(kept);
}

// A segment reaches 64 KiB: of a longer buffer, a run near the last offset ends there.
TEST(Memory, ABlockLongerThanASegmentEndsAtSixtyFourKiB) {
    std::vector<uint8_t> big(100000);
    uint16_t seg = pc::register_segment(big.data(), big.size());
    ASSERT_NE(seg, 0);
    // The buffer still has 34,480 bytes after offset FFF0h, but the segment has only 10000h -
    // FFF0h = 16.
    EXPECT_EQ(pc::segment_span(seg, 0xFFF0, 100).size, 16u);
    EXPECT_EQ(pc::segment_span(seg, 0, 100).size, 100u);
    pc::release_segment(seg);
}

TEST(Memory, UnknownSegmentGivesNothing) {
    EXPECT_EQ(pc::segment_span(0x1234, 0, 2).size, 0u);
}

}  // namespace
