// Helpers shared by the end-to-end tests of the demonstration programs.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "tests/e2e/harness/pty_session.h"

namespace demo_test {

// Terminal options: standard output to a file; a terminal of `rows` rows.
inline e2e::options output_to(const std::string& path) {
    e2e::options o;
    o.stdout_file = path;
    return o;
}
inline e2e::options rows(int n) {
    e2e::options o;
    o.rows = n;
    return o;
}

inline std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// How many times `what` occurs on the screen.
inline int count_on_screen(const e2e::pty_session& s, const std::string& what) {
    std::string t = s.screen_text();
    int n = 0;
    for (std::size_t p = t.find(what); p != std::string::npos; p = t.find(what, p + 1)) ++n;
    return n;
}

// Waits until the program has drawn `text` and asked the terminal for mouse reports; false
// when it does not ask (a terminal without a mouse: the demonstrations then work by keys).
inline bool mouse_ready(e2e::pty_session& s, const std::string& text) {
    return s.wait_for_text(text) && s.wait_until([&] { return s.mouse_reporting(); }, 3000);
}

// The column (1-based) where the plain-ASCII `text` first starts on row y, or 0.
inline int col_of(const e2e::pty_session& s, int y, const std::string& text) {
    int n = int(text.size());
    for (int x = 1; x + n - 1 <= s.cols(); ++x) {
        bool same = true;
        for (int i = 0; i < n && same; ++i)
            same = s.at(x + i, y).ch == char32_t(static_cast<unsigned char>(text[i]));
        if (same) return x;
    }
    return 0;
}

// True when no row holds anything but spaces.
inline bool screen_blank(const e2e::pty_session& s) {
    return s.screen_text().find_first_not_of(" \n") == std::string::npos;
}

}  // namespace demo_test
