/*
 * Wraps the mouse driver's interrupt functions. Each operation loads the global mregs, calls the
 * driver through myint and, for queries, copies the answers out of the same registers. Since every
 * object shares mregs, answers must be taken before the next call overwrites them.
 * installmousedriver has to run first, because myint declines every call while amouse is 0.
 */
#include "korva/mouse.h"

#include "korva/library_state.h"

int16_t amouse = 0;
pc::regblock mregs{};

void korva::reset_mouse_state() {
    amouse = 0;
    mregs = {};
}

int installmousedriver() {
    mregs.x.ax = 0;
    // The interrupt is raised directly because myint would refuse it while amouse is still 0.
    pc::interrupt(0x33, mregs);
    amouse = int16_t(mregs.x.ax);
    return amouse;
}

int initmouse() {
    return installmousedriver();
}

int mouse::mouseinstalled() {
    return amouse;
}

int mouse::myint() {
    if (amouse == 0) return 0;
    pc::interrupt(0x33, mregs);
    return 1;
}

void mouse::resetmouse() {
    mregs.x.ax = 0;
    myint();
}

void mouse::showmouse() {
    mregs.x.ax = 1;
    myint();
}

void mouse::hidemouse() {
    mregs.x.ax = 2;
    myint();
}

void mouse::getmouse(int& x, int& y, int& b) {
    // Zeros are the answer without a driver; column 0 and row 0 cannot be mistaken for a real
    // cell, as cells start at 1.
    x = y = b = 0;
    mregs.x.ax = 3;
    if (!myint()) return;
    // Eight driver units make one cell: 632 >> 3 is 79, plus 1 gives column 80. setmouse does the
    // reverse, (80 - 1) * 8 = 632.
    x = (mregs.x.cx >> 3) + 1;
    y = (mregs.x.dx >> 3) + 1;
    b = mregs.x.bx;
}

void mouse::setmouse(int x, int y) {
    mregs.x.ax = 4;
    mregs.x.cx = uint16_t((x - 1) * 8);
    mregs.x.dx = uint16_t((y - 1) * 8);
    myint();
}

namespace {

// Serves presses, releases and the wheel, which share one register layout. The position stays in
// driver units, unlike the cells from getmouse.
void button_data(mouse& m, int function, int button, int& status, int& count, int& x, int& y) {
    status = count = x = y = 0;
    mregs.x.ax = uint16_t(function);
    mregs.x.bx = uint16_t(button);
    if (!m.myint()) return;
    status = mregs.x.ax;
    count = mregs.x.bx;
    x = mregs.x.cx;
    y = mregs.x.dx;
}

}  // namespace

void mouse::getbuttonpress(int button, int& status, int& count, int& x, int& y) {
    button_data(*this, 5, button, status, count, x, y);
}

void mouse::getbuttonrelease(int button, int& status, int& count, int& x, int& y) {
    button_data(*this, 6, button, status, count, x, y);
}

void mouse::getwheel(int& status, int& steps, int& x, int& y) {
    button_data(*this, 5, 0xFFFF, status, steps, x, y);
    // The unsigned register turns one step away from the user into 65535; narrowing it to 16 bits
    // restores -1.
    steps = int16_t(steps);  // BX is signed here
}

int mouse::haswheel() {
    mregs.x.ax = 0x11;
    // CX is cleared first so that a bit left from an earlier call cannot pass for the wheel flag.
    mregs.x.cx = 0;
    if (!myint()) return 0;
    return mregs.x.ax == 0x574D && (mregs.x.cx & 1) ? 1 : 0;
}

void mouse::hmouselimit(int min, int max) {
    mregs.x.ax = 7;
    mregs.x.cx = uint16_t(min);
    mregs.x.dx = uint16_t(max);
    myint();
}

void mouse::vmouselimit(int min, int max) {
    mregs.x.ax = 8;
    mregs.x.cx = uint16_t(min);
    mregs.x.dx = uint16_t(max);
    myint();
}

void mouse::settextcursor(int type, int a, int b) {
    mregs.x.ax = 0x0A;
    mregs.x.bx = uint16_t(type);
    mregs.x.cx = uint16_t(a);
    mregs.x.dx = uint16_t(b);
    myint();
}

void mouse::setmickeyratio(int h, int v) {
    mregs.x.ax = 0x0F;
    mregs.x.cx = uint16_t(h);
    mregs.x.dx = uint16_t(v);
    myint();
}

void mouse::mouse_exclusion(int x1, int y1, int x2, int y2) {
    mregs.x.ax = 0x10;
    mregs.x.cx = uint16_t(x1);
    mregs.x.dx = uint16_t(y1);
    mregs.x.si = uint16_t(x2);
    mregs.x.di = uint16_t(y2);
    myint();
}
