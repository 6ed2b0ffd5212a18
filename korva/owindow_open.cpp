// Opening and closing a window: placement, frame, title bar, resize grip and shadow, and
// putting back exactly the cells they covered.
//
// The frame and title bar are drawn with the absolute family (screen coordinates); the
// boxes and the grip with oScreen's own primitives, never the window's clipped overrides.
#include <algorithm>
#include <cstring>

#include "korva/owindow.h"
#include "korva/video.h"

namespace {

constexpr uchar kCloseMark = 0xFE;     // small square
constexpr uchar kExpandMark = 0x18;    // up arrow
constexpr uchar kContractMark = 0x19;  // down arrow, while expanded
constexpr uchar kGripLine = 0xC4;
constexpr uchar kGripCorner = 0xD9;

}  // namespace

void oWindow::openwin() {
    if (isopen == 1) return;
    if (justify != nojust) {
        const int cx = sWid / 2 - (right - left + 1) / 2;
        const int cy = sLen / 2 - (bottom - top + 1) / 2;
        const int x = justify == vertjust ? left : cx;
        const int y = justify == horizjust ? top : cy;
        setwindow(x, y, wid, len, getfgcolor(), getbkcolor(), style);
    }
    isopen = 1;
    save_image(left, top, right, bottom, under);
    absdrawbox(left, top, right, bottom, fg, bk, style);
    if (solidheader) absfillarea(left + 1, top, right - 1, top, titlefg, titlebk, ' ');

    // The boxes and the grip are drawn only where they lie inside the frame's rows: the
    // boxes from 5 columns on, the grip from 2. Closing puts back the frame rectangle alone,
    // so a mark drawn beside a narrower window would stay behind on the screen.
    const int boxbk = solidheader ? titlebk : bk;
    const bool boxesfit = wid >= 5;  // left + 4 <= right
    if (canclose && boxesfit) {
        oScreen::writeat(left + 2, top, fg, boxbk, "[ ]");
        oScreen::chwriteat(left + 3, top, iconcolor, boxbk, kCloseMark);
    }
    if (canexpand && boxesfit) {
        oScreen::writeat(right - 4, top, fg, boxbk, "[ ]");
        oScreen::chwriteat(right - 3, top, iconcolor, boxbk,
                           expanded ? kContractMark : kExpandMark);
    }
    if (canresize && wid >= 2) {
        oScreen::chwriteat(right - 1, bottom, iconcolor, bk, kGripLine);
        oScreen::chwriteat(right, bottom, iconcolor, bk, kGripCorner);
    }
    showtitle();
    if (shadow) drawshadow();
    display_info();
}

// The title on the top frame row, in title colours:
//   titlejust 2: centred between the corners, cut to wid - 10 characters (it may cover the
//                boxes of a narrow window);
//   titlejust 0: left-placed, from left + 6 (one blank cell after the close box);
//   titlejust 1: right-placed, ending at right - 6 (one blank cell before the expand box);
//                both cut to wid - 12 characters, so a blank cell stays before the box at
//                the far end too.
// A window too narrow for any of the title (10 columns or less when centred, 12 or less
// otherwise) shows none of it, so the title never leaves the window's top row.
void oWindow::showtitle() {
    if (title[0] == '\0') return;
    char copy[sizeof title];
    std::memcpy(copy, title, sizeof title);
    const int room = std::max(0, wid - (titlejust == 2 ? 10 : 12));
    if (int(std::strlen(copy)) > room) copy[room] = '\0';
    const int n = int(std::strlen(copy));
    if (n == 0) return;
    switch (titlejust) {
        case 0:
            oScreen::writeat(left + 6, top, titlefg, titlebk, copy);
            break;
        case 1:
            oScreen::writeat(right - 5 - n, top, titlefg, titlebk, copy);
            break;
        default:
            abswritebetween(top, left, right, titlefg, titlebk, copy);
            break;
    }
}

void oWindow::showfooter(const char* s, int f, int b) {
    if (isopen != 1 || wid < 3) return;
    const int last = canresize ? right - 2 : right - 1;  // the grip's cells stay
    if (last < left + 1) return;
    absfillarea(left + 1, bottom, last, bottom, fg, bk, boxstyles[style * 6]);
    const int room = last - left - 2;  // from left + 2, one frame cell left before `last`
    if (s == nullptr || s[0] == '\0' || room <= 0) return;
    char copy[256];
    const int n = std::min<int>(std::min<int>(int(std::strlen(s)), room), int(sizeof copy) - 1);
    std::memcpy(copy, s, std::size_t(n));
    copy[n] = '\0';
    oScreen::writeat(left + 2, bottom, f, b, copy);
}

void oWindow::closewin() {
    if (isopen != 1) return;
    restore_image(left, top, under);
    hideshadow();
    disposewin();
    cursoroff();
}

// Strip images are released whatever `shadow` says now: after a restore they are empty
// anyway, and a stale one is never left behind.
void oWindow::disposewin() {
    if (isopen != 1) return;
    isopen = 0;
    delete[] under.cells;
    under.cells = nullptr;
    delete[] hshadow.cells;
    hshadow.cells = nullptr;
    delete[] vshadow.cells;
    vshadow.cells = nullptr;
    hshadsaved = vshadsaved = 0;
}

void oWindow::hideshadow() {
    if (isopen != 1 || shadow != 1) return;
    if (hshadsaved) restore_image(hshadx, hshady, hshadow);
    if (vshadsaved) restore_image(vshadx, vshady, vshadow);
    hshadsaved = vshadsaved = 0;
}

void oWindow::snaptocenter() {
    closewin();
    const windowjust j = justify;
    justify = centerjust;
    openwin();
    justify = j;
}

namespace {

// One shadow strip: columns x1 to x2 of rows y1 to y2, screen cells.
struct strip {
    int x1, y1, x2, y2;
    bool drawn;
    bool empty() const { return !drawn || x2 < x1 || y2 < y1; }
};

}  // namespace

// Two strips beside the frame, the horizontal one a row high, the vertical one d columns
// wide (2 on a 25-row screen, whose cells are taller, else 1), kept within the boundaries.
// Each strip is saved into its image first, so that hideshadow puts it back; a strip that
// could not be saved is not drawn.
void oWindow::drawshadow() {
    hshadsaved = vshadsaved = 0;
    if (isopen != 1 || shadow != 1) return;
    const int L = left, T = top, R = right, B = bottom;
    const int d = sLen == 25 ? 2 : 1;
    strip h{0, 0, -1, 0, false}, v{0, 0, -1, 0, false};
    switch (shaddir) {
        case 1:  // up and left
            h = {std::max(L - d, int(bleft)), std::max(T - 1, int(btop)), R - 2, 0, btop < T};
            v = {std::max(L - d, int(bleft)), T, 0, B - 1, bleft < L};
            // a second column only on a 25-row screen, and never onto the frame itself
            v.x2 = std::min(v.x1 + ((sLen == 25 && L > 2) ? 1 : 0), L - 1);
            break;
        case 2:  // up and right
            h = {L + 2, std::max(T - 1, int(btop)), std::min(R + d, int(bright)), 0, btop < T};
            v = {R + 1, T, (R + 2 <= bright && sLen == 25) ? R + 2 : R + 1, B - 1, R < bright};
            break;
        case 3:  // down and left
            h = {L <= bleft ? L : std::max(L - d, int(bleft)), B + 1, R - 2, 0, B < bbottom};
            v = {std::max(L - d, int(bleft)), T + 1, L - 1, B, bleft < L};
            break;
        case 4:  // down and right
            h = {L + 2, B + 1, R < bright ? std::min(R + d, int(bright)) : R, 0, B < bbottom};
            v = {R + 1, T + 1, (R + 2 <= bright && sLen == 25) ? R + 2 : R + 1, B, R < bright};
            break;
        default:
            return;
    }
    h.y2 = h.y1;

    if (!h.empty()) {
        hshadx = int16_t(h.x1);
        hshady = int16_t(h.y1);
        if (save_image(h.x1, h.y1, h.x2, h.y2, hshadow) != nullptr) {
            hshadsaved = 1;
            for (int x = h.x1; x <= h.x2; ++x) oScreen::writeshadow(x, h.y1);
        }
    }
    if (!v.empty()) {
        vshadx = int16_t(v.x1);
        vshady = int16_t(v.y1);
        if (save_image(v.x1, v.y1, v.x2, v.y2, vshadow) != nullptr) {
            vshadsaved = 1;
            for (int y = v.y1; y <= v.y2; ++y)
                for (int x = v.x1; x <= v.x2; ++x) oScreen::writeshadow(x, y);
        }
    }
}
