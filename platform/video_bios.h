// The video service (software interrupt 10h) of a VGA whose real display is the host's.
//
// Functions served, registers in → out:
//   AH=00h  set mode AL (bit 7: keep the memory)        mode taken only if the host can show it
//   AH=01h  cursor shape CH (start line, bit 5 hides), CL (end line)
//   AH=02h  cursor position BH page, DH row, DL column (0-based)
//   AH=03h  read cursor BH page                          → CH, CL shape; DH, DL position
//   AH=0Fh  current mode                                 → AL mode, AH columns, BH page
//   AH=11h  AL=12h: load the 8 x 8 font, BL block       rows = scan lines / 8
//   AH=12h  BL=30h: select AL = 0, 1, 2 → 200, 350, 400 scan lines for the next mode set
//                                                        → AX = 0012h when taken
//   AH=1Ah  AL=00h: display combination code            → AL = 1Ah, BL = 08h colour VGA
//
// Text modes: 03h 80x25 colour, 07h 80x25 monochrome, and 50h-5Ah (80 or 132 columns by 30,
// 43 or 60 rows). A colour adapter takes every mode but 07h, a monochrome one only 07h, and
// either only when the host can show the mode's rows and columns; otherwise the call changes
// nothing, as on a lesser adapter, and the mode read back is the old one.
//
// 43 and 50 rows come from scan lines and font: mode 03h shows 25 rows with the font that
// its scan lines select (8 x 16 on 400 lines, 8 x 14 on 350); the 8 x 8 font makes that 50
// rows on 400 lines and 43 on 350. Selecting 350 lines and setting mode 03h without loading
// the 8 x 8 font therefore still shows 25 rows, as a VGA does: memory past row 25 is kept but
// not shown. 350 lines are taken only where the host can show 43 rows, the 8 x 8 font only
// where it can show the resulting rows, and the combination code is 08h only on a colour
// host that can show 50 rows (07h on a monochrome one); elsewhere function 1Ah is unknown and
// the registers come back unchanged.
#pragma once

#include "platform/regs.h"

namespace pc {

// Serves the video function in AH (the table above), registers in and out in r.
void video_service(regblock& r);

// The adapter's state, for the display frame and the mouse driver.
struct video_state {
    int mode;  // the text mode (03h, 07h, 50h-5Ah)
    //@{
    // The rows and columns shown on the display.
    int rows, cols;  // shown on the display
    //@}
    //@{
    // The cursor's cell, 0-based.
    int cursor_x, cursor_y;
    //@}
    //@{
    // The cursor's start and end scan lines (bit 5 of the start hides it).
    uint8_t cursor_start, cursor_end;
    //@}
    int font_height;  // scan lines of one character: 8, 14 or 16
    int scan_lines;   // of the display: 200, 350 or 400
};
// The adapter's state now.
const video_state& video();

// Power-on state for a host: mode 03h (07h without colour), memory blank, cursor home.
void video_reset(bool colour);

}  // namespace pc
