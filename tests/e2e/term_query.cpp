// term_query: asks the terminal it runs in for the settings a program borrows (the mouse
// modes, Alt as Esc, the cursor's shape) and prints the answers, one a line:
//
//   1036 2      DEC private mode 1036 is reset (DECRQM: 1 set, 2 reset, 0 unknown)
//   cursor 2    the cursor's shape (DECSCUSR), or "cursor ?" without an answer
//
// For the real-terminal test, which compares them before and after a program ran.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kModes[] = {1000, 1002, 1003, 1006, 1036, 1039, 25};

long now_ms() {
    using namespace std::chrono;
    return long(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

int main() {
    int tty = open("/dev/tty", O_RDWR | O_NOCTTY);
    if (tty < 0) return 2;
    termios saved, raw;
    tcgetattr(tty, &saved);
    raw = saved;
    cfmakeraw(&raw);
    tcsetattr(tty, TCSANOW, &raw);
    std::string ask;
    for (int m : kModes) ask += "\x1b[?" + std::to_string(m) + "$p";
    ask += "\x1bP$q q\x1b\\";
    ask += "\x1b[c";  // primary attributes: every terminal answers, so the rest has come
    if (write(tty, ask.data(), ask.size()) < 0) return 2;
    std::string in;
    // The primary attributes' answer ("\e[?...c") comes last.
    auto done = [&] {
        std::size_t a = in.rfind("\x1b[?");
        return a != std::string::npos && in.find('c', a) != std::string::npos;
    };
    for (long deadline = now_ms() + 5000; now_ms() < deadline && !done();) {
        pollfd p{tty, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buf[256];
        ssize_t n = read(tty, buf, sizeof buf);
        if (n > 0) in.append(buf, std::size_t(n));
    }
    tcsetattr(tty, TCSANOW, &saved);
    for (int m : kModes) {
        std::string key = "\x1b[?" + std::to_string(m) + ";";
        std::size_t at = in.find(key);
        int v = -1;
        if (at != std::string::npos) std::sscanf(in.c_str() + at + key.size(), "%d", &v);
        std::printf("%d %d\n", m, v);
    }
    std::size_t at = in.find("\x1bP1$r");
    int shape = -1;
    if (at != std::string::npos) std::sscanf(in.c_str() + at + 5, "%d", &shape);
    if (shape >= 0)
        std::printf("cursor %d\n", shape);
    else
        std::printf("cursor ?\n");
    return 0;
}
