// oScreen's drawing families.
//
// The relative family goes through the virtual primitives writeat, chwriteat and attribln,
// so on a window it lands inside the window and is clipped there; each primitive hides the
// pointer itself. The absolute family hides the pointer once and calls the cell writers at
// screen coordinates, whatever the object is.
//
// Row buffers come from the heap without throwing: when none can be had the output is
// skipped. The cell writers cut every run at the end of the target's memory, so no
// coordinates reach outside it.
#include <cstring>
#include <new>

#include "korva/cellwriters.h"
#include "korva/oscreen.h"
#include "korva/video.h"

namespace {

// A style outside 0 to 1 is the double line.
inline const uint8_t* box_chars(int style) {
    return &boxstyles[(style == 0 ? 0 : 1) * 6];
}

// A NUL-terminated row of n copies of ch, n cut to 0 to sWid; null when the heap is out.
// Kept as int16_t arithmetic, the width the screen globals have.
char* make_row(int x1, int x2, uchar ch) {
    int n = x2 - x1 + 1;
    if (n < 0) n = 0;
    if (n > sWid) n = sWid;
    const int room = sWid > 0 ? sWid : 0;
    char* row = new (std::nothrow) char[std::size_t(room) + 1];
    if (row == nullptr) return nullptr;
    std::memset(row, ch, std::size_t(n));
    row[n] = '\0';
    return row;
}

// The middle row of a box: vertical, spaces, vertical; x2 - x1 + 1 characters, at most sWid.
char* make_box_middle(int x1, int x2, const uint8_t* box) {
    char* row = make_row(x1, x2, ' ');
    if (row == nullptr) return nullptr;
    const std::size_t n = std::strlen(row);
    if (n >= 1) row[0] = char(box[1]);
    if (n >= 2) row[n - 1] = char(box[1]);
    return row;
}

inline int centred(int len) {
    return sWid / 2 - len / 2;
}
inline int between(int x1, int x2, int len) {
    return x1 + (x2 - x1 - len) / 2 + 1;
}

}  // namespace

// --- the relative family ---------------------------------------------------------------

void oScreen::writecenter(int y, int fg, int bk, const char* s) {
    writeat(centred(int(std::strlen(s))), y, fg, bk, s);
}

void oScreen::writebetween(int y, int x1, int x2, int fg, int bk, const char* s) {
    writeat(between(x1, x2, int(std::strlen(s))), y, fg, bk, s);
}

void oScreen::fillarea(int x1, int y1, int x2, int y2, int fg, int bk, uchar ch) {
    char* row = make_row(x1, x2, ch);
    if (row == nullptr) return;
    for (int y = y1; y <= y2; ++y) writeat(x1, y, fg, bk, row);
    delete[] row;
}

void oScreen::fillscreen(int fg, int bk, uchar ch) {
    fillarea(1, 1, sWid, sLen, fg, bk, ch);
}

void oScreen::clearline(int y, int fg, int bk) {
    fillarea(1, y, sWid, y, fg, bk, ' ');
}

void oScreen::clearline(int y, int x1, int x2, int fg, int bk) {
    fillarea(x1, y, x2, y, fg, bk, ' ');
}

void oScreen::attribarea(int x1, int y1, int x2, int y2, int fg, int bk) {
    for (int y = y1; y <= y2; ++y) attribln(y, x1, x2, fg, bk);
}

void oScreen::attribscreen(int fg, int bk) {
    attribarea(1, 1, sWid, sLen, fg, bk);
}

// The oScreen members, not the window colours that the virtual setters change on a window.
void oScreen::clrscr() {
    fillarea(1, 1, sWid, sLen, oScreen::fgcolor, oScreen::bkcolor, uchar(oScreen::fillchar));
}

void oScreen::drawline(int y, int x1, int x2, int fg, int bk, int style) {
    fillarea(x1, y, x2, y, fg, bk, box_chars(style)[0]);
}

void oScreen::drawbox(int x1, int y1, int x2, int y2, int fg, int bk, int style) {
    const uint8_t* box = box_chars(style);
    char* middle = make_box_middle(x1, x2, box);
    if (middle == nullptr) return;
    drawline(y1, x1, x2, fg, bk, style);
    chwriteat(x1, y1, fg, bk, box[2]);
    chwriteat(x2, y1, fg, bk, box[3]);
    for (int y = y1 + 1; y <= y2 - 1; ++y) writeat(x1, y, fg, bk, middle);
    drawline(y2, x1, x2, fg, bk, style);
    chwriteat(x1, y2, fg, bk, box[4]);
    chwriteat(x2, y2, fg, bk, box[5]);
    delete[] middle;
}

// --- the absolute family ---------------------------------------------------------------

void oScreen::abswritecenter(int y, int fg, int bk, const char* s) {
    hidemouse();
    fastwritestr(centred(int(std::strlen(s))), y, uchar(fg), uchar(bk), s, vvseg, vvofs);
}

void oScreen::abswritebetween(int y, int x1, int x2, int fg, int bk, const char* s) {
    hidemouse();
    fastwritestr(between(x1, x2, int(std::strlen(s))), y, uchar(fg), uchar(bk), s, vvseg, vvofs);
}

void oScreen::absfillarea(int x1, int y1, int x2, int y2, int fg, int bk, uchar ch) {
    hidemouse();
    char* row = make_row(x1, x2, ch);
    if (row == nullptr) return;
    for (int y = y1; y <= y2; ++y) fastwritestr(x1, y, uchar(fg), uchar(bk), row, vvseg, vvofs);
    delete[] row;
}

void oScreen::absfillscreen(int fg, int bk, uchar ch) {
    absfillarea(1, 1, sWid, sLen, fg, bk, ch);
}

void oScreen::absclearline(int y, int fg, int bk) {
    absfillarea(1, y, sWid, y, fg, bk, ' ');
}

void oScreen::absclearline(int y, int x1, int x2, int fg, int bk) {
    absfillarea(x1, y, x2, y, fg, bk, ' ');
}

void oScreen::absattribarea(int x1, int y1, int x2, int y2, int fg, int bk) {
    hidemouse();
    for (int y = y1; y <= y2; ++y) fastattrib(y, x1, x2, uchar(fg), uchar(bk), vvseg, vvofs);
}

void oScreen::absattribscreen(int fg, int bk) {
    absattribarea(1, 1, sWid, sLen, fg, bk);
}

void oScreen::absclrscr() {
    absfillarea(1, 1, sWid, sLen, fgcolor, bkcolor, uchar(fillchar));
}

namespace {

// A horizontal line of the style's character, straight to the current target.
void line_at(int y, int x1, int x2, uchar fg, uchar bk, const uint8_t* box) {
    char* row = make_row(x1, x2, box[0]);
    if (row == nullptr) return;
    fastwritestr(x1, y, fg, bk, row, vvseg, vvofs);
    delete[] row;
}

}  // namespace

void oScreen::absdrawline(int y, int x1, int x2, int fg, int bk, int style) {
    hidemouse();
    line_at(y, x1, x2, uchar(fg), uchar(bk), box_chars(style));
}

void oScreen::absdrawbox(int x1, int y1, int x2, int y2, int fg, int bk, int style) {
    hidemouse();
    const uint8_t* box = box_chars(style);
    char* middle = make_box_middle(x1, x2, box);
    if (middle == nullptr) return;
    const uchar f = uchar(fg), b = uchar(bk);
    line_at(y1, x1, x2, f, b, box);
    fastwritech(x1, y1, f, b, box[2], vvseg, vvofs);
    fastwritech(x2, y1, f, b, box[3], vvseg, vvofs);
    for (int y = y1 + 1; y <= y2 - 1; ++y) fastwritestr(x1, y, f, b, middle, vvseg, vvofs);
    line_at(y2, x1, x2, f, b, box);
    fastwritech(x1, y2, f, b, box[4], vvseg, vvofs);
    fastwritech(x2, y2, f, b, box[5], vvseg, vvofs);
    delete[] middle;
}
