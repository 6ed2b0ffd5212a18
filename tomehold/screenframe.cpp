/*
 * Sets up a window's frame without opening it, its bounds taken from the screen size at the call.
 */
#include "tomehold/screenframe.h"

void screenframe(oWindow& w, const char* title, const colourpair& titlecolours) {
    w.settitle(title, 2, titlecolours.fg, titlecolours.bk);
    w.setshadow(1, 4);
    w.setboundaries(1, 2, w.getscreenwid(), w.getscreenlen() - 1);
    w.expanding(0);
    w.resizing(0);
    w.dragging(0);
    w.closing(1);
}
