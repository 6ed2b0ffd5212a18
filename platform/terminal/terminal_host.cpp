#include "platform/terminal/terminal_host.h"

#include <langinfo.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/cp437.h"
#include "platform/input.h"
#include "platform/terminal/glyphs.h"
#include "platform/terminal/headless_host.h"
#include "platform/terminal/ncurses.h"
#include "platform/terminal/terminal_lease.h"

namespace pc::term {
namespace {

constexpr int kWaitMs = 250;            // longest wait for input before the program polls again
constexpr int kRestOfSequenceMs = 50;   // a sequence's rest comes at once or not at all
constexpr int kMostPerRead = 4096;      // values read before the program gets them
constexpr long kMostInBulk = 1L << 18;  // bytes read in bulk before the program gets a turn
constexpr int kEscapeDelayMs = 25;      // how long an Esc waits for a sequence behind it
constexpr int kMostRestWaits = 8;       // waits for an open sequence's rest in one read
constexpr int kAnswerWaitMs = 200;      // longest wait at start-up for the terminal's answers
constexpr uint16_t kFresh = 0xFFFF;     // a drawn cell not known to be on the terminal
terminal_host* leased = nullptr;

void give_back_leased() {
    if (leased != nullptr) leased->give_back();
}
void suspend_leased() {
    if (leased != nullptr) leased->suspend();
}
void resume_leased() {
    if (leased != nullptr) leased->resume();
}

// Mouse reports of every motion (1003) where the terminal has them, else of motion while a
// button is held (1002, set first: a terminal without 1003 keeps it), in the SGR form (1006).
constexpr char kMouseOn[] = "\033[?1002h\033[?1003h\033[?1006h";
constexpr char kMouseOff[] = "\033[?1006l\033[?1003l\033[?1002l";
// Alt as an Esc prefix (1036 for Meta, 1039 for Alt), the terminal's own settings saved
// first and restored after (xterm's XTSAVE and XTRESTORE).
constexpr char kAltSave[] = "\033[?1036;1039s";
constexpr char kAltOn[] = "\033[?1036;1039h";
constexpr char kAltOff[] = "\033[?1036;1039r";
// The cursor's shape now (DECRQSS " q"), then the primary device attributes: the answer to
// the last question comes last.
constexpr char kAskCursorShape[] = "\033P$q q\033\\\033[c";

long now_us() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000L + t.tv_nsec / 1000;
}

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
    if ((rows != 25 && rows != 43 && rows != 50) || (cols != 80 && cols != 132)) return false;
    int tr, tc;
    terminal_size(fd_, tr, tc);
    return rows <= tr && cols <= tc;
}

int terminal_host::rows_available() {
    int tr, tc;
    terminal_size(fd_, tr, tc);
    return tr;
}

bool terminal_host::start() {
    if (started_) return running_;
    started_ = true;
    // The character set only: numbers and dates the program prints keep the C conventions.
    std::setlocale(LC_CTYPE, "");
    utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    keys_ = key_decoder(utf8_, facts_.sgr_mouse, [](int code) {
        char* seq = keybound(code, 0);
        std::string bytes = seq != nullptr ? seq : "";
        std::free(seq);
        return bytes;
    });
    // The lease's signal handlers go in first, so ncurses keeps them instead of its own.
    leased = this;
    lease_begin({give_back_leased, suspend_leased, resume_leased});
    tcgetattr(fd_, &shell_modes_);
    own_cursor_ = facts_.own_cursor;
    out_ = fdopen(dup(fd_), "w");
    in_ = fdopen(dup(fd_), "r");
    SCREEN* s = out_ && in_ ? newterm(facts_.type.c_str(), out_, in_) : nullptr;
    if (s == nullptr) return false;
    screen_ = s;
    set_term(s);
    running_ = true;
    make_restore();  // before the first byte ncurses sends
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    set_escdelay(kEscapeDelayMs);
    looks_.setup();
    refresh();
    send_modes(true);
    term_rows_ = LINES;
    term_cols_ = COLS;
    ask_terminal();
    return true;
}

void terminal_host::ask_terminal() {
    if (facts_.block_cursor.empty()) return;  // it cannot shape the cursor: nothing to put back
    write_string(fd_, kAskCursorShape);
    long deadline = now_us() + kAnswerWaitMs * 1000L;
    while (!keys_.replies().attributes) {
        long left_us = deadline - now_us();
        if (left_us <= 0) break;
        pollfd p{fd_, POLLIN, 0};
        int r = poll(&p, 1, int((left_us + 999) / 1000));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0 || (p.revents & (POLLHUP | POLLERR | POLLNVAL))) break;
        read_input(pending_);  // keys typed meanwhile are kept for the first wait
    }
}

// The crash handler's restore: what restore_terminal and endwin send, made now, and the tty
// modes as they were.
void terminal_host::make_restore() {
    std::string bytes = facts_.paste_off;
    if (facts_.mouse) bytes += std::string(kMouseOff) + kAltOff;
    bytes += own_cursor_ + leaving_sequences(LINES);
    lease_set_restore(fd_, bytes, shell_modes_);
}

void terminal_host::send_modes(bool save) {
    // Mouse reports are read here, not by ncurses, which would fold a fast press and release
    // into a click. Terminals without mouse reporting get neither request.
    if (facts_.mouse) {
        write_string(fd_, kMouseOn);
        if (save) write_string(fd_, kAltSave);
        write_string(fd_, kAltOn);
    }
    write_string(fd_, facts_.paste_on.c_str());
    cursor_shaped_ = cursor_shape::hidden;
}

void terminal_host::restore_terminal() {
    write_string(fd_, facts_.paste_off.c_str());
    if (facts_.mouse) {
        write_string(fd_, kMouseOff);
        write_string(fd_, kAltOff);
    }
    write_string(fd_, own_cursor_.c_str());
    curs_set(1);
    endwin();
    std::fflush(out_);
    cursor_visibility_ = -1;
}

void terminal_host::give_back() {
    leased = nullptr;
    if (!running_) return;
    running_ = false;
    if (!suspended_) restore_terminal();
    tcflush(fd_, TCIFLUSH);  // late key and mouse reports are not the shell's input
}

void terminal_host::suspend() {
    if (!running_ || suspended_) return;
    suspended_ = true;
    restore_terminal();
}

void terminal_host::resume() {
    if (!running_) return;
    // Stopped from elsewhere (SIGSTOP), the terminal still has the program's settings, but
    // the shell may have changed the tty modes.
    bool given_back = suspended_;
    if (!given_back) reset_prog_mode();
    suspended_ = false;
    // ncurses takes the screen again at the next update; everything is drawn anew.
    clearok(curscr, TRUE);
    drawn_rows_ = 0;
    if (!want_.cells.empty())
        paint();
    else
        refresh();
    send_modes(true);
    show_cursor_shape();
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
    // With a shape capability the cursor is shown plainly and shaped by it; without, the
    // block is the "very visible" cursor.
    bool shapes = !facts_.block_cursor.empty();
    int visibility = !cursor_shown ? 0 : shapes || want_.cursor == cursor_shape::line ? 1 : 2;
    if (cursor_shown) move(want_.cursor_y, want_.cursor_x);
    bool visibility_changed = visibility != cursor_visibility_;
    if (visibility_changed) {
        if (curs_set(visibility) == ERR && visibility == 2) curs_set(1);
        cursor_visibility_ = visibility;
        cursor_shaped_ = cursor_shape::hidden;  // ncurses' visibility strings may reset it
    }
    leaveok(stdscr, cursor_shown ? FALSE : TRUE);
    wnoutrefresh(stdscr);
    doupdate();
    if (cursor_shown) show_cursor_shape();
}

void terminal_host::show_cursor_shape() {
    if (facts_.block_cursor.empty() || want_.cursor == cursor_shape::hidden ||
        want_.cursor == cursor_shaped_)
        return;
    std::fflush(out_);
    write_string(fd_, want_.cursor == cursor_shape::line ? facts_.underline_cursor.c_str()
                                                         : facts_.block_cursor.c_str());
    cursor_shaped_ = want_.cursor;
}

// ncurses reads the terminal a byte at a time (a poll and a read each), which would take
// seconds for a long control string; inside one, or inside a paste, the bytes are read here
// in bulk instead, once ncurses holds nothing read ahead.
long terminal_host::read_in_bulk(std::vector<input_event>& out) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0 || (p.revents & POLLIN) == 0) return 0;
    unsigned char buf[16384];
    ssize_t got = ::read(fd_, buf, sizeof buf);
    for (ssize_t i = 0; i < got; ++i) keys_.feed(buf[i], out);
    return got > 0 ? got : 0;
}

void terminal_host::read_input(std::vector<input_event>& out) {
    int n = 0;
    long bulk = 0;
    bool raw_last = false;  // the last byte came from a bulk read
    for (int round = 0; round < kMostRestWaits; ++round) {
        while (n < kMostPerRead && bulk < kMostInBulk) {
            if (drained_ && keys_.in_bulk()) {
                long got = read_in_bulk(out);
                if (got == 0) break;
                bulk += got;
                raw_last = true;
                continue;
            }
            int c = getch();
            if (c == ERR) {
                drained_ = true;
                if (!keys_.in_bulk()) break;
                continue;
            }
            drained_ = raw_last = false;
            if (c == KEY_RESIZE) {
                if (!want_.cells.empty()) paint();
            } else {
                keys_.feed(c, out);
            }
            ++n;
        }
        if (n >= kMostPerRead || bulk >= kMostInBulk) break;
        // An Esc at the end of a bulk read had no escape delay waited behind it, as ncurses
        // waits: a key's sequence may follow it.
        if (raw_last && keys_.at_escape()) {
            raw_last = false;
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, kEscapeDelayMs) > 0) continue;
        }
        if (!keys_.idle(out)) break;
        // A sequence is open: the terminal sent its rest with it, so it follows at once.
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, kRestOfSequenceMs) <= 0) {
            keys_.expire(out);
            break;
        }
    }
    for (const input_event& e : out)
        if (e.kind != input_event::key) mouse_used_ = true;
    // The cursor shape's answer, when it came (late, or again): that shape is put back.
    if (int style = keys_.replies().cursor_style; style >= 0 && style != cursor_answer_) {
        cursor_answer_ = style;
        own_cursor_ = "\033[" + std::to_string(style) + " q";
        make_restore();
    }
}

// Takes Ctrl+Z out of the keys, unless the program wants it as a key; whether it was there.
bool terminal_host::take_suspend_key(std::vector<input_event>& events) {
    if (ctrl_z_as_key()) return false;
    auto is_ctrl_z = [](const input_event& e) {
        return e.kind == input_event::key && e.nbytes == 1 && e.bytes[0] == 26;
    };
    auto end = std::remove_if(events.begin(), events.end(), is_ctrl_z);
    bool found = end != events.end();
    events.erase(end, events.end());
    return found;
}

int terminal_host::frame_timeout_ms() {
    constexpr long kFrameUs = 1000000L / kFramesPerSecond;
    long now = now_us();
    if (next_frame_us_ < now) next_frame_us_ = now;  // behind: this frame is due now
    long wait_us = next_frame_us_ - now;
    next_frame_us_ += kFrameUs;
    return int((wait_us + 999) / 1000);
}

void terminal_host::wait(input_sink& input, wait_kind kind) {
    if (!start()) no_input_without_terminal("the terminal (" + facts_.type + ") cannot be used");
    lease_act_if_asked();
    std::vector<input_event> events;
    events.swap(pending_);
    read_input(events);  // ncurses may hold input already read from the terminal
    if (events.empty()) {
        // The terminal, and the lease's note of a signal.
        pollfd p[2] = {{fd_, POLLIN, 0}, {lease_wake_fd(), POLLIN, 0}};
        int timeout = kind == wait_kind::next_frame ? frame_timeout_ms() : kWaitMs;
        int r = poll(p, p[1].fd >= 0 ? 2 : 1, timeout);
        // The terminal is gone (a read would give an end or EIO for ever).
        if (r > 0 && (p[0].revents & (POLLHUP | POLLERR | POLLNVAL))) lease_end_by_hangup();
        lease_act_if_asked();
        read_input(events);
    }
    bool suspend_key = take_suspend_key(events);
    for (const input_event& e : events) input.post(e);
    if (suspend_key) {
        lease_stop_for_key();
        lease_act_if_asked();
    }
}

void terminal_host::sleep(int ms) {
    if (ms <= 0) return;
    timespec t{ms / 1000, long(ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) lease_act_if_asked();
}

}  // namespace pc::term
