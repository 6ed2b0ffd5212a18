// Measures the programs in a pseudo-terminal: the CPU time each uses while it idles with the
// mouse still and with the mouse moving (a motion report every 10 ms, as a mouse gives them),
// the time from a key written to the terminal to the probe's screen showing it, with the
// mouse still and moving, and how often a program drawing between polls updates.
//
//   e2e_measure [seconds per idle figure, default 10] [keys, default 200]
//
// Each program runs in a fresh directory (tomehold makes its files there).
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/harness/process_clock.h"
#include "tests/e2e/probe_screen.h"

namespace {

using e2e::cpu_ticks;
using e2e::now_ms;

// Moves the mouse one cell along row 24 (an empty row in every program) every 10 ms while
// `busy` runs; without `busy`, for `ms`.
struct mover {
    e2e::pty_session& s;
    int x = 1, dx = 1;
    double next = 0;
    void step() {
        if (now_ms() < next) return;
        next = now_ms() + 10;
        s.move(x, 24);
        if (x + dx < 1 || x + dx > 80) dx = -dx;
        x += dx;
    }
    void run_for(double ms) {
        double end = now_ms() + ms;
        while (now_ms() < end)
            s.wait_until(
                [&] {
                    step();
                    return now_ms() >= end;
                },
                int(end - now_ms()) + 1);
    }
};

// CPU per cent of one core used by the program over `seconds`, mouse still or moving.
double cpu_percent(e2e::pty_session& s, int seconds, bool moving) {
    long t0 = cpu_ticks(s.pid());
    double w0 = now_ms();
    if (moving) {
        mover m{s};
        m.run_for(seconds * 1000.0);
    } else {
        s.wait_until([] { return false; }, seconds * 1000);
    }
    long used = cpu_ticks(s.pid()) - t0;
    double wall_s = (now_ms() - w0) / 1000.0;
    return 100.0 * double(used) / double(sysconf(_SC_CLK_TCK)) / wall_s;
}

struct program {
    const char* name;
    std::string path;
    const char* ready;  // text on its first screen
};

void measure_idle(int seconds) {
    const program programs[] = {
        {"tomehold", TOMEHOLD_PATH, "EXit to DOS"},
        {"formdemo", FORMDEMO_PATH, "Name   :"},
        {"dialogdemo", DIALOGDEMO_PATH, "Name"},
        {"buttondemo", BUTTONDEMO_PATH, "OK"},
        {"manybuttons", MANYBUTTONS_PATH, "Lotsa Buttons"},
        {"menudemo", MENUDEMO_PATH, "EXit Menu"},
        {"keyprobe", probe::path(), "KORVA key probe"},
    };
    std::printf("idle CPU, %d s each, %% of one core (1 tick = %ld ms):\n", seconds,
                1000 / sysconf(_SC_CLK_TCK));
    for (const program& p : programs) {
        char dir[] = "/tmp/korva-measure-XXXXXX";
        if (mkdtemp(dir) == nullptr || chdir(dir) != 0) return;
        e2e::pty_session s(p.path);
        // tomehold asks before it makes books in the empty folder: OK.
        if (s.wait_until([&] { return s.contains("New Books") || s.contains(p.ready); }) &&
            s.contains("New Books"))
            s.key("Enter");
        if (!s.wait_for_text(p.ready) || !s.wait_settled(300)) {
            std::printf("  %-12s did not start\n", p.name);
            continue;
        }
        double still = cpu_percent(s, seconds, false);
        double moving = cpu_percent(s, seconds, true);
        std::printf("  %-12s mouse still %5.2f%%   mouse moving %5.2f%%\n", p.name, still, moving);
    }
}

void measure_latency(int keys, bool moving) {
    e2e::pty_session s(probe::path());
    if (!probe::started(s) || !s.wait_settled()) return;
    mover m{s};
    std::vector<double> ms;
    for (int i = 0; i < keys; ++i) {
        if (moving) m.run_for(10 + i % 7);  // keys at odd moments between reports
        double start = now_ms();
        s.key(i % 2 ? "a" : "b");
        if (!s.wait_until([&] {
                if (moving) m.step();
                return probe::key_count(s) >= i + 1;
            })) {
            std::printf("key %d did not arrive\n", i + 1);
            return;
        }
        ms.push_back(now_ms() - start);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("key to screen, mouse %s, %d keys: median %.2f ms, 90%% %.2f ms, max %.2f ms\n",
                moving ? "moving" : "still ", keys, ms[ms.size() / 2], ms[ms.size() * 9 / 10],
                ms.back());
}

long polls_shown(const e2e::pty_session& s) {
    long n = -1;
    std::sscanf(s.row_text(8).c_str(), "polls: %ld", &n);
    return n;
}

void measure_updates(int seconds) {
    e2e::pty_session s(probe::path(), {"--counter"});
    if (!probe::started(s) || !s.wait_until([&] { return polls_shown(s) > 0; })) return;
    long n0 = polls_shown(s);
    double t0 = now_ms();
    s.wait_until([] { return false; }, seconds * 1000);
    long n1 = polls_shown(s);
    double t1 = now_ms();
    long t_cpu = cpu_ticks(s.pid());
    std::printf(
        "a program drawing between polls: %.1f updates a second over %d s (CPU %ld ticks)\n",
        double(n1 - n0) * 1000.0 / (t1 - t0), seconds, t_cpu);
}

}  // namespace

int main(int argc, char** argv) {
    int idle_s = argc > 1 ? std::atoi(argv[1]) : 10;
    int keys = argc > 2 ? std::atoi(argv[2]) : 200;
    measure_idle(idle_s);
    measure_latency(keys, false);
    measure_latency(keys, true);
    measure_updates(idle_s);
    return 0;
}
