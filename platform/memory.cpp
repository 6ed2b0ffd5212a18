#include "platform/memory.h"

#include <array>

namespace pc {
namespace {

uint8_t display[kDisplayBytes];

struct block {
    uint16_t seg = 0;  // 0: slot free
    uint8_t* base = nullptr;
    std::size_t size = 0;
};

// Few buffers are ever registered at once (the virtual screen, a test's buffers).
std::array<block, 32> blocks;
uint16_t next_seg = 0x2000;

span clip(uint8_t* base, std::size_t size, uint16_t ofs, std::size_t bytes) {
    if (ofs >= size) return {base, 0};
    std::size_t room = size - ofs;
    return {base + ofs, bytes < room ? bytes : room};
}

bool in_use(uint16_t seg) {
    for (const block& b : blocks)
        if (b.seg == seg) return true;
    return false;
}

}  // namespace

uint8_t* display_memory() {
    return display;
}

span segment_span(uint16_t seg, uint16_t ofs, std::size_t bytes) {
    if (seg == kColourSeg || seg == kMonoSeg) return clip(display, kDisplayBytes, ofs, bytes);
    for (const block& b : blocks)
        if (b.seg == seg) return clip(b.base, b.size, ofs, bytes);
    return {nullptr, 0};
}

uint16_t register_segment(void* base, std::size_t size) {
    for (block& b : blocks) {
        if (b.seg != 0) continue;
        // Segment numbers never name the display and are not handed out twice in a row.
        do {
            next_seg = next_seg >= 0xA000 ? 0x2000 : next_seg + 1;
        } while (in_use(next_seg));
        b = {next_seg, static_cast<uint8_t*>(base), size > 0x10000 ? 0x10000 : size};
        return b.seg;
    }
    return 0;
}

void release_segment(uint16_t seg) {
    for (block& b : blocks)
        if (b.seg == seg) b = block{};
}

}  // namespace pc
