// Window-relative output: the primitives of oScreen overridden so that coordinates are
// interior coordinates and output is clipped to the interior. Interior cell (x, y) is
// screen cell (x + originx - 1, y + originy - 1); the interior is columns 1 to wid - 2 and
// rows 1 to len - 2.
//
// Strings: a start column or row below 1 is raised to 1, a start outside the interior
// writes nothing, a string running past the right edge is cut there. Single cells, shadows
// and the cursor are placed only when inside on the right and bottom; 0 or less is not
// raised (it addresses the frame or beyond). Attribute runs are cut at the right edge and
// dropped below the last row.
#include <cstring>
#include <new>

#include "korva/cellwriters.h"
#include "korva/owindow.h"
#include "korva/texts.h"
#include "korva/video.h"

char* oWindow::makewinstr(int x, int y, const char* s, const char*) {
    const std::size_t n = std::strlen(s);
    char* t = new (std::nothrow) char[n + 1];
    if (t == nullptr) return nullptr;
    t[0] = '\0';
    if (x >= wid - 1 || y >= len - 1) return t;
    std::memcpy(t, s, n + 1);
    const long room = long(wid) - 1 - x;
    if (long(x) + long(n) > long(wid) - 1) t[room > 0 ? room : 0] = '\0';
    return t;
}

namespace {

// Interior to screen, as the cell writers take them.
inline int sx(int x, int originx) {
    return x + originx - 1;
}

}  // namespace

void oWindow::writeat(int x, int y, int f, int b, const char* s) {
    hidemouse();
    if (x <= 0) x = 1;
    if (y <= 0) y = 1;
    char* t = makewinstr(x, y, s, "");
    if (t != nullptr && t[0] != '\0')
        fastwritestr(sx(x, originx), sx(y, originy), uchar(f), uchar(b), t, vvseg, vvofs);
    delete[] t;
}

void oWindow::plainwriteat(int x, int y, const char* s) {
    hidemouse();
    if (x <= 0) x = 1;
    if (y <= 0) y = 1;
    char* t = makewinstr(x, y, s, "");
    if (t != nullptr && t[0] != '\0')
        plainwritestr(sx(x, originx), sx(y, originy), t, vvseg, vvofs);
    delete[] t;
}

void oWindow::chwriteat(int x, int y, int f, int b, uchar ch) {
    hidemouse();
    if (x < wid - 1 && y < len - 1)
        fastwritech(sx(x, originx), sx(y, originy), uchar(f), uchar(b), ch, vvseg, vvofs);
}

void oWindow::plainchwriteat(int x, int y, uchar ch) {
    hidemouse();
    if (x < wid - 1 && y < len - 1) plainwritech(sx(x, originx), sx(y, originy), ch, vvseg, vvofs);
}

void oWindow::writeshadow(int x, int y) {
    hidemouse();
    if (x < wid - 1 && y < len - 1) shadowchar(sx(x, originx), sx(y, originy), vvseg, vvofs);
}

void oWindow::attribln(int y, int x1, int x2, int f, int b) {
    hidemouse();
    if (y >= len - 1) return;
    if (x1 > wid - 2) x1 = wid - 2;
    if (x2 > wid - 2) x2 = wid - 2;
    fastattrib(sx(y, originy), sx(x1, originx), sx(x2, originx), uchar(f), uchar(b), vvseg, vvofs);
}

void oWindow::writehotstr(int x, int y, int f, int b, int hotfg, const char* s) {
    const char* t = std::strchr(s, '~');
    if (t == nullptr) {
        writeat(x, y, f, b, s);
        return;
    }
    std::unique_ptr<char[]> face = korva::copywithout(s, t);
    if (!face) return;
    writeat(x, y, f, b, face.get());
    if (t[1] != '\0') chwriteat(x + int(t - s), y, hotfg, b, uchar(t[1]));
}

void oWindow::movexy(int x, int y) {
    hidemouse();
    if (x < wid - 1 && y < len - 1)
        oScreen::movexy(sx(x, originx), sx(y, originy));
    else
        cursoroff();
}

void oWindow::getmouse(int& x, int& y, int& b) {
    int mx, my, mb;
    mouse::getmouse(mx, my, mb);
    if (left < mx && mx < right && top < my && my < bottom) {
        x = mx - left;
        y = my - top;
    } else {
        x = mx;
        y = my;
    }
    b = mb;
}
