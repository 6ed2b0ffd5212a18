// What the terminal's input and output cost the programs, measured in a pseudo-terminal:
//
//   e2e_terminal_cost storm   CPU and wall time of the key probe reading 100,000 mouse
//                             motion reports (SGR, then X10), up to the key behind them
//   e2e_terminal_cost osc     the time from a key written right behind a 1 MiB OSC string
//                             to tomehold's screen showing it (the last byte of that update),
//                             15 rounds
//   e2e_terminal_cost bytes   the bytes tomehold sends for one update against the least a
//                             terminal could be sent for it: a letter typed into Add Books, a
//                             move in a menu, a dialog dragged by one cell
//
// The least an update needs: for each run of changed cells, a cursor address (unless the
// run starts where the cursor is), one SGR for each change of look along the cells
// written (the first included), in the shortest codes (30-37, 90-97 and 40-47, 100-107 for
// the 16 colours, 38;5;n and 48;5;n beyond), the characters in UTF-8, and a cursor address
// at the end where the program's cursor is not where the last character left it.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "tests/e2e/harness/process_clock.h"
#include "tests/e2e/probe_screen.h"

namespace {

using e2e::cpu_ticks;
using e2e::now_ms;

void into_temp_dir() {
    char dir[] = "/tmp/korva-cost-XXXXXX";
    if (mkdtemp(dir) == nullptr || chdir(dir) != 0) std::exit(2);
}

void storm() {
    const int kReports = 100000;
    for (bool sgr : {true, false}) {
        e2e::pty_session s(probe::path());
        if (!probe::started(s) || !s.wait_settled()) return;
        std::string bytes;
        for (int i = 0; i < kReports; ++i) {
            int x = 1 + i % 80, y = 1 + (i / 80) % 24;
            if (sgr)
                bytes += "\x1b[<35;" + std::to_string(x) + ";" + std::to_string(y) + "M";
            else
                bytes += std::string("\x1b[M") + char(32 + 35) + char(32 + x) + char(32 + y);
        }
        long t0 = cpu_ticks(s.pid());
        double w0 = now_ms();
        s.send(bytes + "k");
        bool got = probe::wait_keys(s, 1, 120000);
        double wall = now_ms() - w0;
        long used = cpu_ticks(s.pid()) - t0;
        std::printf("%s: 100,000 motion reports (%zu bytes): CPU %.0f ms, wall %.0f ms%s\n",
                    sgr ? "SGR" : "X10", bytes.size(), 1000.0 * double(used) / sysconf(_SC_CLK_TCK),
                    wall, got ? "" : " (the key never came)");
    }
}

void osc() {
    into_temp_dir();
    e2e::pty_session s(TOMEHOLD_PATH);
    if (!s.wait_for_text("EXit to DOS") || !s.wait_settled()) return;
    s.type("m");
    s.wait_for_text("Return to Main Menu");
    s.type("a");
    s.wait_for_text("Number of Books:  0");
    s.wait_settled();
    std::string osc = "\x1b]52;c;" + std::string(1 << 20, 'A') + "\x07";
    std::vector<double> ms, whole;
    for (int round = 0; round < 15; ++round) {
        std::string typed = "";
        for (int i = 0; i <= round; ++i) typed += char('a' + i);
        double first = now_ms();
        s.send(osc + typed.back());
        double start = now_ms();
        if (!s.wait_for_text(typed, 60000)) {
            std::printf("round %d: the key did not show\n", round);
            return;
        }
        ms.push_back(now_ms() - start);
        whole.push_back(now_ms() - first);
        s.wait_settled();
    }
    for (auto* v : {&ms, &whole}) {
        std::vector<double> sorted = *v;
        std::sort(sorted.begin(), sorted.end());
        std::printf(
            "1 MiB OSC and a key to tomehold's screen, 15 rounds, from the %s: median "
            "%.1f ms, max %.1f ms, over 1 s: %ld\n",
            v == &ms ? "key written" : "string's first byte", sorted[sorted.size() / 2],
            sorted.back(),
            long(std::count_if(v->begin(), v->end(), [](double t) { return t > 1000; })));
    }
}

// The screen's cells, to find what an update changed.
std::vector<e2e::cell> cells_of(const e2e::pty_session& s) {
    std::vector<e2e::cell> out;
    for (int y = 1; y <= s.rows(); ++y)
        for (int x = 1; x <= s.cols(); ++x) out.push_back(s.at(x, y));
    return out;
}

bool same_look(const e2e::cell& a, const e2e::cell& b) {
    return a.fg == b.fg && a.bg == b.bg && a.bold == b.bold && a.underline == b.underline &&
           a.blink == b.blink && a.reverse == b.reverse;
}

std::size_t sgr_bytes(const e2e::cell& c) {
    auto colour = [](int v, int base) -> std::string {
        if (v < 0) return std::to_string(base + 9);
        if (v < 8) return std::to_string(base + v);
        if (v < 16) return std::to_string(base + 60 + v - 8);
        return std::to_string(base + 8) + ";5;" + std::to_string(v);
    };
    std::string codes = colour(c.fg, 30) + ";" + colour(c.bg, 40);
    if (c.bold) codes += ";1";
    if (c.underline) codes += ";4";
    if (c.blink) codes += ";5";
    if (c.reverse) codes += ";7";
    return 3 + codes.size();
}

std::size_t address_bytes(int x, int y) {
    return 4 + std::to_string(x).size() + std::to_string(y).size();
}

std::size_t least_bytes(const std::vector<e2e::cell>& before, const std::vector<e2e::cell>& after,
                        int cols, int from, int cursor_x, int cursor_y) {
    std::size_t n = 0;
    int at = from;  // the cell the terminal's cursor stands on
    const e2e::cell* look = nullptr;
    for (std::size_t i = 0; i < after.size(); ++i) {
        const e2e::cell &a = before[i], &b = after[i];
        if (a.ch == b.ch && same_look(a, b)) continue;
        int x = int(i) % cols + 1, y = int(i) / cols + 1;
        if (at != int(i)) n += address_bytes(x, y);
        if (look == nullptr || !same_look(*look, b)) n += sgr_bytes(b);
        look = &b;
        std::string ch;
        pc::append_utf8(ch, b.ch);
        n += ch.size();
        at = int(i) + 1;
    }
    if (at != (cursor_y - 1) * cols + cursor_x - 1) n += address_bytes(cursor_x, cursor_y);
    return n;
}

template <typename Action>
void update(e2e::pty_session& s, const char* what, Action act) {
    s.wait_settled(300);
    std::vector<e2e::cell> before = cells_of(s);
    int cursor = (s.cursor_y() - 1) * s.cols() + s.cursor_x() - 1;
    std::size_t from = s.output().size();
    act();
    s.wait_settled(300);
    std::size_t sent = s.output().size() - from;
    std::size_t least =
        least_bytes(before, cells_of(s), s.cols(), cursor, s.cursor_x(), s.cursor_y());
    std::printf("  %-26s %4zu bytes, least %4zu: %.2fx\n", what, sent, least,
                least > 0 ? double(sent) / double(least) : 0.0);
}

void bytes() {
    into_temp_dir();
    for (const char* term : {"xterm-256color", "xterm"}) {
        std::printf("%s:\n", term);
        std::system("rm -f TH.DBF Th.001 Th.002");
        e2e::pty_session s(TOMEHOLD_PATH, {}, {.term = term});
        if (!s.wait_for_text("EXit to DOS")) return;
        s.type("m");
        s.wait_for_text("Return to Main Menu");
        update(s, "a move in a menu", [&] { s.key("Down"); });
        s.key("Up");
        s.type("a");
        s.wait_for_text("Number of Books:  0");
        s.type("97");
        update(s, "a letter typed", [&] { s.type("8"); });
        s.key("Esc");
        s.wait_until([&] { return !s.contains("Add Books"); });
        s.type("x");
        s.wait_for_text("Do you really want to exit Tomehold?");
        std::string top = s.row_text(1);
        int y = 0, x = 0;
        for (int row = 1; row <= s.rows() && y == 0; ++row) {
            std::string t = s.row_text(row);
            std::size_t at = t.find("Confirm Exit");
            if (at != std::string::npos) {
                y = row;
                x = 1;
                for (std::size_t i = 0; i < at; ++i)
                    if ((static_cast<unsigned char>(t[i]) & 0xC0) != 0x80) ++x;
            }
        }
        if (y == 0) {
            std::printf("  no Confirm Exit title\n%s", s.screen_text().c_str());
            return;
        }
        s.press(x, y);
        s.move(x + 1, y);
        s.move(x + 2, y);
        update(s, "a dialog dragged one cell", [&] { s.move(x + 3, y); });
        s.release(x + 3, y);
        s.key("Esc");
        (void)top;
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string what = argc > 1 ? argv[1] : "";
    if (what == "storm")
        storm();
    else if (what == "osc")
        osc();
    else if (what == "bytes")
        bytes();
    else {
        std::fprintf(stderr, "usage: e2e_terminal_cost storm|osc|bytes\n");
        return 2;
    }
    return 0;
}
