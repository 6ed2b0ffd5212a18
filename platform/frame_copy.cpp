/*
 * Keeps an owned copy of a lent frame and compares later frames with it.
 */
#include "platform/frame_copy.h"

#include <cstddef>
#include <cstring>

namespace pc {

namespace {
// Two bytes a cell: 25 rows of 80 give 4000.
std::size_t bytes_of(const frame& f) {
    return std::size_t(f.rows) * std::size_t(f.cols) * 2;
}
}  // namespace

frame_copy frame_copy::of(const frame& f) {
    frame_copy c;
    c.cells.assign(f.cells, f.cells + bytes_of(f));
    c.rows = f.rows;
    c.cols = f.cols;
    c.mono = f.mono;
    c.cursor = f.cursor.shape;
    c.cursor_x = f.cursor.x;
    c.cursor_y = f.cursor.y;
    return c;
}

bool frame_copy::same_as(const frame& f) const {
    // The size test must precede memcmp, which reads that many bytes from both sides. A moved
    // mouse pointer alone still counts as the same.
    return rows == f.rows && cols == f.cols && mono == f.mono && cursor == f.cursor.shape &&
           cursor_x == f.cursor.x && cursor_y == f.cursor.y && cells.size() == bytes_of(f) &&
           std::memcmp(cells.data(), f.cells, cells.size()) == 0;
}

}  // namespace pc
