/*
 * Keeps one status line on a terminal and overwrites it in place: a carriage return, the new text,
 * then an escape that erases what a longer earlier line left. drawn_ tells whether a line is
 * standing: update skips a redraw that comes too soon only while one is, so the first update after
 * clear draws at once.
 */
#include "tomehold/thbooks/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <string>

namespace {

constexpr auto kEvery = std::chrono::milliseconds(100);

int columns(int fd) {
    struct winsize ws = {};
    if (ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
    return 80;
}

std::string clock(double seconds) {
    // Rounded to the nearest second: 59.6 becomes 60 and shows as "1:00".
    long s = long(seconds + 0.5);
    char buf[32];
    if (s >= 3600) {
        std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    } else {
        std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
    }
    return buf;
}

}  // namespace

progressbar::progressbar(std::FILE* f, int64_t total)
    : f_(f), total_(total), on_(isatty(fileno(f)) == 1) {
    start_ = last_ = std::chrono::steady_clock::now();
}

void progressbar::update(int64_t done, int64_t books) {
    if (!on_) return;
    auto now = std::chrono::steady_clock::now();
    if (drawn_ && now - last_ < kEvery) return;
    last_ = now;
    draw(done, books, std::chrono::duration<double>(now - start_).count());
}

void progressbar::draw(int64_t done, int64_t books, double seconds) {
    std::string tail = "  " + std::to_string(books) + (books == 1 ? " book" : " books");
    // Sooner than this the rate would come from dividing by nearly nothing.
    if (seconds > 0.2) {
        tail += "  " + std::to_string(int64_t(double(books) / seconds)) + " books/s";
        if (total_ > 0 && done > 0) {
            // At the speed so far: 25 of 100 bytes in 10 seconds leave 10 * 75 / 25 = 30 seconds.
            // It turns negative when done passes total_, hence the max below.
            double left = seconds * double(total_ - done) / double(done);
            tail += "  " + clock(std::max(0.0, left)) + " left";
        }
    }
    std::string line;
    if (total_ > 0) {
        const int percent = int(std::min<int64_t>(100, done * 100 / total_));
        char pc[8];
        std::snprintf(pc, sizeof pc, "%4d%%", percent);
        // The 8 covers two brackets, five characters of percentage and one column left free, since
        // a carriage return could not take back a wrapped line. With 80 columns and a tail of 50,
        // room is 22; under 5 the bar is left out.
        const int room = columns(fileno(f_)) - int(tail.size()) - 8;
        const int width = std::clamp(room, 0, 30);
        if (width >= 5) {
            const int full = int(int64_t(width) * std::min(done, total_) / total_);
            line =
                "[" + std::string(size_t(full), '#') + std::string(size_t(width - full), '.') + "]";
        }
        line += pc;
    }
    line += tail;
    std::fprintf(f_, "\r%s\033[K", line.c_str());
    std::fflush(f_);
    drawn_ = true;
}

void progressbar::clear() {
    if (!on_ || !drawn_) return;
    std::fprintf(f_, "\r\033[K");
    std::fflush(f_);
    drawn_ = false;
}
