// oScreen's video-mode and cursor operations: calls of the video service.
#include "korva/cellwriters.h"
#include "korva/oscreen.h"
#include "korva/video.h"

void oScreen::setvidmode(int m) {
    if (m < 0 || m > 7) return;
    regs.h.ah = 0x00;
    regs.h.al = uint8_t(vmodes[m][0]);
    pc::interrupt(0x10, regs);
    if (video_mode() == vmodes[m][0]) {
        sLen = vmodes[m][1];
        sWid = vmodes[m][2];
        FWIDTH = int16_t(2 * sWid);
    } else {
        restoreoldvmode();
    }
}

// 350 scan lines, mode 3 and the 8 x 8 font: 43 rows, as an EGA or VGA shows them (mode 3
// alone keeps its 8 x 14 font there, 25 rows). The next mode set is given 400 lines again,
// so that setvidmode or restoreoldvmode brings back the ordinary 25 rows, whose 8 x 8 font
// setvga50 makes 50.
int oScreen::setvga43() {
    regs.h.ah = 0x12;
    regs.h.al = 0x01;
    regs.h.bl = 0x30;
    pc::interrupt(0x10, regs);
    if (regs.x.ax != 0x0012) return 0;
    regs.x.ax = 0x0003;
    pc::interrupt(0x10, regs);
    regs.x.ax = 0x1112;
    regs.h.bl = 0x00;
    pc::interrupt(0x10, regs);
    regs.x.ax = 0x1202;
    regs.h.bl = 0x30;
    pc::interrupt(0x10, regs);
    sLen = 43;
    sWid = 80;
    FWIDTH = 160;
    return 1;
}

int oScreen::setvga50() {
    regs.h.ah = 0x1A;
    regs.h.al = 0x00;
    pc::interrupt(0x10, regs);
    if (regs.h.bl != 0x08) return 0;
    regs.x.ax = 0x1112;
    regs.h.bl = 0x00;
    pc::interrupt(0x10, regs);
    sLen = 50;
    sWid = 80;
    FWIDTH = 160;
    return 1;
}

void oScreen::restoreoldvmode() {
    regs.h.ah = 0x00;
    regs.h.al = uint8_t(Oldvmode);
    pc::interrupt(0x10, regs);
    sLen = 25;
    sWid = 80;
    FWIDTH = 160;
}

namespace {

void cursor_shape(uint8_t start, uint8_t end) {
    regs.h.ah = 0x01;
    regs.h.ch = start;
    regs.h.cl = end;
    pc::interrupt(0x10, regs);
}

}  // namespace

void oScreen::cursoron() {
    cursor_shape(6, 7);
}
void oScreen::cursoroff() {
    cursor_shape(0x20, 0x00);
}
void oScreen::blockcursor() {
    cursor_shape(0, 15);
}
void oScreen::linecursor() {
    cursor_shape(6, 7);
}

korva::cursorstate oScreen::savecursor() {
    regs.h.ah = 0x03;
    regs.h.bh = 0;
    pc::interrupt(0x10, regs);
    return {regs.h.dl + 1, regs.h.dh + 1, regs.h.ch, regs.h.cl};
}

// The cell first, then the shape: a cursor shown again appears where it belongs.
// The screen's own movexy: a window's takes cells within itself.
void oScreen::restorecursor(const korva::cursorstate& c) {
    oScreen::movexy(c.x, c.y);
    cursor_shape(c.start, c.end);
}

void oScreen::movexy(int x, int y) {
    regs.h.ah = 0x02;
    regs.h.bh = 0;
    regs.h.dl = uint8_t(x - 1);
    regs.h.dh = uint8_t(y - 1);
    pc::interrupt(0x10, regs);
}

// Reports 1-based cells, so that wherexy answers what movexy was given.
void oScreen::wherexy(int& x, int& y) {
    const korva::cursorstate c = savecursor();
    x = c.x;
    y = c.y;
}

int oScreen::getscreenwid() {
    return sWid;
}
int oScreen::getscreenlen() {
    return sLen;
}
int oScreen::getvvseg() {
    return vvseg;
}
int oScreen::getvvofs() {
    return vvofs;
}
