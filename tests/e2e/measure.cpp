// Measures the key probe in a pseudo-terminal: the CPU time it uses while it idles, and the
// time from a key written to the terminal to the screen showing it.
//
//   e2e_measure [idle seconds, default 10] [keys, default 200]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/probe_screen.h"

namespace {

// utime + stime of a process, in clock ticks (/proc/PID/stat fields 14 and 15).
long cpu_ticks(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::istringstream rest(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    return utime + stime;
}

double now_ms() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv) {
    int idle_s = argc > 1 ? std::atoi(argv[1]) : 10;
    int keys = argc > 2 ? std::atoi(argv[2]) : 200;
    e2e::pty_session s(probe::path());
    if (!probe::started(s) || !s.wait_settled()) {
        std::fprintf(stderr, "the probe did not start\n");
        return 1;
    }

    long t0 = cpu_ticks(s.pid());
    double w0 = now_ms();
    s.wait_until([] { return false; }, idle_s * 1000);
    long used = cpu_ticks(s.pid()) - t0;
    double wall_s = (now_ms() - w0) / 1000.0;
    double pct = 100.0 * double(used) / double(sysconf(_SC_CLK_TCK)) / wall_s;
    std::printf("idle: %ld ticks of CPU (1 tick = %ld ms) in %.1f s = %.2f%% of a core\n", used,
                1000 / sysconf(_SC_CLK_TCK), wall_s, pct);

    std::vector<double> ms;
    for (int i = 0; i < keys; ++i) {
        double start = now_ms();
        s.key(i % 2 ? "a" : "b");
        if (!probe::wait_keys(s, i + 1)) {
            std::fprintf(stderr, "key %d did not arrive\n", i + 1);
            return 1;
        }
        ms.push_back(now_ms() - start);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("key to screen over %d keys: median %.2f ms, 90%% %.2f ms, max %.2f ms\n", keys,
                ms[ms.size() / 2], ms[ms.size() * 9 / 10], ms.back());
    return 0;
}
