/*
 * Scrolls lines of text, fetched on demand, through a window's interior. Keys, presses on the
 * scroll bar and the wheel all become a target line and column for showfrom, which limits them,
 * has follow ask the source for its count again, and redraws through display_info when something
 * changed. These steps share first, column and count, so handlers call follow before they work out
 * a target. display_info resets widest, the drawline calls raise it, and lastcolumn reads it to
 * limit the next move to the right.
 */
#include "korva/oview.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace korva {

// The window starts as a single cell with no interior, so setview comes before opening. Lines and
// columns count from 1, hence first and column start there even with no text.
oView::oView()
    : source(nullptr),
      first(1),
      column(1),
      count(0),
      drawncount(0),
      widest(0),
      textfg(15),
      barfg(-1),
      barbk(-1) {}

oView::~oView() = default;

void oView::setview(int x, int y, int w, int l, int f, int b, int tf, int s) {
    setwindow(x, y, w, l, f, b, s);
    textfg = int16_t(tf);
}

void oView::setbarcolors(int f, int b) {
    barfg = int16_t(f);
    barbk = int16_t(b);
}

void oView::setsource(viewsource* s) {
    source = s;
    first = column = 1;
    redraw();
}

void oView::openview() {
    // Opening saves the cells underneath, so a window already on the screen is not opened a second
    // time.
    if (isopen != 1) openwin();
}

void oView::closeview() {
    closewin();
}

void oView::redraw() {
    if (isopen == 1) display_info();
}

int32_t oView::getline() {
    return first;
}

int32_t oView::getcolumn() {
    return column;
}

int32_t oView::getcount() {
    return count;
}

int oView::getlinesshown() {
    // The two frame rows are taken off: len 10 shows 8 lines. A window of one or two rows gives 0,
    // which callers that need a page size raise to 1.
    return std::max(0, len - 2);
}

// --- the view -----------------------------------------------------------------------------

void oView::follow() {
    const int32_t n = source != nullptr ? source->linecount() : 0;
    count = std::max<int32_t>(n, 0);
    bar.place(top + 1, bottom - 1);
    // The bar needs the new count and page size before lastfirst can answer for them; the second
    // set below then hands it the corrected first line.
    bar.set(count, std::max(1, getlinesshown()), first);
    first = std::clamp<int32_t>(first, 1, bar.lastfirst());
    column = std::max<int32_t>(column, 1);
    bar.set(count, std::max(1, getlinesshown()), first);
}

int32_t oView::lastcolumn() {
    // With widest 100 and wid 80 the interior has 78 columns, so the result is 100 - 78 + 1 = 23,
    // and columns 23 to 100 fill the view. Lines narrower than the interior give 1.
    return std::max<int32_t>(1, widest - (wid - 2) + 1);
}

// The line's bytes from `column` on, as far as the interior is wide, in the line's colours,
// then each run where it meets the view.
void oView::drawline(int y) {
    // Computed in 64 bits, since first plus a row could pass the largest int32_t near the end of a
    // huge text.
    const int64_t n = int64_t(first) + y - 1;
    viewline l;
    if (n >= 1 && n <= count && source != nullptr) l = source->line(int32_t(n));
    const int w = wid - 2;
    if (w < 1) return;
    const char* text = l.text != nullptr ? l.text : "";
    // Only the columns in view are read; the whole length only where it is not given.
    int32_t length = l.length >= 0 ? l.length : int32_t(std::strlen(text));
    // A null text counts as empty even when the source gave a length, so the loop below never
    // indexes past the "" put in its place.
    if (l.text == nullptr) length = 0;
    widest = std::max(widest, length);
    const int f = l.fg >= 0 ? l.fg : textfg, b = l.bk >= 0 ? l.bk : getbkcolor();
    char cells[256];
    // Rows wider than the buffer go out in pieces of up to 255 cells: a width of 300 is written as
    // 255 cells at interior column 1 and 45 at column 256.
    for (int from = 0; from < w; from += int(sizeof cells) - 1) {
        const int chunk = std::min(w - from, int(sizeof cells) - 1);
        for (int i = 0; i < chunk; ++i) {
            const int64_t at = int64_t(column) - 1 + from + i;
            const char c = at < length ? text[at] : ' ';
            // writeat takes a NUL-terminated string, so a 0 byte left in place would cut the row
            // short.
            cells[i] = c == '\0' ? ' ' : c;
        }
        cells[chunk] = '\0';
        writeat(from + 1, y, f, b, cells);
    }
    for (int i = 0; i < l.nruns && l.runs != nullptr; ++i) {
        const viewrun& r = l.runs[i];
        if (r.length <= 0) continue;
        // Example: a run from 5 of length 10 covers columns 5 to 14. With column 8 and w 78, a is
        // 8 and z is 14, so interior columns 1 to 7 are coloured. A run wholly outside the view
        // leaves a greater than z.
        const int64_t a = std::max<int64_t>(r.from, column);
        const int64_t z =
            std::min<int64_t>(int64_t(r.from) + r.length - 1, int64_t(column) + w - 1);
        if (a <= z) attribln(y, int(a - column + 1), int(z - column + 1), r.fg, r.bk);
    }
}

void oView::drawbar() {
    if (!bar.drawn()) return;
    const int f = barfg >= 0 ? barfg : fg, b = barbk >= 0 ? barbk : bk;
    // The bar lies on the frame, outside the interior, so oScreen's own chwriteat is named to get
    // past the window's clipped override.
    for (int y = top + 1; y <= bottom - 1; ++y) oScreen::chwriteat(right, y, f, b, bar.cell(y));
}

void oView::drawplace() {
    char place[64];
    const int32_t shown = count > 0 ? first : 0;  // "Line 0 of 0" for no text
    if (column > 1)
        std::snprintf(place, sizeof place, " Line %ld of %ld, column %ld ", long(shown),
                      long(count), long(column));
    else
        std::snprintf(place, sizeof place, " Line %ld of %ld ", long(shown), long(count));
    showfooter(place, titlefg, titlebk);
}

void oView::display_info() {
    follow();
    // Remembered so that showfrom can tell when the source has grown or shrunk since this drawing.
    drawncount = count;
    widest = 0;
    for (int y = 1; y <= getlinesshown(); ++y) drawline(y);
    drawbar();
    drawplace();
}

int oView::showfrom(int64_t line, int64_t col) {
    const int32_t wasfirst = first, wascol = column;
    // 64-bit arguments let callers pass sums such as line - page unchecked; they are limited here
    // before being narrowed.
    first = int32_t(std::clamp<int64_t>(line, 1, std::max<int32_t>(count, 1)));
    column = int32_t(std::clamp<int64_t>(col, 1, INT32_MAX));
    follow();
    const bool moved = first != wasfirst || column != wascol;
    // A changed count redraws the view even when it stays put, yet the answer is still
    // command::none, as nothing scrolled.
    if (isopen == 1 && (moved || count != drawncount)) display_info();
    return moved ? scrolled : command::none;
}

void oView::gotoline(int32_t n, int32_t c) {
    if (isopen == 1) {
        showfrom(n, c);
    } else {
        first = n;
        column = std::max<int32_t>(c, 1);
        follow();
    }
}

// --- events -----------------------------------------------------------------------------

int oView::handle_key_event() {
    const int r = oWindow::handle_key_event();
    if (r != command::none) return r;
    follow();
    const int64_t page = std::max(1, getlinesshown()), cols = std::max(1, wid - 2);
    const int64_t line = first, col = column;
    // Columns to the right stop where the widest line in view ends at the edge; a view
    // already past it (a wider line scrolled away) does not jump back.
    const int64_t last = std::max<int64_t>(lastcolumn(), column);
    switch (getkeycode()) {
        case keys::esc:
            return command::finished;
        case keys::up:
            return showfrom(line - 1, col);
        case keys::down:
            return showfrom(line + 1, col);
        case keys::pgup:
            return showfrom(line - page, col);
        case keys::pgdn:
            return showfrom(line + page, col);
        case keys::home:
            return showfrom(1, col);
        case keys::end:
            // Aims at the last line itself; follow then pulls it back to bar.lastfirst(), which
            // leaves a full page in view.
            return showfrom(count, col);
        case keys::left:
            return showfrom(line, col - 1);
        case keys::right:
            return showfrom(line, std::min(col + 1, last));
        case keys::ctrl_left:
            return showfrom(line, col - cols);
        case keys::ctrl_right:
            return showfrom(line, std::min(col + cols, last));
        default:
            return command::none;
    }
}

int oView::handle_mouse_event() {
    const int r = oWindow::handle_mouse_event();
    if (r == command::press_inside) return command::none;  // a press on the text: nothing
    if (r != command::none || buttonb() != 1) return r;
    // The bar occupies the right frame column between the corners, the same rows drawbar fills.
    if (mousex != right || mousey <= top || mousey >= bottom) return command::none;
    follow();
    return followbarpress(*this, bar, mousey, std::max(1, getlinesshown()), first,
                          [this](int64_t to) { return showfrom(to, column); });
}

int oView::handle_wheel_event() {
    follow();
    // A buttonw() of 2 moves first on by 6 lines; a negative one moves it back.
    return showfrom(int64_t(first) + int64_t(wheellines) * buttonw(), column);
}

int oView::run() {
    // A finished code left from an earlier run would end the loop before any event was handled.
    setlastcmd(command::none);
    openview();
    while (getlastcmd() != command::finished) handle_events();
    return getlastcmd();
}

}  // namespace korva
