// The scroll bar of a list or a viewer, on the right frame column of its window: an arrow
// at each end, the track between them, and in the track the thumb, whose place and size
// show which part of the rows is in view. This is the bar's geometry and arithmetic alone;
// the control draws the cells it names and asks it where a press landed.
//
//   first row    1Eh  ▲   a press shows one row more above
//                B0h  ░   the track: a press above the thumb pages up, below it pages down
//                DBh  █   the thumb: dragged, it moves the view in proportion
//   last row     1Fh  ▼   a press shows one row more below
//
// Rows of the content count from 1 to `total`; `first` is the first one in view, 1 to
// lastfirst(). The thumb is at the top of the track exactly when the first row is in view
// and at its bottom exactly when the last is (given a track of three cells or more).
#pragma once

#include <cstdint>

#include "korva/event_handler.h"
#include "korva/uchar.h"

namespace korva {

// A scroll bar's geometry (see above).
class scrollbar {
  public:
    // Where a screen row lies on the bar.
    enum part { outside, up, down, pageup, pagedown, thumb };

    //@{
    // The characters of the bar.
    static constexpr uchar uparrow = 0x1E, downarrow = 0x1F, track = 0xB0, thumbcell = 0xDB;
    //@}

    // The bar on screen rows y1 to y2 (the frame's rows between its corners); no bar when
    // that is fewer than 2 rows.
    void place(int y1, int y2);
    // The content: `total` rows, `shown` of them in view at once, from row `first`.
    void set(int32_t total, int32_t shown, int32_t first);

    // Whether the window is tall enough for a bar (two rows or more).
    bool drawn() const;
    // The greatest first row: the last rows fill the view. 1 when everything fits.
    int32_t lastfirst() const;
    // The character of the bar at screen row y; 0 off the bar.
    uchar cell(int y) const;
    // What a press at screen row y hits.
    part hit(int y) const;
    // The screen row of the thumb's first cell (0 when the track has no cell).
    int thumbtop() const;
    // The thumb's length in cells, at least 1 where the track has a cell.
    int thumbsize() const;
    // The first row to show when the thumb is dragged so that its first cell is at screen
    // row y (limited to the track): the track's top is row 1, its bottom lastfirst().
    int32_t firstat(int y) const;

  private:
    int trackcells() const;  // the track's cells, between the arrows
    int thumbrange() const;  // the places the thumb's top can take, less one
    int y1_ = 0, y2_ = -1;   // the bar's screen rows
    int32_t total_ = 0;      // the content's rows
    int32_t shown_ = 1;      // the rows in view
    int32_t first_ = 1;      // the first row in view
};

// Follows a left press at screen row y on `bar` of a control h to its end: an arrow scrolls
// one row, the track a `page` of rows (both once, then the press is waited out, so one click
// acts once), the thumb follows the pointer's row until the button goes up. Each move asks
// scroll(first), which shows the view from row `first` and returns its command code; the
// answer is the last such code that was not none (command::none when nothing moved).
template <class Scroll>
int followbarpress(event_handler& h, const scrollbar& bar, int y, int64_t page, int64_t first,
                   Scroll scroll) {
    int moved = command::none;
    auto go = [&](int64_t to) {
        if (scroll(to) != command::none) moved = command::scrolled;
    };
    switch (bar.hit(y)) {
        case scrollbar::up:
            go(first - 1);
            break;
        case scrollbar::down:
            go(first + 1);
            break;
        case scrollbar::pageup:
            go(first - page);
            break;
        case scrollbar::pagedown:
            go(first + page);
            break;
        case scrollbar::thumb: {
            // The thumb keeps the offset at which it was taken; the bar passed in is the one
            // drawn at the press, which has the geometry the pointer moves over.
            const int grab = y - bar.thumbtop();
            int mx, my, mb = 1, last = y;
            while (mb == 1) {
                h.mouse::getmouse(mx, my, mb);
                h.showmouse();
                if (my != last && mb == 1) {
                    go(bar.firstat(my - grab));
                    last = my;
                }
            }
            return moved;
        }
        default:
            return command::none;
    }
    while (h.event() != eventkind::none) {
    }
    return moved;
}

}  // namespace korva
