// frame_copy: a frame kept beyond the show that lent it: its cells, size, mode and cursor.
// The driver's text pointer is not kept: a host draws it over the cells when it shows them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/host.h"

namespace pc {

// A frame's display, kept (see above).
struct frame_copy {
    std::vector<uint8_t> cells;  // rows * cols cells of (character, attribute), row-major
    //@{
    // The display's rows and columns.
    int rows = 0, cols = 0;
    //@}
    bool mono = false;                           // mode 07h
    cursor_shape cursor = cursor_shape::hidden;  // the hardware cursor's shape
    //@{
    // The hardware cursor's cell, 0-based.
    int cursor_x = 0, cursor_y = 0;
    //@}

    // A copy of frame f.
    static frame_copy of(const frame& f);
    // Whether f shows what this copy holds.
    bool same_as(const frame& f) const;
};

}  // namespace pc
