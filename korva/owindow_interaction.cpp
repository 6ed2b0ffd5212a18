// What a window does with events: its handlers and loop, the hot areas of its frame, and
// the frame actions behind them — expanding, contracting, dragging and sizing.
//
// Every visible change is composed in the virtual screen and shown in one copy per step,
// so the display only ever shows finished windows.
#include "korva/owindow.h"
#include "korva/video.h"

int oWindow::handle_key_event() {
    switch (getkeycode()) {
        case korva::keys::f1:
            display_help();
            return korva::command::help_shown;
        case korva::keys::f5:
            if (!canexpand) return korva::command::none;
            if (expanded) {
                contractwin();
                return korva::command::contracted;
            }
            expandwin();
            return korva::command::expanded;
        case korva::keys::ctrl_f5:
            return korva::command::moved;
        case korva::keys::alt_f3:
            if (canclose != 1) return korva::command::none;
            closewin();
            return korva::command::finished;
        default:
            return korva::command::none;
    }
}

int oWindow::handle_mouse_event() {
    if (buttonb() != 1) return korva::command::none;  // the left button alone
    if (withinwindow()) return korva::command::press_inside;
    if (onclose() && canclose) {
        closewin();
        drain();
        return korva::command::finished;
    }
    if (onexpand() && canexpand) {
        if (expanded) {
            contractwin();
            drain();
            return korva::command::contracted;
        }
        expandwin();
        drain();
        return korva::command::expanded;
    }
    if (onresize()) {
        mSizewin();
        return korva::command::resized;
    }
    if (ondrag()) {
        mDragwin();
        return korva::command::moved;
    }
    return korva::command::none;
}

int oWindow::run() {
    while (getlastcmd() != korva::command::finished) handle_events();
    return lastcmd;
}

// A held button is reported at every poll: polling until nothing is reported waits for
// its release, so one click acts once. Keys typed meanwhile are read and dropped.
void oWindow::drain() {
    while (event() != korva::eventkind::none) {
    }
}

// --- hot areas -------------------------------------------------------------------------

int oWindow::withinwindow() {
    if (left < mousex && mousex < right && top < mousey && mousey < bottom) {
        mousex = int16_t(mousex - left);
        mousey = int16_t(mousey - top);
        return 1;
    }
    return 0;
}

int oWindow::onclose() {
    return left + 2 <= mousex && mousex <= left + 4 && mousey == top;
}
int oWindow::onexpand() {
    return right - 4 <= mousex && mousex <= right - 2 && mousey == top;
}
int oWindow::ondrag() {
    return left <= mousex && mousex <= right && mousey == top;
}
int oWindow::onresize() {
    return right - 1 <= mousex && mousex <= right && mousey == bottom;
}

// --- expanding and contracting ---------------------------------------------------------

void oWindow::expandwin() {
    cursoroff();
    if (expanded == 1 || isopen != 1 || justify != nojust) return;
    expanded = 1;
    oldleft = left;
    oldtop = top;
    oldright = right;
    oldbottom = bottom;
    oldlen = len;
    oldwid = wid;
    activate_virtual();
    closewin();
    setwindow(bleft, btop, bright - bleft + 1, bbottom - btop + 1, fg, bk, style);
    openwin();
    deactivate_virtual();
}

void oWindow::contractwin() {
    cursoroff();
    if (expanded != 1 || isopen != 1 || justify != nojust) return;
    expanded = 0;
    activate_virtual();
    closewin();
    setwindow(oldleft, oldtop, oldwid, oldlen, fg, bk, style);
    openwin();
    deactivate_virtual();
}

// --- dragging --------------------------------------------------------------------------

// The whole window as drawn (frame and contents, no shadow) follows the pointer as one
// image; the cells it uncovers come back from the background saved where it was. The
// pointer is pinned to the window's top-left cell while moving, so the boundaries can
// stop it, and goes back to where it grabbed the title row at the end.
void oWindow::mDragwin() {
    cursoroff();
    if (expanded == 1 || candrag == 0 || justify != nojust) return;
    image w, g;
    save_image(left, top, right, bottom, w);
    activate_virtual();
    closewin();
    save_image(left, top, right, bottom, g);
    const int rows = g.len, cols = g.wid;

    int mx, my, mb;
    mouse::getmouse(mx, my, mb);
    const int grab = mx - left;
    setmouse(left, top);
    mouse::getmouse(mx, my, mb);
    int m = mx, o = my;
    hidemouse();

    while (mb == 1) {
        show_image(mx, my, w);
        display_virtual();
        do {
            mouse::getmouse(mx, my, mb);
        } while (mx == m && my == o && mb == 1);
        show_image(m, o, g);
        if (bright < mx + cols) {
            mx = bright - cols + 1;
            setmouse(mx, my);
        }
        if (bbottom < my + rows) {
            my = bbottom - rows + 1;
            setmouse(mx, my);
        }
        if (mx < bleft) {
            mx = bleft;
            setmouse(mx, my);
        }
        if (my < btop) {
            my = btop;
            setmouse(mx, my);
        }
        delete[] g.cells;
        g.cells = nullptr;
        save_image(mx, my, mx + cols - 1, my + rows - 1, g);
        m = mx;
        o = my;
    }
    delete[] w.cells;
    delete[] g.cells;
    setwindow(mx, my, cols, rows, fg, bk, style);
    openwin();
    deactivate_virtual();
    setmouse(left + grab, top);
}

// --- sizing ----------------------------------------------------------------------------

// The top-left corner stays; the bottom-right corner follows the pointer, held between
// the smallest size and the boundaries. The window is redrawn (contents through
// display_info) at every step, without its shadow until the button is released.
void oWindow::mSizewin() {
    if (canresize == 0 || justify != nojust) return;
    activate_virtual();
    const int keepshadow = shadow, keepdir = shaddir;
    closewin();
    setshadow(0, 0);
    openwin();

    int mx, my, mb;
    mouse::getmouse(mx, my, mb);
    int a = mx, b = my;
    hidemouse();

    while (mb == 1) {
        cursoroff();
        display_virtual();
        closewin();
        do {
            mouse::getmouse(mx, my, mb);
        } while (mx == a && my == b && mb == 1);
        if (mx < left + minwid - 1) {
            mx = left + minwid - 1;
            setmouse(mx, my);
        }
        if (my < top + minlen - 1) {
            my = top + minlen - 1;
            setmouse(mx, my);
        }
        if (bright < mx) {
            mx = bright;
            setmouse(mx, my);
        }
        if (bbottom < my) {
            my = bbottom;
            setmouse(mx, my);
        }
        setwindow(left, top, mx - left + 1, my - top + 1, fg, bk, style);
        openwin();
        a = mx;
        b = my;
    }
    closewin();
    expanded = int16_t(left == bleft && right == bright && top == btop && bottom == bbottom);
    setshadow(keepshadow, keepdir);
    openwin();
    deactivate_virtual();
}
