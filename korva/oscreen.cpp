// oScreen's construction, colours and output primitives.
#include "korva/oscreen.h"

#include "korva/cellwriters.h"
#include "korva/video.h"

// Both buffers start null, so the first save_screen can delete[] savedscreen harmlessly, and
// show_screen and restore_screen return at once until a copy exists.
oScreen::oScreen()
    : virtualbuf(nullptr), savedscreen(nullptr), fgcolor(15), bkcolor(0), fillchar(' ') {}

void oScreen::setfgcolor(int c) {
    fgcolor = int16_t(c);
}
void oScreen::setbkcolor(int c) {
    bkcolor = int16_t(c);
}
int oScreen::getfgcolor() {
    return fgcolor;
}
int oScreen::getbkcolor() {
    return bkcolor;
}
// Kept in 16 bits but cut to a uchar when clrscr or absclrscr draws: 0x141 fills with 0x41.
void oScreen::setfillchar(int c) {
    fillchar = int16_t(c);
}

// The pointer is hidden here on each call because fillarea and drawbox, which draw only through
// these virtual primitives, do not hide it themselves.
void oScreen::writeat(int x, int y, int fg, int bk, const char* s) {
    hidemouse();
    fastwritestr(x, y, uchar(fg), uchar(bk), s, vvseg, vvofs);
}

void oScreen::plainwriteat(int x, int y, const char* s) {
    hidemouse();
    plainwritestr(x, y, s, vvseg, vvofs);
}

void oScreen::chwriteat(int x, int y, int fg, int bk, uchar ch) {
    hidemouse();
    fastwritech(x, y, uchar(fg), uchar(bk), ch, vvseg, vvofs);
}

void oScreen::plainchwriteat(int x, int y, uchar ch) {
    hidemouse();
    plainwritech(x, y, ch, vvseg, vvofs);
}

void oScreen::writeshadow(int x, int y) {
    hidemouse();
    shadowchar(x, y, vvseg, vvofs);
}

// The row comes first, unlike the x, y order of the writers above; attribarea calls this once per
// row.
void oScreen::attribln(int y, int x1, int x2, int fg, int bk) {
    hidemouse();
    fastattrib(y, x1, x2, uchar(fg), uchar(bk), vvseg, vvofs);
}
