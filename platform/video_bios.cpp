/*
 * Answers video requests passed in a register block, keeping one shared record of mode, size, font
 * and cursor that video() exposes read-only. A request that changes the display size first asks
 * the current host whether it can show the result, and a refusal leaves the record as it was. The
 * scan-line choice is held apart from the record until mode 03h is next set, and the 8x8 font then
 * derives its row count from it.
 */
#include "platform/video_bios.h"

#include <cstring>

#include "platform/host.h"
#include "platform/memory.h"
#include "platform/mouse_driver.h"

namespace pc {
namespace {

struct text_mode {
    uint8_t number;
    int rows, cols;
};

constexpr text_mode kModes[] = {
    {0x03, 25, 80},  {0x07, 25, 80},  {0x50, 30, 80},  {0x51, 43, 80},  {0x52, 60, 80},
    {0x53, 25, 132}, {0x58, 30, 132}, {0x59, 43, 132}, {0x5A, 60, 132},
};

video_state state;
bool colour = true;
int scan_lines = 400;  // for the next set of mode 03h

const text_mode* find_mode(int number) {
    for (const text_mode& m : kModes)
        if (m.number == number) return &m;
    return nullptr;
}

void blank(int rows, int cols) {
    uint8_t* mem = display_memory();
    for (int i = 0; i < rows * cols; ++i) {
        mem[2 * i] = ' ';
        mem[2 * i + 1] = 0x07;
    }
}

// Bit 7 of `al` keeps the cells on the display; the low seven bits pick the mode.
void set_mode(uint8_t al) {
    const text_mode* m = find_mode(al & 0x7F);
    if (m == nullptr) return;
    // With colour true, 07h makes both sides true and is refused; with colour false, 03h makes
    // both false and is refused.
    if ((m->number == 0x07) == colour) return;  // colour adapters lack 07h, mono ones the rest
    int lines = m->number == 0x03 ? scan_lines : 400;
    // Keeps mode 03h at 25 rows for each choice: 400/16, 350/14 and 200/8.
    int font = lines == 350 ? 14 : lines == 200 ? 8 : 16;
    if (!current_host().can_show(m->rows, m->cols)) return;
    state.mode = m->number;
    state.rows = m->rows;
    state.cols = m->cols;
    state.font_height = font;
    state.scan_lines = lines;
    state.cursor_x = state.cursor_y = 0;
    state.cursor_start = 6;
    state.cursor_end = 7;
    if ((al & 0x80) == 0) blank(m->rows, m->cols);
    mouse_display_changed();
}

void load_8x8_font() {
    if (state.mode != 0x03) return;
    // Integer division: 400 lines give 50 rows, 350 give 43, 200 give 25. Cells and cursor are
    // left alone.
    int rows = state.scan_lines / 8;
    if (!current_host().can_show(rows, state.cols)) return;
    state.font_height = 8;
    state.rows = rows;
    mouse_display_changed();
}

}  // namespace

const video_state& video() {
    return state;
}

void video_reset(bool has_colour) {
    colour = has_colour;
    scan_lines = 400;
    std::memset(display_memory(), 0, kDisplayBytes);
    state = {has_colour ? 0x03 : 0x07, 25, 80, 0, 0, 6, 7, 16, 400};
    blank(25, 80);
}

void video_service(regblock& r) {
    switch (r.h.ah) {
        case 0x00:
            set_mode(r.h.al);
            break;
        case 0x01:
            state.cursor_start = r.h.ch;
            state.cursor_end = r.h.cl;
            break;
        case 0x02:
            if (r.h.bh != 0) break;  // one display page
            state.cursor_x = r.h.dl;
            state.cursor_y = r.h.dh;
            break;
        case 0x03:
            r.h.ch = state.cursor_start;
            r.h.cl = state.cursor_end;
            r.h.dl = uint8_t(state.cursor_x);
            r.h.dh = uint8_t(state.cursor_y);
            break;
        case 0x0F:
            r.h.al = uint8_t(state.mode);
            r.h.ah = uint8_t(state.cols);
            r.h.bh = 0;
            break;
        case 0x11:
            if (r.h.al == 0x12) load_8x8_font();
            break;
        case 0x12:
            if (r.h.bl != 0x30 || r.h.al > 2 || !colour) break;
            // Leaving AX unchanged is how the caller learns of a refusal; success puts 12h in AL.
            if (r.h.al == 1 && !current_host().can_show(43, 80)) break;
            scan_lines = r.h.al == 0 ? 200 : r.h.al == 1 ? 350 : 400;
            r.x.ax = 0x0012;
            break;
        case 0x1A:
            if (r.h.al != 0x00) break;
            if (colour && !current_host().can_show(50, 80)) break;
            r.h.al = 0x1A;
            r.h.bl = colour ? 0x08 : 0x07;
            r.h.bh = 0;
            break;
        default:
            break;
    }
}

}  // namespace pc
