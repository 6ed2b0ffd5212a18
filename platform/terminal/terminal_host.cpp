#include "platform/terminal/terminal_host.h"

#include <langinfo.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <ctime>

#include "platform/cp437.h"
#include "platform/terminal/glyphs.h"
#include "platform/terminal/headless_host.h"
#include "platform/terminal/ncurses.h"
#include "platform/terminal/terminal_lease.h"
#include "platform/terminal/xterm_keys.h"

namespace pc::term {
namespace {

constexpr int kWaitMs = 250;         // longest wait for input before the program polls again
constexpr uint16_t kFresh = 0xFFFF;  // a drawn cell not known to be on the terminal
terminal_host* leased = nullptr;

void give_back_leased() {
    if (leased != nullptr) leased->give_back();
}

// Key codes of the mouse report prefixes the description does not name.
constexpr int kSgrMouse = 0x7F00, kX10Mouse = 0x7F01;

// Writes `s` to the terminal; safe in a signal handler.
void write_string(int fd, const char* s) {
    for (std::size_t left = std::strlen(s); left > 0;) {
        ssize_t n = ::write(fd, s, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        s += n;
        left -= std::size_t(n);
    }
}

}  // namespace

terminal_host::terminal_host(int tty_fd, terminal_facts facts) : fd_(tty_fd), facts_(facts) {}

terminal_host::~terminal_host() {
    lease_end();
    detach_host(this);
}

bool terminal_host::can_show(int rows, int cols) {
    if (rows == 25 && cols == 80) return true;
    if ((rows != 25 && rows != 50) || (cols != 80 && cols != 132)) return false;
    int tr, tc;
    terminal_size(fd_, tr, tc);
    return rows <= tr && cols <= tc;
}

bool terminal_host::start() {
    if (started_) return running_;
    started_ = true;
    // The character set only: numbers and dates the program prints keep the C conventions.
    std::setlocale(LC_CTYPE, "");
    utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    keys_ = key_decoder(utf8_);
    // The lease's signal handlers go in first, so ncurses keeps them instead of its own.
    leased = this;
    lease_begin(give_back_leased);
    out_ = fdopen(dup(fd_), "w");
    in_ = fdopen(dup(fd_), "r");
    SCREEN* s = out_ && in_ ? newterm(facts_.type.c_str(), out_, in_) : nullptr;
    if (s == nullptr) return false;
    screen_ = s;
    set_term(s);
    running_ = true;
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    set_escdelay(25);
    looks_.setup();
    bind_xterm_keys(keys_);
    if (facts_.mouse) {
        // Reports of presses, releases and motion while a button is held (1002), in the SGR
        // form (1006) where the terminal has it; read here, not by ncurses, which would fold
        // a fast press and release into a click.
        bind_mouse_prefixes();
        refresh();
        write_string(fd_, "\033[?1002h\033[?1006h");
    }
    term_rows_ = LINES;
    term_cols_ = COLS;
    return true;
}

void terminal_host::give_back() {
    if (!running_) return;
    running_ = false;
    if (facts_.mouse) {
        write_string(fd_, "\033[?1006l\033[?1002l");
    }
    curs_set(1);
    endwin();
    std::fflush(out_);
    tcflush(fd_, TCIFLUSH);  // late key and mouse reports are not the shell's input
    leased = nullptr;
}

void terminal_host::show(const frame& f) {
    if (!start()) return;
    shown w;
    w.rows = f.rows;
    w.cols = f.cols;
    w.mono = f.mono;
    w.cursor = f.cursor.shape;
    w.cursor_x = f.cursor.x;
    w.cursor_y = f.cursor.y;
    std::size_t n = std::size_t(f.rows) * std::size_t(f.cols);
    w.cells.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        w.cells[i] = uint16_t(f.cells[2 * i] | (f.cells[2 * i + 1] << 8));
    // The mouse driver's text pointer, once the user has shown there is a mouse.
    if (mouse_used_ && f.pointer.visible && f.pointer.x >= 0 && f.pointer.x < f.cols &&
        f.pointer.y >= 0 && f.pointer.y < f.rows) {
        uint16_t& c = w.cells[std::size_t(f.pointer.y) * f.cols + f.pointer.x];
        c = uint16_t((c & f.pointer.screen_mask) ^ f.pointer.cursor_mask);
    }
    if (w.cells == want_.cells && w.rows == want_.rows && w.cols == want_.cols &&
        w.mono == want_.mono && w.cursor == want_.cursor && w.cursor_x == want_.cursor_x &&
        w.cursor_y == want_.cursor_y)
        return;
    want_ = std::move(w);
    paint();
}

void terminal_host::put_cell(int y, int x, uint16_t cell) {
    uint8_t ch = uint8_t(cell & 0xFF), attr = uint8_t(cell >> 8);
    look l = want_.mono ? looks_.mono(attr) : looks_.colour(attr);
    if (l.blank) ch = ' ';
    if (utf8_) {
        wchar_t w[2] = {wchar_t(cp437_to_unicode(ch)), 0};
        cchar_t cc;
        setcchar(&cc, w, l.attrs, l.pair, nullptr);
        mvadd_wch(y, x, &cc);
    } else {
        narrow_glyph g = narrow_glyph_for(ch);
        chtype c = g.line_drawing ? NCURSES_ACS(g.ch) : chtype(uint8_t(g.ch));
        mvaddch(y, x, c | l.attrs | COLOR_PAIR(l.pair));
    }
}

void terminal_host::paint() {
    const int tr = LINES, tc = COLS;
    const bool small = want_.rows > tr || want_.cols > tc;
    const int rows = std::min(want_.rows, small ? tr - 1 : tr);
    const int cols = std::min(want_.cols, tc);
    bool full = drawn_rows_ != want_.rows || drawn_cols_ != want_.cols || term_rows_ != tr ||
                term_cols_ != tc || drawn_mono_ != want_.mono ||
                drawn_.size() != want_.cells.size();
    if (full) {
        look p = looks_.plain();
        bkgdset(chtype(' ') | COLOR_PAIR(p.pair));
        erase();
        drawn_.assign(want_.cells.size(), kFresh);
        drawn_rows_ = want_.rows;
        drawn_cols_ = want_.cols;
        drawn_mono_ = want_.mono;
        term_rows_ = tr;
        term_cols_ = tc;
    }
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            std::size_t i = std::size_t(y) * want_.cols + x;
            if (full || drawn_[i] != want_.cells[i]) {
                put_cell(y, x, want_.cells[i]);
                drawn_[i] = want_.cells[i];
            }
        }
    if (small && tr > 0) {
        std::string note = " terminal too small: need " + std::to_string(want_.cols) + "x" +
                           std::to_string(want_.rows) + ", have " + std::to_string(tc) + "x" +
                           std::to_string(tr) + " ";
        note.resize(std::size_t(std::max(tc, 0)), ' ');
        attr_t a = A_REVERSE | A_BOLD;
        mvaddnstr(tr - 1, 0, note.c_str(), tc);
        mvchgat(tr - 1, 0, tc, a, looks_.plain().pair, nullptr);
    }
    bool cursor_shown = want_.cursor != cursor_shape::hidden && want_.cursor_y < rows &&
                        want_.cursor_x < cols && want_.cursor_x >= 0 && want_.cursor_y >= 0;
    int visibility = !cursor_shown ? 0 : want_.cursor == cursor_shape::line ? 1 : 2;
    if (cursor_shown) move(want_.cursor_y, want_.cursor_x);
    if (visibility != cursor_visibility_) {
        if (curs_set(visibility) == ERR && visibility == 2) curs_set(1);
        cursor_visibility_ = visibility;
    }
    leaveok(stdscr, cursor_shown ? FALSE : TRUE);
    wnoutrefresh(stdscr);
    doupdate();
}

void terminal_host::bind_mouse_prefixes() {
    // The description's kmous arrives as KEY_MOUSE; the other form gets a code of its own.
    for (auto [seq, code] : {std::pair{"\033[<", kSgrMouse}, {"\033[M", kX10Mouse}}) {
        int known = key_defined(seq);
        if (known == KEY_MOUSE)
            (code == kSgrMouse ? sgr_code_ : x10_code_) = KEY_MOUSE;
        else if (known == 0 && define_key(seq, code) == OK)
            (code == kSgrMouse ? sgr_code_ : x10_code_) = code;
    }
}

void terminal_host::read_input(std::vector<input_event>& out) {
    auto next = [] { return getch(); };
    int c = getch();
    while (c != ERR) {
        int leftover = ERR;
        if (c == sgr_code_ || c == x10_code_) {
            if (c == sgr_code_ ? mouse_.read_sgr(next, out) : mouse_.read_x10(next, out))
                mouse_used_ = true;
        } else if (c == KEY_RESIZE) {
            if (!want_.cells.empty()) paint();
        } else {
            leftover = keys_.decode(c, next, out);
        }
        c = leftover != ERR ? leftover : getch();
    }
}

void terminal_host::wait(input_sink& input) {
    if (!start()) no_input_without_terminal("the terminal (" + facts_.type + ") cannot be used");
    std::vector<input_event> events;
    read_input(events);  // ncurses may hold input already read from the terminal
    if (events.empty()) {
        pollfd p{fd_, POLLIN, 0};
        poll(&p, 1, kWaitMs);
        read_input(events);
    }
    for (const input_event& e : events) input.post(e);
}

void terminal_host::sleep(int ms) {
    if (ms <= 0) return;
    timespec t{ms / 1000, long(ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

}  // namespace pc::term
