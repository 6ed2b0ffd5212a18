#include "platform/terminal/terminal_facts.h"

#include <sys/ioctl.h>

#include <cstdlib>
#include <cstring>

#include "platform/terminal/ncurses.h"
// After curses.h: term.h's capability macros are used by nothing below.
#include <term.h>

namespace pc::term {

terminal_facts read_terminal_facts(int tty_fd) {
    terminal_facts f;
    const char* t = std::getenv("TERM");
    f.type = t != nullptr ? t : "";
    if (f.type.empty()) return f;
    int err = 0;
    TERMINAL* saved = cur_term;
    if (setupterm(f.type.c_str(), tty_fd, &err) != OK) {
        set_curterm(saved);
        return f;
    }
    f.known = true;
    int n = tigetnum("colors");
    f.colours = n > 0 ? n : 0;
    const char* kmous = tigetstr("kmous");
    if (kmous != nullptr && kmous != reinterpret_cast<const char*>(-1) && *kmous != 0) {
        f.mouse = true;
        f.sgr_mouse = std::strcmp(kmous, "\033[<") == 0;
    }
    const char* ss = tigetstr("Ss");
    if (ss != nullptr && ss != reinterpret_cast<const char*>(-1) && *ss != 0) {
        // DECSCUSR's shapes: 1 blinking block, 3 blinking underline (a PC cursor blinks).
        if (const char* u = tiparm(ss, 3)) f.underline_cursor = u;
        if (const char* b = tiparm(ss, 1)) f.block_cursor = b;
        const char* se = tigetstr("Se");
        bool has_se = se != nullptr && se != reinterpret_cast<const char*>(-1) && *se != 0;
        f.own_cursor = has_se ? se : "\033[0 q";
    }
    del_curterm(cur_term);
    set_curterm(saved);
    return f;
}

void terminal_size(int tty_fd, int& rows, int& cols) {
    winsize ws{};
    rows = cols = 0;
    if (ioctl(tty_fd, TIOCGWINSZ, &ws) == 0) {
        rows = ws.ws_row;
        cols = ws.ws_col;
    }
}

}  // namespace pc::term
