// oScreen's block transfers: the whole-screen copy, images (saved rectangles of cells) and
// the virtual screen, an off-screen copy of the display that takes all output while it is
// active and is shown in one block copy.
//
// Every transfer reaches target memory through pc::segment_span, row by row or as one
// block, so a rectangle partly or wholly off the target copies only what lies inside it.
// Buffers come from the heap without throwing; when none can be had nothing is saved.
#include <algorithm>
#include <cstring>
#include <new>

#include "korva/library_state.h"
#include "korva/oscreen.h"
#include "korva/video.h"
#include "platform/memory.h"

namespace {

// The largest screen of the mode table, 132 x 60. The whole-screen copy is always this
// big, so showing it after a switch to a larger mode never reads past its end.
constexpr std::size_t kMaxScreenBytes = 132 * 60 * 2;

std::size_t screen_bytes() {
    long n = long(sWid) * long(sLen) * 2;
    return n > 0 ? std::size_t(n) : 0;
}

// Copies up to `bytes` bytes between seg:ofs and `buf`, cut at the end of seg's block.
void copy_from(uint16_t seg, uint16_t ofs, uint8_t* buf, std::size_t bytes) {
    pc::span s = pc::segment_span(seg, ofs, bytes);
    if (s.size != 0) std::memmove(buf, s.data, s.size);
}

void copy_to(uint16_t seg, uint16_t ofs, const uint8_t* buf, std::size_t bytes) {
    pc::span s = pc::segment_span(seg, ofs, bytes);
    if (s.size != 0) std::memmove(s.data, buf, s.size);
}

// The virtual screen while it is active: its segment number and its buffer (also in the
// activating object's virtualbuf).
uint16_t virtual_seg = 0;
uint8_t* virtual_cells = nullptr;

}  // namespace

int16_t virtualon = 0;

void korva::reset_virtual_screen() {
    if (virtual_seg != 0) pc::release_segment(virtual_seg);
    virtual_seg = 0;
    delete[] virtual_cells;
    virtual_cells = nullptr;
    virtualon = 0;
}

// --- the whole-screen copy -------------------------------------------------------------

void oScreen::save_screen() {
    hidemouse();
    delete[] savedscreen;  // a second save replaces the first copy
    savedscreen = new (std::nothrow) uint8_t[kMaxScreenBytes]();
    if (savedscreen == nullptr) return;
    copy_from(vvseg, vvofs, savedscreen, std::min(screen_bytes(), kMaxScreenBytes));
}

void oScreen::show_screen() {
    if (savedscreen == nullptr) return;
    hidemouse();
    copy_to(vvseg, vvofs, savedscreen, std::min(screen_bytes(), kMaxScreenBytes));
}

void oScreen::restore_screen() {
    if (savedscreen == nullptr) return;
    show_screen();
    delete[] savedscreen;
    savedscreen = nullptr;
}

// --- images ----------------------------------------------------------------------------

uint8_t* oScreen::save_image(int x1, int y1, int x2, int y2, image& im) {
    hidemouse();
    im.len = int16_t(y2 - y1 + 1);
    im.wid = int16_t(x2 - x1 + 1);
    im.cells = nullptr;
    if (im.len <= 0 || im.wid <= 0) return nullptr;
    const std::size_t row = std::size_t(im.wid) * 2;
    im.cells = new (std::nothrow) uint8_t[row * std::size_t(im.len)]();
    if (im.cells == nullptr) return nullptr;
    for (int i = 0; i < im.len; ++i)
        copy_from(vvseg, korva::cell_offset(x1, y1 + i, vvofs), im.cells + row * std::size_t(i),
                  row);
    return im.cells;
}

void oScreen::show_image(int x, int y, image im) {
    if (im.cells == nullptr || im.len <= 0 || im.wid <= 0) return;
    hidemouse();
    const std::size_t row = std::size_t(im.wid) * 2;
    for (int i = 0; i < im.len; ++i)
        copy_to(vvseg, korva::cell_offset(x, y + i, vvofs), im.cells + row * std::size_t(i), row);
}

void oScreen::restore_image(int x, int y, image& im) {
    if (im.cells == nullptr) return;
    show_image(x, y, im);
    delete[] im.cells;
    im.cells = nullptr;
}

// --- the virtual screen ----------------------------------------------------------------

// The buffer is registered under a segment number of its own, so the cell writers and
// every transfer reach it exactly as they reach the display, cut at its end.
void oScreen::activate_virtual() {
    hidemouse();
    if (virtualon == 1) return;  // one at a time
    const std::size_t bytes = screen_bytes();
    if (bytes == 0) return;
    virtualbuf = new (std::nothrow) uint8_t[bytes]();
    if (virtualbuf == nullptr) return;
    virtual_seg = pc::register_segment(virtualbuf, bytes);
    if (virtual_seg == 0) {
        delete[] virtualbuf;
        virtualbuf = nullptr;
        return;
    }
    virtual_cells = virtualbuf;
    virtualon = 1;
    vvseg = virtual_seg;
    vvofs = 0;
    copy_from(vseg, 0, virtualbuf, bytes);
}

void oScreen::deactivate_virtual() {
    if (virtualon != 1) return;
    display_virtual();
    pc::release_segment(virtual_seg);
    virtual_seg = 0;
    delete[] virtual_cells;  // the activating object's buffer, whoever deactivates
    virtual_cells = nullptr;
    virtualbuf = nullptr;
    vvseg = vseg;
    vvofs = vofs;
    virtualon = 0;
}

// One block copy of the current target onto the display.
void oScreen::display_virtual() {
    hidemouse();
    const std::size_t bytes = screen_bytes();
    pc::span from = pc::segment_span(vvseg, vvofs, bytes);
    pc::span to = pc::segment_span(vseg, 0, bytes);
    const std::size_t n = std::min(from.size, to.size);
    if (n != 0) std::memmove(to.data, from.data, n);
}
