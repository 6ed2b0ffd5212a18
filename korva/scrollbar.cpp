#include "korva/scrollbar.h"

#include <algorithm>

namespace korva {

void scrollbar::place(int y1, int y2) {
    y1_ = y1;
    y2_ = y2;
}

void scrollbar::set(int32_t total, int32_t shown, int32_t first) {
    total_ = std::max<int32_t>(total, 0);
    shown_ = std::max<int32_t>(shown, 1);
    first_ = std::clamp<int32_t>(first, 1, lastfirst());
}

bool scrollbar::drawn() const {
    return y2_ - y1_ + 1 >= 2;
}

int32_t scrollbar::lastfirst() const {
    return std::max<int32_t>(1, total_ - shown_ + 1);
}

int scrollbar::trackcells() const {
    return drawn() ? y2_ - y1_ - 1 : 0;
}

int scrollbar::thumbsize() const {
    const int t = trackcells();
    if (t <= 0) return 0;
    if (total_ <= shown_) return t;
    return int(std::clamp<int64_t>(int64_t(t) * shown_ / total_, 1, t));
}

int scrollbar::thumbrange() const {
    return trackcells() - thumbsize();
}

// The thumb's place in proportion to the first row, rounded; with room for it, never at an
// end of the track unless that end of the content is in view.
int scrollbar::thumbtop() const {
    if (trackcells() <= 0) return 0;
    const int p = thumbrange();
    const int32_t last = lastfirst();
    int at = 0;
    if (p > 0 && last > 1) {
        at = int((2 * int64_t(p) * (first_ - 1) + (last - 1)) / (2 * int64_t(last - 1)));
        if (p >= 2) at = std::clamp(at, first_ > 1 ? 1 : 0, first_ < last ? p - 1 : p);
    }
    return y1_ + 1 + at;
}

uchar scrollbar::cell(int y) const {
    switch (hit(y)) {
        case up:
            return uparrow;
        case down:
            return downarrow;
        case thumb:
            return thumbcell;
        case pageup:
        case pagedown:
            return track;
        default:
            return 0;
    }
}

scrollbar::part scrollbar::hit(int y) const {
    if (!drawn() || y < y1_ || y > y2_) return outside;
    if (y == y1_) return up;
    if (y == y2_) return down;
    const int t = thumbtop();
    if (y < t) return pageup;
    if (y >= t + thumbsize()) return pagedown;
    return thumb;
}

int32_t scrollbar::firstat(int y) const {
    const int p = thumbrange();
    const int32_t last = lastfirst();
    if (p <= 0 || last <= 1) return first_;
    const int at = std::clamp(y - (y1_ + 1), 0, p);
    return 1 + int32_t((2 * int64_t(at) * (last - 1) + p) / (2 * int64_t(p)));
}

}  // namespace korva
