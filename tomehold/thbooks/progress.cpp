/*
 * Draws an import's progress on a single terminal line by returning to its start, writing new text
 * and clearing the rest. The constructor decides once whether anything may be drawn; update limits
 * the pace and passes the elapsed time to draw. The drawn_ flag lets clear do nothing when no bar
 * stands, and the update after a clear draw at once.
 */
#include "tomehold/thbooks/progress.h"

#include <fmt/format.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <string>

// The terminal's description, last: its names (columns, lines) are macros.
#include <term.h>

namespace {

constexpr auto kEvery = std::chrono::milliseconds(100);

int terminalwidth(int fd) {
    struct winsize ws = {};
    if (ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
    return 80;
}

std::string clock(double seconds) {
    const long s = long(seconds + 0.5);
    return s >= 3600 ? fmt::format("{}:{:02}:{:02}", s / 3600, s / 60 % 60, s % 60)
                     : fmt::format("{}:{:02}", s / 60, s % 60);
}

// A capability string of the terminal's description, or empty when it has none.
std::string capability(const char* name) {
    const char* s = tigetstr(name);
    // tigetstr answers -1 cast to a pointer for a name that is no string capability, and null for
    // one the terminal lacks.
    return s == nullptr || s == reinterpret_cast<const char*>(-1) ? std::string() : s;
}

}  // namespace

progressbar::progressbar(std::FILE* f, int64_t total)
    : f_(f), total_(total), on_(isatty(fileno(f)) == 1) {
    start_ = last_ = std::chrono::steady_clock::now();
    // The bar is redrawn in place with the terminal's own return and clear to the end of the
    // line; a terminal without them (TERM=dumb, none known) gets no bar.
    int err = 0;
    // With an error pointer given, setupterm returns a failure instead of ending the program.
    if (on_ && setupterm(nullptr, fileno(f), &err) == 0) {
        cr_ = capability("cr");
        el_ = capability("el");
    }
    on_ = on_ && !cr_.empty() && !el_.empty();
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
    if (seconds > 0.2) {
        tail += "  " + std::to_string(int64_t(double(books) / seconds)) + " books/s";
        if (total_ > 0 && done > 0) {
            // Takes the average pace so far for the rest: 50 of 200 bytes in 10 seconds leave 10 *
            // 150 / 50 = 30 seconds.
            double left = seconds * double(total_ - done) / double(done);
            tail += "  " + clock(std::max(0.0, left)) + " left";
        }
    }
    std::string line;
    if (total_ > 0) {
        const int percent = int(std::min<int64_t>(100, done * 100 / total_));
        const std::string pc = fmt::format("{:4}%", percent);
        // Eight columns are two brackets, five for the percentage and one left free. With 80
        // columns and a tail of 37, room is 35, cut to 30; below 5 the bar is dropped and
        // percentage and tail remain.
        const int room = terminalwidth(fileno(f_)) - int(tail.size()) - 8;
        const int width = std::clamp(room, 0, 30);
        if (width >= 5) {
            const int full = int(int64_t(width) * std::min(done, total_) / total_);
            line =
                "[" + std::string(size_t(full), '#') + std::string(size_t(width - full), '.') + "]";
        }
        line += pc;
    }
    line += tail;
    std::fprintf(f_, "%s%s%s", cr_.c_str(), line.c_str(), el_.c_str());
    std::fflush(f_);
    drawn_ = true;
}

void progressbar::clear() {
    if (!on_ || !drawn_) return;
    std::fprintf(f_, "%s%s", cr_.c_str(), el_.c_str());
    std::fflush(f_);
    drawn_ = false;
}
