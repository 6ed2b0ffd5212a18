/*
 * Blocks until standard input yields a byte or ends, changing the terminal settings only around
 * that read.
 */
#include "storage/keywait.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace storage {

void waitkey() {
    unsigned char c;
    termios saved;
    bool tty = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (tty) {
        termios raw = saved;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    ssize_t n;
    // A signal can interrupt read before a byte arrives; only that failure is retried.
    do {
        n = read(STDIN_FILENO, &c, 1);
    } while (n < 0 && errno == EINTR);
    if (tty) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

}  // namespace storage
