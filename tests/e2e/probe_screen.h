// Reading the key probe's screen: its key counter, last key codes and mouse lines.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "tests/e2e/harness/pty_session.h"

namespace probe {

inline std::string path() {
    return e2e::bin_dir() + "/keyprobe";
}

// The probe's count of keys received, or -1 before it shows one.
inline int key_count(const e2e::pty_session& s) {
    std::string row = s.row_text(4);
    std::size_t at = row.find("count:");
    int count;
    if (at == std::string::npos || std::sscanf(row.c_str() + at, "count: %d", &count) != 1)
        return -1;
    return count;
}

// The last key codes, newest first.
inline std::vector<int> last_codes(const e2e::pty_session& s, int n) {
    std::vector<int> out;
    std::string row = s.row_text(4);
    const char* p = row.c_str() + 5;  // after "last:"
    for (int i = 0; i < n; ++i) {
        int c, used;
        if (std::sscanf(p, "%d%n", &c, &used) != 1) break;
        out.push_back(c);
        p += used;
    }
    return out;
}

// Started: the probe shows its screen.
inline bool started(e2e::pty_session& s) {
    return s.wait_for_text("KORVA key probe");
}

// Waits until the probe has counted `count` keys.
inline bool wait_keys(e2e::pty_session& s, int count, int timeout_ms = 10000) {
    return s.wait_until([&] { return key_count(s) >= count; }, timeout_ms);
}

struct mouse_line {
    int x = -1, y = -1, b = -1, n = -1;  // n: mouse events, or releases of the left button
    int right = -1, middle = -1;
};
// Row 6: the last mouse event; row 7: the driver now, with release counts.
inline mouse_line last_event(const e2e::pty_session& s) {
    mouse_line m;
    std::sscanf(s.row_text(6).c_str(), "mouse event: x %d y %d b %d events: %d", &m.x, &m.y, &m.b,
                &m.n);
    return m;
}
inline mouse_line driver_now(const e2e::pty_session& s) {
    mouse_line m;
    std::sscanf(s.row_text(7).c_str(),
                "mouse now: x %d y %d b %d releases: left %d right %d middle %d", &m.x, &m.y, &m.b,
                &m.n, &m.right, &m.middle);
    return m;
}

}  // namespace probe
