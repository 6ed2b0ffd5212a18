// Memory addressed by segment and offset.
//
// A segment number names one block of memory. B800h (colour) and B000h (monochrome) both
// name the display's memory; any other buffer (the virtual screen, a buffer a test hands
// in) gets a number of its own while it is registered. Offsets are 16-bit.
//
// The only way to reach a block is `segment_span`, which answers how much of a requested
// run lies inside the block: a run is cut at the end of its block, and an unknown segment
// or an offset past the end gives an empty span. Callers check once per operation, never
// per cell.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

// The colour display's segment.
constexpr uint16_t kColourSeg = 0xB800;
// The monochrome display's segment (the same memory).
constexpr uint16_t kMonoSeg = 0xB000;
constexpr std::size_t kDisplayBytes = 0x8000;  // 32 KiB of text memory, as on a VGA

// A run of memory inside one block.
struct span {
    uint8_t* data;     // the run's first byte
    std::size_t size;  // bytes available from `data`, at most the size asked for
};

// The part of the run of `bytes` bytes at seg:ofs that lies inside seg's block.
span segment_span(uint16_t seg, uint16_t ofs, std::size_t bytes);

// Registers `size` bytes at `base` under a new segment number; 0 when the table is full.
uint16_t register_segment(void* base, std::size_t size);
// Forgets a registered segment; the display's segments cannot be released.
void release_segment(uint16_t seg);

// The display's memory itself (the adapter's and the hosts' view of it).
uint8_t* display_memory();

}  // namespace pc
