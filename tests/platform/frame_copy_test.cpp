// A kept frame is the same as a shown one only when the display would look the same: every
// cell, the size, the mode and the cursor's shape and cell. The waits tell by it whether the
// program drew since the last wait, so a change of any one of them counts.
#include "platform/frame_copy.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

TEST(FrameCopy, AChangeOfAnyCellSizeModeOrCursorIsAChange) {
    std::vector<uint8_t> cells(2 * 3 * 4, 0x20);
    const pc::frame shown{cells.data(), 3, 4, false, {pc::cursor_shape::line, 2, 1}, {}};
    const pc::frame_copy kept = pc::frame_copy::of(shown);
    EXPECT_TRUE(kept.same_as(shown));

    struct {
        const char* what;
        std::function<void(pc::frame&, std::vector<uint8_t>&)> change;
    } cases[] = {
        {"a character", [](pc::frame&, std::vector<uint8_t>& c) { c[2 * 5] = 'x'; }},
        {"an attribute", [](pc::frame&, std::vector<uint8_t>& c) { c.back() = 0x1E; }},
        {"the cursor's column", [](pc::frame& f, std::vector<uint8_t>&) { f.cursor.x = 3; }},
        {"the cursor's row", [](pc::frame& f, std::vector<uint8_t>&) { f.cursor.y = 2; }},
        {"the cursor's shape",
         [](pc::frame& f, std::vector<uint8_t>&) { f.cursor.shape = pc::cursor_shape::block; }},
        {"the mode", [](pc::frame& f, std::vector<uint8_t>&) { f.mono = true; }},
        {"the rows", [](pc::frame& f, std::vector<uint8_t>&) { f.rows = 2; }},
        {"the columns", [](pc::frame& f, std::vector<uint8_t>&) { f.cols = 3; }},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> changed = cells;
        pc::frame f = shown;
        f.cells = changed.data();
        c.change(f, changed);
        EXPECT_FALSE(kept.same_as(f)) << c.what;
    }
    pc::frame pointer = shown;
    pointer.pointer.visible = true;
    EXPECT_TRUE(kept.same_as(pointer)) << "the mouse pointer is drawn over the cells, not kept";
}

}  // namespace
