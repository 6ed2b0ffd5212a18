/*
 * Shows rows fetched from a listsource in a window and moves a bar over them by keys, typed
 * search, mouse and wheel. Moves in the open list end in go, which sets current and first, has
 * follow fit them to the source's present row count, and repaints as little as it can. Callers run
 * follow before they work out a target, since the count may have changed since the last event. run
 * drives the events until a row is chosen or the list is finished, and getpick then gives the row,
 * or 0.
 */
#include "korva/olist.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "korva/ticks.h"

namespace korva {

int32_t listsource::findrow(const char*, int32_t) {
    return -1;
}

oList::oList()
    : source(nullptr),
      current(1),
      first(1),
      count(0),
      drawncount(0),
      pick(0),
      rowfg(15),
      hifg(0),
      hibk(3),
      barfg(-1),
      barbk(-1),
      gap(1),
      typed{},
      ntyped(0),
      typedtick(0),
      clickrow(0),
      clicktick(0) {}

oList::~oList() = default;

void oList::setlist(int x, int y, int w, int l, int f, int b, int rowfg_, int hifg_, int hibk_,
                    int s) {
    setwindow(x, y, w, l, f, b, s);
    rowfg = int16_t(rowfg_);
    hifg = int16_t(hifg_);
    hibk = int16_t(hibk_);
}

// A negative colour leaves the bar in the window's own, as drawbar falls back to fg and bk.
void oList::setbarcolors(int f, int b) {
    barfg = int16_t(f);
    barbk = int16_t(b);
}

void oList::setgap(int g) {
    gap = int16_t(std::max(g, 0));
}

// The source is kept by pointer and not deleted here, so it must outlive its use. Clearing
// clickrow keeps a click in the old rows from pairing with one in the new as a double click.
void oList::setsource(listsource* s) {
    source = s;
    current = first = 1;
    pick = 0;
    clickrow = 0;
    cleartyped();
    if (isopen == 1) redraw();
}

void oList::openlist() {
    if (isopen != 1) openwin();
}

void oList::closelist() {
    closewin();
}

int32_t oList::getpick() {
    return pick;
}

int32_t oList::getcurrent() {
    return count > 0 ? current : 0;
}

int32_t oList::getfirst() {
    return first;
}

int32_t oList::getcount() {
    return count;
}

int oList::getrowsshown() {
    return std::max(0, len - 2);
}

const char* oList::gettyped() {
    return typed;
}

void oList::cleartyped() {
    const bool shown = ntyped > 0;
    ntyped = 0;
    typed[0] = '\0';
    if (shown && isopen == 1) drawtyped();
}

// --- the rows in view ---------------------------------------------------------------------

void oList::follow() {
    int32_t n = source != nullptr ? source->rowcount() : 0;
    count = std::max<int32_t>(n, 0);
    const int shown = std::max(1, getrowsshown());
    bar.place(top + 1, bottom - 1);
    // The bar needs the new count before lastfirst can limit first, and is set again below once
    // first is final.
    bar.set(count, shown, first);
    first = std::clamp<int32_t>(first, 1, bar.lastfirst());
    current = std::clamp<int32_t>(current, 1, std::max<int32_t>(count, 1));
    if (count > 0) {
        if (current < first) first = current;
        // With 10 rows shown and first 1, current 25 makes first 16, so the row lands at the
        // bottom. The 64-bit sum cannot overflow near the largest row number.
        if (int64_t(current) > int64_t(first) + shown - 1) first = current - shown + 1;
    }
    bar.set(count, shown, first);
}

void oList::drawrow(int32_t row) {
    const int y = int(row - first + 1);
    if (y < 1 || y > getrowsshown()) return;
    // An empty list keeps current at 1, so without the count test its blank first row would be
    // lit.
    const bool lit = row == current && count > 0;
    const int f = lit ? hifg : rowfg, b = lit ? hibk : getbkcolor();
    const char* text = row >= 1 && row <= count && source != nullptr ? source->rowtext(row) : "";
    if (text == nullptr) text = "";
    // One write of the whole interior row: the gap, the text cut at the edge, spaces after.
    char line[256];
    const int w = std::min<int>(wid - 2, int(sizeof line) - 1);
    if (w < 1) return;
    int at = 0;
    for (; at < w && at < gap; ++at) line[at] = ' ';
    for (const char* t = text; at < w && *t != '\0'; ++t) line[at++] = *t;
    std::memset(line + at, ' ', std::size_t(w - at));
    line[w] = '\0';
    writeat(1, y, f, b, line);
    // A row is built in at most 255 characters; with wid 300 the interior is 298, and columns 256
    // to 298 are filled here.
    if (wid - 2 > w) fillarea(w + 1, y, wid - 2, y, f, b, ' ');
}

void oList::drawbar() {
    if (!bar.drawn()) return;
    const int f = barfg >= 0 ? barfg : fg, b = barbk >= 0 ? barbk : bk;
    for (int y = top + 1; y <= bottom - 1; ++y) oScreen::chwriteat(right, y, f, b, bar.cell(y));
}

// The text between a space on each side; its end when it is longer than the frame's room.
void oList::drawtyped() {
    if (ntyped == 0) {
        showfooter("", titlefg, titlebk);
        return;
    }
    // Two of the columns are for the spaces. With wid 10 and no resizing, room is 4, so "monday"
    // shows as "nday".
    const int room = std::max(0, (canresize ? wid - 5 : wid - 4) - 2);
    const int from = std::max(0, ntyped - room);
    char shown[maxtyped + 3];
    std::snprintf(shown, sizeof shown, " %s ", typed + from);
    showfooter(shown, titlefg, titlebk);
}

void oList::display_info() {
    follow();
    // go compares this with count to learn whether the rows on the screen are out of date.
    drawncount = count;
    for (int y = 1; y <= getrowsshown(); ++y) drawrow(first + (y - 1));
    drawbar();
    drawtyped();
}

void oList::redraw() {
    if (isopen == 1) display_info();
}

void oList::setcurrent(int32_t n) {
    follow();
    if (isopen == 1)
        go(n, first);
    else {
        current = n;
        follow();
    }
}

// The 64-bit arguments let callers add or subtract a page without overflow before the clamp.
// follow then lowers first to bar.lastfirst() and keeps current in view, so End can simply ask for
// count twice.
int oList::go(int64_t row, int64_t to) {
    const int32_t was = current, wasfirst = first;
    current = int32_t(std::clamp<int64_t>(row, 1, std::max<int32_t>(count, 1)));
    first = int32_t(std::clamp<int64_t>(to, 1, std::max<int32_t>(count, 1)));
    follow();
    const bool moved = current != was || first != wasfirst;
    if (isopen == 1) {
        if (count != drawncount) {
            display_info();  // the source changed: every row may show something else
        } else if (first != wasfirst) {
            for (int y = 1; y <= getrowsshown(); ++y) drawrow(first + (y - 1));
            drawbar();
        } else if (moved) {
            drawrow(was);
            drawrow(current);
        }
    }
    return moved ? scrolled : command::none;
}

int oList::showfrom(int64_t to) {
    follow();
    const int shown = std::max(1, getrowsshown());
    to = std::clamp<int64_t>(to, 1, bar.lastfirst());
    // The view leads and the bar is dragged along: with 10 rows shown and to 10, current 3 becomes
    // 10 and current 25 becomes 19.
    return go(std::clamp<int64_t>(current, to, to + shown - 1), to);
}

// --- keys -------------------------------------------------------------------------------

int oList::handle_key_event() {
    int r = oWindow::handle_key_event();
    if (r != command::none) {
        if (r == command::finished) pick = 0;
        return r;
    }
    follow();
    const int64_t page = std::max(1, getrowsshown()), row = current, view = first;
    const int k = getkeycode();
    switch (k) {
        case keys::enter:
            if (count == 0) return command::none;
            cleartyped();
            pick = current;
            return chosen;
        case keys::esc:
            cleartyped();
            pick = 0;
            return command::finished;
        case keys::backspace:
            if (ntyped == 0) return command::none;
            typed[--ntyped] = '\0';
            typedtick = getticks();
            drawtyped();
            return ntyped > 0 ? search() : command::none;
        case keys::up:
            cleartyped();
            return go(row - 1, view);
        case keys::down:
            cleartyped();
            return go(row + 1, view);
        case keys::pgup:
            cleartyped();
            // Row and view move by the same page, so the bar keeps its place on the screen: with a
            // page of 10, row 25 with first 21 becomes 15 with first 11, the fifth line both
            // times.
            return go(row - page, view - page);
        case keys::pgdn:
            cleartyped();
            return go(row + page, view + page);
        case keys::home:
            cleartyped();
            return go(1, 1);
        case keys::end:
            cleartyped();
            return go(count, count);
        default:
            break;
    }
    // Typed: the printable characters of code page 437 (not 127 or 255).
    if ((k >= 32 && k <= 126) || (k >= 128 && k <= 254)) return typekey(uchar(k));
    return command::none;
}

int oList::typekey(uchar c) {
    if (source == nullptr) return command::none;
    const int32_t now = getticks();
    const int before = ntyped;
    if (ntyped > 0 && ticksbetween(typedtick, now) >= typingpauseticks) ntyped = 0;
    if (ntyped < maxtyped) typed[ntyped++] = char(c);
    typed[ntyped] = '\0';
    // A negative row means no search; 0 or a row past count keeps the typed text but moves
    // nothing, as moveto refuses it.
    const int32_t row = source->findrow(typed, current);
    if (row < 0) {  // no search: the key is not the list's
        ntyped = int16_t(before);
        typed[ntyped] = '\0';
        return command::none;
    }
    typedtick = now;
    drawtyped();
    return moveto(row);
}

int oList::search() {
    if (source == nullptr) return command::none;
    return moveto(source->findrow(typed, current));
}

int oList::moveto(int32_t row) {
    if (row < 1 || row > count) return command::none;
    const int shown = std::max(1, getrowsshown());
    // In view, the bar moves; out of it, the row comes to the top with those after it.
    const bool inview = row >= first && row <= int64_t(first) + shown - 1;
    return go(row, inview ? first : row);
}

// --- the mouse --------------------------------------------------------------------------

int oList::handle_mouse_event() {
    const int r = oWindow::handle_mouse_event();
    if (r == command::press_inside) return pressrow(buttony());
    if (r == command::finished) pick = 0;
    if (r != command::none || buttonb() != 1) return r;
    // The right frame column between the corners is the scroll bar.
    if (mousex != right || mousey <= top || mousey >= bottom) return command::none;
    follow();
    // followbarpress gets showfrom as a callback, so a press on the bar moves the view under the
    // same limits as the wheel.
    return followbarpress(*this, bar, mousey, std::max(1, getrowsshown()), first,
                          [this](int64_t to) { return showfrom(to); });
}

int oList::pressrow(int y) {
    follow();
    const int64_t row = int64_t(first) + y - 1;
    if (y < 1 || row > count) return command::none;  // the blank rows after the last
    int moved = go(row, first);
    // Wait for the release, on the screen's cells: it counts on the same row, inside.
    int mx, my, mb = 1;
    // mb starts at 1 so that the loop reads the mouse at least once and leaves the release point
    // in mx and my.
    while (mb != 0) {
        mouse::getmouse(mx, my, mb);
        showmouse();
    }
    if (my != originy + y - 1 || mx <= left || mx >= right) {
        clickrow = 0;
        return moved;
    }
    const int32_t now = getticks();
    // Both times are taken after the release. Zeroing clickrow on a pair means a third quick click
    // starts a new one instead of choosing again.
    if (clickrow == row && ticksbetween(clicktick, now) <= doubleclickticks) {
        clickrow = 0;
        cleartyped();
        pick = int32_t(row);
        return chosen;
    }
    clickrow = int32_t(row);
    clicktick = now;
    return moved;
}

int oList::handle_wheel_event() {
    follow();
    return showfrom(int64_t(first) + int64_t(wheelrows) * buttonw());
}

// --- the loop ---------------------------------------------------------------------------

int oList::run() {
    // An end left over from an earlier run would otherwise stop the loop before its first event.
    setlastcmd(command::none);
    openlist();
    while (getlastcmd() != command::finished && getlastcmd() != chosen) {
        handle_events();
        // A pause ends the typed text on the frame too, not only for the next key.
        if (ntyped > 0 && ticksbetween(typedtick, getticks()) >= typingpauseticks) cleartyped();
        if (getlastcmd() != command::finished && getlastcmd() != chosen) whileidle();
    }
    return getlastcmd();
}

void oList::whileidle() {}

}  // namespace korva
