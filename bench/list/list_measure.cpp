// listdemo (a list of a million rows) measured in a pseudo-terminal, on the terminal host as
// a user has it: the time from the program's start, and from each key or wheel report
// written to the terminal, to the last byte of the screen it draws; and the bytes the
// terminal receives for each step against the cells that step changes on the screen, and
// against the least an update of those cells written run by run takes (least_bytes).
//
//   list_measure [steps of each kind, default 100]
//
// The program runs in a fresh directory. A step is over when the terminal has been quiet
// for 40 ms after the screen showed what the step must show.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/harness/process_clock.h"
#include "tests/e2e/harness/pty_session.h"

namespace {

using e2e::now_ms;

// The time of the last byte after `from`, once `shown` holds and the terminal is quiet.
double last_byte_after(e2e::pty_session& s, double from, const std::function<bool()>& shown) {
    std::size_t seen = s.output().size();
    double last = -1;
    s.wait_until(
        [&] {
            const double t = now_ms();
            if (s.output().size() != seen) {
                seen = s.output().size();
                last = t;
            }
            return last > 0 && shown() && t - last >= 40;
        },
        10000);
    return last < 0 ? -1 : last - from;
}

// The screen's cells, to count what a step changed.
std::vector<e2e::cell> cells(const e2e::pty_session& s) {
    std::vector<e2e::cell> v;
    for (int y = 1; y <= s.rows(); ++y)
        for (int x = 1; x <= s.cols(); ++x) v.push_back(s.at(x, y));
    return v;
}

bool differ(const e2e::cell& a, const e2e::cell& b) {
    return a.ch != b.ch || a.fg != b.fg || a.bg != b.bg;
}

int changed(const std::vector<e2e::cell>& a, const std::vector<e2e::cell>& b) {
    int n = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (differ(a[i], b[i])) ++n;
    return n;
}

int utf8_bytes(char32_t c) {
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// The bytes the least update of the changed cells takes when it writes them run by run: on
// each row, runs of changed cells (gaps of up to four unchanged cells written over, cheaper
// than moving the cursor), each run a cursor move ("\e[y;xH"), its characters in UTF-8, and
// the colours ("\e[38;5;Nm\e[48;5;Nm") where they differ from the cell written before.
long least_bytes(const std::vector<e2e::cell>& a, const std::vector<e2e::cell>& b, int rows,
                 int cols) {
    long bytes = 0;
    int fg = -2, bg = -2;  // the colours the terminal writes in now
    for (int y = 0; y < rows; ++y) {
        int x = 0;
        while (x < cols) {
            if (!differ(a[y * cols + x], b[y * cols + x])) {
                ++x;
                continue;
            }
            int end = x;  // the run: x to end, inclusive
            for (int k = x + 1; k < cols && k <= end + 5; ++k)
                if (differ(a[y * cols + k], b[y * cols + k])) end = k;
            bytes += long(std::to_string(y + 1).size() + std::to_string(x + 1).size() + 4);
            for (int k = x; k <= end; ++k) {
                const e2e::cell& c = b[y * cols + k];
                bytes += utf8_bytes(c.ch);
                if (c.fg != fg || c.bg != bg)
                    bytes += long(std::string("\x1b[38;5;000m\x1b[48;5;000m").size());
                fg = c.fg;
                bg = c.bg;
            }
            x = end + 1;
        }
    }
    return bytes;
}

struct figures {
    std::vector<double> ms;
    long bytes = 0, cells = 0, least = 0;
    void print(const char* what) const {
        if (ms.empty()) {
            std::printf("  %-44s no steps\n", what);
            return;
        }
        std::vector<double> m = ms;
        std::sort(m.begin(), m.end());
        const double n = double(ms.size());
        std::printf(
            "  %-34s median %5.2f ms  90%% %5.2f  max %5.2f  |  %5.0f bytes for %4.0f "
            "cells changed (%.1f a cell), least %5.0f: x %.2f\n",
            what, m[m.size() / 2], m[m.size() * 9 / 10], m.back(), double(bytes) / n,
            double(cells) / n, cells ? double(bytes) / double(cells) : 0.0, double(least) / n,
            least ? double(bytes) / double(least) : 0.0);
    }
};

// One step: send, wait for what it must show, count its bytes and the cells it changed.
void step(e2e::pty_session& s, figures& f, const std::function<void()>& send,
          const std::function<bool()>& shown) {
    s.wait_settled(40);
    const std::vector<e2e::cell> before = cells(s);
    const std::size_t bytes = s.output().size();
    const double t = now_ms();
    send();
    const double ms = last_byte_after(s, t, shown);
    if (ms < 0) {
        std::printf("a step showed nothing\n");
        return;
    }
    f.ms.push_back(ms);
    f.bytes += long(s.output().size() - bytes);
    const std::vector<e2e::cell> after = cells(s);
    f.cells += changed(before, after);
    f.least += least_bytes(before, after, s.rows(), s.cols());
}

// The number shown at the end of screen row y of the list (its rows are on rows 4 to 20).
long number_on(const e2e::pty_session& s, int y) {
    std::string t;
    for (int x = 31; x <= 41; ++x) t += char(s.at(x, y).ch < 128 ? s.at(x, y).ch : ' ');
    long n = -1;
    std::sscanf(t.c_str(), "%ld", &n);
    return n;
}

// The first letter of the title on screen row y, in lower case.
char letter_on(const e2e::pty_session& s, int y) {
    const char32_t c = s.at(20, y).ch;
    return c < 128 ? char(c | 32) : 0;
}

// The peak resident memory of a process (VmHWM), in KiB.
long peak_kib(pid_t pid) {
    std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (f == nullptr) return -1;
    char line[256];
    long kib = -1;
    while (std::fgets(line, sizeof line, f) != nullptr)
        if (std::sscanf(line, "VmHWM: %ld", &kib) == 1) break;
    std::fclose(f);
    return kib;
}

}  // namespace

int main(int argc, char** argv) {
    const int steps = argc > 1 ? std::atoi(argv[1]) : 100;
    char dir[] = "/tmp/korva-list-measure-XXXXXX";
    if (mkdtemp(dir) == nullptr || chdir(dir) != 0) return 1;

    figures open, bar, scroll, page, wheel, typed;
    for (int i = 0; i < std::max(1, steps / 10); ++i) {
        const double t = now_ms();
        e2e::pty_session s(LISTDEMO_PATH);
        const double ms = last_byte_after(s, t, [&] { return number_on(s, 20) == 17; });
        if (ms >= 0) open.ms.push_back(ms);
        open.bytes += long(s.output().size());
        open.cells += 80 * 25;
        open.least += least_bytes(std::vector<e2e::cell>(80 * 25), cells(s), 25, 80);
    }

    e2e::pty_session s(LISTDEMO_PATH);
    if (!s.wait_for_text("One Million Titles") ||
        !s.wait_until([&] { return s.mouse_reporting(); })) {
        std::printf("listdemo did not start with the mouse\n");
        return 1;
    }
    // The bar from row 1 to the last row in view, then on: each Down scrolls the view a row.
    for (int i = 1; i < 17; ++i)
        step(
            s, bar, [&] { s.key("Down"); }, [&] { return true; });
    for (int i = 0; i < steps; ++i) {
        const long want = number_on(s, 20) + 1;
        step(
            s, scroll, [&] { s.key("Down"); }, [&] { return number_on(s, 20) == want; });
    }
    for (int i = 0; i < steps; ++i) {
        const long want = number_on(s, 4) + 17;
        step(
            s, page, [&] { s.key("PgDn"); }, [&] { return number_on(s, 4) == want; });
    }
    for (int i = 0; i < steps; ++i) {
        const long want = number_on(s, 4) + 3;
        step(
            s, wheel, [&] { s.raw("\x1b[<65;30;10M"); }, [&] { return number_on(s, 4) == want; });
    }
    // A letter after a pause starts a new search: the list goes to that letter's first title.
    const char* letters = "bdfklmnr";
    for (int i = 0; i < std::min(steps, 16); ++i) {
        char c[2] = {letters[i % 8], '\0'};
        usleep(1100 * 1000);
        step(
            s, typed, [&] { s.type(c); }, [&] { return letter_on(s, 4) == c[0]; });
    }
    const long peak = peak_kib(s.pid());
    s.key("Esc");
    s.wait_exit();

    std::printf(
        "listdemo, 1000000 rows, 80 x 25, key (or wheel report) to the screen's last byte:\n");
    open.print("start to the first screen");
    bar.print("Down, the bar within the view");
    scroll.print("Down, the view scrolled a row");
    page.print("PgDn, a page");
    wheel.print("wheel step, three rows");
    typed.print("typed letter, a search far away");
    std::printf("  listdemo's peak resident memory after all the steps: %ld KiB\n", peak);
    return 0;
}
