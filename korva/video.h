// The screen model and video set-up: the library-wide screen globals, the frame characters,
// the selectable text modes, and the start-up routine every program calls before drawing.
//
// The screen is sLen rows of sWid cells, row-major; a cell is a character byte (code page
// 437) and an attribute byte (background * 16 + foreground); a row is FWIDTH = 2 * sWid
// bytes. Cell (x, y), 1-based, lies at (y - 1) * FWIDTH + 2 * (x - 1) from the origin of the
// output target vvseg:vvofs.
#pragma once

#include <cstdint>

#include "platform/regs.h"

extern int16_t sLen;      // screen rows, 25 at load
extern int16_t sWid;      // screen columns, 80 at load
extern int16_t FWIDTH;    // bytes per row, 2 * sWid
extern int16_t Oldvmode;  // video mode found at start-up
//@{
// Segment and offset of the display's memory, and of the current output target (the
// display, or the virtual screen while one is active). Segments are 16-bit unsigned values.
extern uint16_t vseg, vofs, vvseg, vvofs;
//@}

namespace korva {

// Offset of cell (x, y) of a target whose origin is at offset ofs, in the 16-bit arithmetic
// of the PC. Unsigned arithmetic, so that no coordinate a caller passes can overflow.
inline uint16_t cell_offset(int x, int y, int ofs) {
    return uint16_t(unsigned(ofs) + (unsigned(y) - 1u) * unsigned(FWIDTH) +
                    2u * (unsigned(x) - 1u));
}

}  // namespace korva

extern pc::regblock regs;  // registers of video-service calls
extern pc::segregs sregs;  // segment registers of video-service calls

// Frame characters: style s at index 6 * s (0 single line, 1 double line): horizontal,
// vertical, top-left, top-right, bottom-left, bottom-right.
extern const uint8_t boxstyles[12];

// The eight selectable text modes: BIOS mode number, rows, columns.
extern const int16_t vmodes[8][3];

// The current BIOS video mode.
int video_mode();

// Library start-up: mouse driver, start-up mode, video memory, row width.
void KORVA_SETUP();
