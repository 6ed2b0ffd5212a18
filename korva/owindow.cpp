// oWindow as an object: construction, geometry and the settings, the colour overrides.
#include "korva/owindow.h"

#include <cstring>

#include "korva/video.h"

namespace {

// The test is made on the full int, before narrowing, so 65537 becomes 0 and does not wrap round
// to 1.
inline int16_t valid_style(int style) {
    return int16_t(style == 0 || style == 1 ? style : 0);
}

}  // namespace

// Members are set in the order the class declares them, so the old geometry can copy left, top,
// len and wid. The boundaries take the screen size at construction and do not follow a later mode
// change.
oWindow::oWindow(int x, int y, int w, int l, int f, int b, int s)
    : left(int16_t(x)),
      top(int16_t(y)),
      right(int16_t(x + w - 1)),
      bottom(int16_t(y + l - 1)),
      oldleft(left),
      oldtop(top),
      oldright(right),
      oldbottom(bottom),
      hshadx(0),
      hshady(0),
      vshadx(0),
      vshady(0),
      hshadsaved(0),
      vshadsaved(0),
      len(int16_t(l)),
      wid(int16_t(w)),
      oldwid(wid),
      oldlen(len),
      fg(int16_t(f)),
      bk(int16_t(b)),
      shadow(1),
      shaddir(4),
      isopen(0),
      style(valid_style(s)),
      justify(nojust),
      title{},
      titlejust(2),
      titlefg(15),
      titlebk(1),
      solidheader(1),
      candrag(1),
      canclose(1),
      canexpand(1),
      canresize(1),
      iconcolor(10),
      expanded(0),
      minwid(20),
      minlen(3),
      bleft(1),
      btop(1),
      bright(sWid),
      bbottom(sLen),
      originx(int16_t(x + 1)),
      originy(int16_t(y + 1)) {}

oWindow::oWindow() : oWindow(1, 1, 1, 1, 15, 0, 0) {}

oWindow::~oWindow() {
    // The shared event state is cleared with the window, so a caller that needs the last command
    // reads it first.
    lastcmd = korva::command::none;
    lastevent = korva::eventkind::none;
    disposewin();
}

void oWindow::setfgcolor(int c) {
    fg = int16_t(c);
}
void oWindow::setbkcolor(int c) {
    bk = int16_t(c);
}
int oWindow::getfgcolor() {
    return fg;
}
int oWindow::getbkcolor() {
    return bk;
}

void oWindow::display_info() {}
void oWindow::display_help() {}

// With x 5, y 3, w 20 and l 6, the frame ends at (24, 8) and the interior starts at (6, 4). It
// only records the geometry and marks the window closed, restoring nothing, so an open window is
// closed beforehand.
void oWindow::setwindow(int x, int y, int w, int l, int f, int b, int s) {
    left = int16_t(x);
    top = int16_t(y);
    originx = int16_t(x + 1);
    originy = int16_t(y + 1);
    len = int16_t(l);
    wid = int16_t(w);
    right = int16_t(x + w - 1);
    bottom = int16_t(y + l - 1);
    fg = int16_t(f);
    bk = int16_t(b);
    style = valid_style(s);
    isopen = 0;
}

// A justified window is placed when opened, so it cannot be dragged, sized or expanded.
void oWindow::setjustify(windowjust j) {
    // Stored first, because the three setters below consult it. Going back to nojust does not
    // switch dragging, sizing or expanding on again; each has to be set anew.
    justify = j;
    if (j != nojust) {
        dragging(0);
        resizing(0);
        expanding(0);
    }
}

void oWindow::settitle(const char* s, int tj, int tfg, int tbk) {
    std::strncpy(title, s, sizeof title - 1);
    // strncpy adds no terminator when s fills the space, so a title keeps at most 129 characters
    // and ends here.
    title[sizeof title - 1] = '\0';
    titlefg = int16_t(tfg);
    titlebk = int16_t(tbk);
    titlejust = int16_t(tj >= 0 && tj <= 2 ? tj : 2);
}

void oWindow::dragging(int v) {
    // A request made while the window is justified is dropped, not kept for later. Expanding and
    // resizing follow the same rule; closing does not depend on placement.
    candrag = int16_t(justify != nojust ? 0 : v);
}
void oWindow::expanding(int v) {
    canexpand = int16_t(justify != nojust ? 0 : v);
}
void oWindow::resizing(int v) {
    canresize = int16_t(justify != nojust ? 0 : v);
}
void oWindow::closing(int v) {
    canclose = int16_t(v);
}

void oWindow::setshadow(int on, int dir) {
    shadow = int16_t(on);
    shaddir = int16_t(dir);
}

void oWindow::setsolidheader(int v) {
    solidheader = int16_t(v);
}
int oWindow::getsolidheader() {
    return solidheader;
}
void oWindow::setminwid(int v) {
    minwid = int16_t(v);
}
void oWindow::setminlen(int v) {
    minlen = int16_t(v);
}

// Takes edges, not sizes: 1, 2, 80, 25 keeps an 80 x 25 screen's top row free. The window itself
// is not moved here.
void oWindow::setboundaries(int l, int t, int r, int b) {
    bleft = int16_t(l);
    btop = int16_t(t);
    bright = int16_t(r);
    bbottom = int16_t(b);
}

int oWindow::getleft() {
    return left;
}
int oWindow::gettop() {
    return top;
}
int oWindow::getright() {
    return right;
}
int oWindow::getbottom() {
    return bottom;
}
int oWindow::getwid() {
    return wid;
}
int oWindow::getlen() {
    return len;
}
int oWindow::getstyle() {
    return style;
}
int oWindow::getshaddir() {
    return shaddir;
}
