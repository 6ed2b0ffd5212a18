// Shared helpers of the window tests: a fresh library on the attached host, a patterned
// background to draw over, and snapshots of the display to compare with.
#pragma once

#include <cstdint>
#include <vector>

#include "korva/oscreen.h"
#include "korva/video.h"
#include "platform/memory.h"
#include "tests/support/fresh_library.h"

namespace win_test {

// A new program: the library's state as at load (the virtual screen off), KORVA_SETUP done.
inline void boot() {
    test_support::fresh_library();
    KORVA_SETUP();
}

// Cell (x, y) of the display, 1-based.
inline uint8_t* cell(int x, int y) {
    return pc::display_memory() + (y - 1) * FWIDTH + 2 * (x - 1);
}
inline uint8_t ch(int x, int y) {
    return cell(x, y)[0];
}
inline uint8_t at(int x, int y) {
    return cell(x, y)[1];
}

// Background cell: a letter and an attribute that both change from cell to cell, with
// bright colours, so that a shadow or a misplaced copy shows.
inline uint8_t pattern_ch(int x, int y) {
    return uint8_t('a' + (x + 3 * y) % 26);
}
inline uint8_t pattern_at(int x, int y) {
    return uint8_t(0x8F - ((x + y) % 7) * 0x10);
}

inline void paint_background() {
    for (int y = 1; y <= sLen; ++y)
        for (int x = 1; x <= sWid; ++x) {
            cell(x, y)[0] = pattern_ch(x, y);
            cell(x, y)[1] = pattern_at(x, y);
        }
}

inline std::vector<uint8_t> snapshot() {
    const uint8_t* d = pc::display_memory();
    return std::vector<uint8_t>(d, d + sLen * FWIDTH);
}

// True when cell (x, y) shows the background shaded: character kept, attribute cut to its
// low three bits.
inline bool shaded(int x, int y) {
    return ch(x, y) == pattern_ch(x, y) && at(x, y) == (pattern_at(x, y) & 0x07);
}
inline bool background(int x, int y) {
    return ch(x, y) == pattern_ch(x, y) && at(x, y) == pattern_at(x, y);
}

}  // namespace win_test
