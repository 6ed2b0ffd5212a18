/*
 * Each writer has target turn a cell position into a span of screen memory, then stores only the
 * bytes it owns: a cell's character is its even byte, its attribute the odd one. Loops run to the
 * span's size, not the requested length, so a cut run ends early.
 */
#include "korva/cellwriters.h"

#include <cstring>

#include "korva/video.h"
#include "platform/memory.h"

namespace {

// The target cells from (x, y): at most `cells` of them, cut at the end of the block.
inline pc::span target(int x, int y, int seg, int ofs, std::size_t cells) {
    pc::span s = pc::segment_span(uint16_t(seg), korva::cell_offset(x, y, ofs), 2 * cells);
    // From here size counts cells, not bytes; 5 bytes left give 2 cells.
    s.size /= 2;  // whole cells only
    return s;
}

inline uint8_t attribute(uchar fg, uchar bk) {
    // Foreground 14 on background 1 gives 1Eh.
    return uint8_t((bk << 4) + fg);
}

}  // namespace

void fastwritestr(int x, int y, uchar fg, uchar bk, const char* s, int seg, int ofs) {
    std::size_t n = std::strlen(s);
    if (n == 0) return;
    pc::span t = target(x, y, seg, ofs, n);
    const uint16_t high = uint16_t(attribute(fg, bk) << 8);
    // Unsigned, since a negative char would sign-extend in the OR and overwrite the attribute.
    const auto* src = reinterpret_cast<const uint8_t*>(s);
    uint8_t* dst = t.data;
    for (std::size_t i = 0; i < t.size; ++i, dst += 2) {
        uint16_t word = uint16_t(high | src[i]);
        std::memcpy(dst, &word, 2);  // one 16-bit store per cell, little-endian
    }
}

void plainwritestr(int x, int y, const char* s, int seg, int ofs) {
    std::size_t n = std::strlen(s);
    if (n == 0) return;
    pc::span t = target(x, y, seg, ofs, n);
    for (std::size_t i = 0; i < t.size; ++i) t.data[2 * i] = uint8_t(s[i]);
}

void fastwritech(int x, int y, uchar fg, uchar bk, uchar ch, int seg, int ofs) {
    pc::span t = target(x, y, seg, ofs, 1);
    if (t.size == 0) return;
    t.data[0] = ch;
    t.data[1] = attribute(fg, bk);
}

void plainwritech(int x, int y, uchar ch, int seg, int ofs) {
    pc::span t = target(x, y, seg, ofs, 1);
    if (t.size != 0) t.data[0] = ch;
}

void fastattrib(int y, int x1, int x2, uchar fg, uchar bk, int seg, int ofs) {
    if (x2 < x1) return;
    // Both ends count: 3 to 5 is 3 cells. Unsigned arithmetic avoids signed overflow.
    pc::span t = target(x1, y, seg, ofs, std::size_t(unsigned(x2) - unsigned(x1) + 1u));
    const uint8_t a = attribute(fg, bk);
    for (std::size_t i = 0; i < t.size; ++i) t.data[2 * i + 1] = a;
}

void shadowchar(int x, int y, int seg, int ofs) {
    pc::span t = target(x, y, seg, ofs, 1);
    // 1Eh becomes 06h, losing background and brightness.
    if (t.size != 0) t.data[1] &= 0x07;
}
