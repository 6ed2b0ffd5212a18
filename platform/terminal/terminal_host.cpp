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

constexpr int kWaitMs = 250;             // longest wait for input before the program polls again
constexpr int kRestOfSequenceMs = 50;    // a sequence's rest comes at once or not at all
constexpr std::size_t kBlock = 1 << 16;  // bytes read at once
constexpr long kMostPerWait = 1L << 22;  // bytes read before the program gets a turn
constexpr int kEscapeDelayMs = 25;       // how long an Esc waits for a sequence behind it
constexpr long kHeldWithoutReportMs = 2000;  // a button held this long unreported is let go
constexpr int kMostRestWaits = 8;            // waits for an open sequence's rest in one read
constexpr int kAnswerWaitMs = 200;           // longest wait at start-up for the terminal's answers
constexpr uint16_t kFresh = 0xFFFF;          // a drawn cell not known to be on the terminal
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
// The cursor's shape now (DECRQSS " q"), bracketed paste (DECRQM 2004), the terminal's name
// (XTVERSION), then the primary device attributes: the answer to the last question comes
// last.
constexpr char kAskTerminal[] = "\033P$q q\033\\\033[?2004$p\033[>0q\033[c";
// xterm's modified function keys marked (modifyFunctionKeys 3), and its own setting back.
constexpr char kModkeysOn[] = "\033[>2;3m";
constexpr char kModkeysOff[] = "\033[>2m";
// urxvt's text cursor in light grey (its default, the foreground, is black on black in
// the current field), and its own colour back.
constexpr char kCursorColourOn[] = "\033]12;#aaaaaa\007";
constexpr char kCursorColourOff[] = "\033]112\007";

long now_us() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000L + t.tv_nsec / 1000;
}

// Writes `n` bytes at `s` to the terminal; safe in a signal handler.
void write_bytes(int fd, const char* s, std::size_t n) {
    for (std::size_t left = n; left > 0;) {
        ssize_t w = ::write(fd, s, left);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        s += w;
        left -= std::size_t(w);
    }
}

void write_string(int fd, const char* s) {
    write_bytes(fd, s, std::strlen(s));
}

// 0-255 to the 0-1000 scale so that terminals scaling back by v * 255 / 1000, truncating,
// get v again (AAh stays AAh).
short to_1000(int v) {
    return short((v * 1000 + 254) / 255);
}

// Whether `fd` has input within `ms`.
bool readable(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, ms) > 0 && (p.revents & POLLIN) != 0;
}

// The CP437 letters of the bytes from 80h in the locale's encoding (an 8-bit locale).
eight_bit_letters locale_letters() {
    eight_bit_letters l{};
    for (int b = 0xA0; b < 0x100; ++b) {
        char c = char(b);
        wchar_t w = 0;
        std::mbstate_t st{};
        if (std::mbrtowc(&w, &c, 1, &st) != 1) continue;
        if (int cp = cp437_from_unicode(char32_t(w)); cp >= 32 && cp != 127)
            l[std::size_t(b - 0x80)] = uint8_t(cp);
    }
    return l;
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
    const eight_bit_letters letters = utf8_ ? eight_bit_letters{} : locale_letters();
    auto lookup = [](int code) {
        char* seq = keybound(code, 0);
        std::string bytes = seq != nullptr ? seq : "";
        std::free(seq);
        return bytes;
    };
    const bool sgr = facts_.sgr_mouse;
    keys_ = key_decoder(utf8_, sgr, lookup, letters);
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
    keypad(stdscr, TRUE);  // the keypad's application mode, as the description's keys say
    table_ = key_table(key_table::from_terminal(),
                       [&] { return key_decoder(utf8_, sgr, lookup, letters); });
    const int colours = has_colors() && start_color() == OK ? COLORS : 0;
    const bool palette = colours >= 256 && can_change_color();
    looks_.setup(colours, facts_.bright_codes, palette, term_attrs());
    for (const palette_entry& e : looks_.palette())
        init_color(short(e.number), to_1000(e.rgb[0]), to_1000(e.rgb[1]), to_1000(e.rgb[2]));
    output_ =
        std::make_unique<screen_output>(output_caps::from_terminal(colours, facts_.bright_codes));
    for (int b = 0; b < 256; ++b) {
        if (utf8_) {
            glyph_[b].clear();
            append_utf8(glyph_[b], b == 0 ? U' ' : cp437_to_unicode(uint8_t(b)));
            continue;
        }
        narrow_glyph g = narrow_glyph_for(uint8_t(b));
        chtype c = g.line_drawing ? NCURSES_ACS(g.ch) : chtype(uint8_t(g.ch));
        glyph_acs_[b] = (c & A_ALTCHARSET) != 0;
        char ch = char(c & A_CHARTEXT);
        glyph_[b] = std::string(1, ch >= 32 && ch != 127 ? ch : ' ');
    }
    refresh();  // the second screen, cleared, and the palette
    term_rows_ = LINES;
    term_cols_ = COLS;
    ask_terminal();
    make_restore();
    send_modes(true);
    return true;
}

void terminal_host::ask_terminal() {
    if (facts_.can_ask) {
        keys_.expect_replies(true);
        write_string(fd_, kAskTerminal);
        long deadline = now_us() + kAnswerWaitMs * 1000L;
        while (keys_.expecting_replies()) {
            long left_us = deadline - now_us();
            if (left_us <= 0) break;
            pollfd p{fd_, POLLIN, 0};
            int r = poll(&p, 1, int((left_us + 999) / 1000));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0 || (p.revents & (POLLHUP | POLLERR | POLLNVAL))) break;
            read_input(pending_);  // keys typed meanwhile are kept for the first wait
        }
        // From now on answers are another program's: dropped.
        keys_.expect_replies(false);
    }
    const terminal_replies& r = keys_.replies();
    if (facts_.paste_on.empty() && r.paste_mode >= 1 && r.paste_mode <= 4) {
        facts_.paste_on = "\033[?2004h";
        facts_.paste_off = "\033[?2004l";
    }
    if (r.cursor_style >= 0) {
        if (facts_.block_cursor.empty()) {
            facts_.underline_cursor = "\033[3 q";
            facts_.block_cursor = "\033[1 q";
        }
        cursor_answer_ = r.cursor_style;
        own_cursor_ = "\033[" + std::to_string(r.cursor_style) + " q";
    }
    if (r.version.rfind("XTerm(", 0) == 0) {
        modkeys_on_ = kModkeysOn;
        modkeys_off_ = kModkeysOff;
    }
}

// The crash handler's restore: what restore_terminal and endwin send, made now, and the tty
// modes as they were.
void terminal_host::make_restore() {
    std::string bytes = facts_.paste_off;
    if (facts_.mouse) bytes += std::string(kMouseOff) + kAltOff;
    bytes += modkeys_off_;
    if (facts_.rxvt) bytes += kCursorColourOff;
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
    write_string(fd_, modkeys_on_.c_str());
    if (facts_.rxvt) write_string(fd_, kCursorColourOn);
    cursor_shaped_ = cursor_shape::hidden;
}

void terminal_host::restore_terminal() {
    write_string(fd_, facts_.paste_off.c_str());
    if (facts_.mouse) {
        write_string(fd_, kMouseOff);
        write_string(fd_, kAltOff);
    }
    write_string(fd_, modkeys_off_.c_str());
    if (facts_.rxvt) write_string(fd_, kCursorColourOff);
    write_string(fd_, own_cursor_.c_str());
    // The cursor shown and the attributes plain, as ncurses would leave them (it drew
    // nothing, so it knows of neither).
    output_->visibility(1);
    output_->reset();
    flush_output();
    output_->forget();
    endwin();
    std::fflush(out_);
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
    // ncurses takes the screen again (the second screen, the keypad's mode, cleared); then
    // everything is drawn anew.
    clearok(curscr, TRUE);
    refresh();
    output_->forget();
    drawn_rows_ = 0;
    if (!want_.cells.empty()) paint();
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

void terminal_host::put_cell(int y, int x, uint16_t cell, bool last_column) {
    uint8_t ch = uint8_t(cell & 0xFF), attr = uint8_t(cell >> 8);
    look l = want_.mono ? looks_.mono(attr) : looks_.colour(attr);
    output_->move_to(y, x);
    output_->put(l, glyph_[ch], glyph_acs_[ch], last_column);
}

void terminal_host::flush_output() {
    std::string bytes = output_->take();
    write_bytes(fd_, bytes.data(), bytes.size());
}

void terminal_host::paint() {
    const int tr = term_rows_, tc = term_cols_;
    const bool small = want_.rows > tr || want_.cols > tc;
    const int rows = std::min(want_.rows, small ? tr - 1 : tr);
    const int cols = std::min(want_.cols, tc);
    bool full = drawn_rows_ != want_.rows || drawn_cols_ != want_.cols ||
                drawn_mono_ != want_.mono || drawn_.size() != want_.cells.size();
    if (full) {
        output_->clear(looks_.plain());
        drawn_.assign(want_.cells.size(), kFresh);
        drawn_rows_ = want_.rows;
        drawn_cols_ = want_.cols;
        drawn_mono_ = want_.mono;
    }
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            std::size_t i = std::size_t(y) * want_.cols + x;
            if (drawn_[i] != want_.cells[i]) {
                // The terminal's last cell is left alone where a write there scrolls.
                if (y == tr - 1 && x == tc - 1 && output_->caps().last_cell_scrolls) continue;
                put_cell(y, x, want_.cells[i], x == tc - 1);
                drawn_[i] = want_.cells[i];
            }
        }
    if (small && tr > 0 && full) {
        std::string note = " terminal too small: need " + std::to_string(want_.cols) + "x" +
                           std::to_string(want_.rows) + ", have " + std::to_string(tc) + "x" +
                           std::to_string(tr) + " ";
        note.resize(std::size_t(std::max(tc - 1, 0)), ' ');
        look l = looks_.plain();
        l.attrs = A_REVERSE | A_BOLD;
        output_->move_to(tr - 1, 0);
        for (char c : note) output_->put(l, std::string(1, c), false, false);
    }
    bool cursor_shown = want_.cursor != cursor_shape::hidden && want_.cursor_y < rows &&
                        want_.cursor_x < cols && want_.cursor_x >= 0 && want_.cursor_y >= 0;
    // With a shape capability the cursor is shown plainly and shaped by it; without, the
    // block is the "very visible" cursor.
    bool shapes = !facts_.block_cursor.empty();
    int visibility = !cursor_shown ? 0 : shapes || want_.cursor == cursor_shape::line ? 1 : 2;
    if (cursor_shown) {
        output_->move_to(want_.cursor_y, want_.cursor_x);
    } else if (!output_->can_hide() && rows > 0 && cols > 0) {
        // A terminal that cannot hide its cursor (vt100) has it where it shows least: on
        // the display's last cell.
        output_->move_to(rows - 1, cols - 1);
    }
    bool was_hidden = output_->visibility_now() == 0;
    output_->visibility(visibility);
    // The visibility strings may reset the shape.
    if (was_hidden != (visibility == 0)) cursor_shaped_ = cursor_shape::hidden;
    flush_output();
    if (cursor_shown) show_cursor_shape();
}

void terminal_host::show_cursor_shape() {
    if (facts_.block_cursor.empty() || want_.cursor == cursor_shape::hidden ||
        want_.cursor == cursor_shaped_)
        return;
    write_string(fd_, want_.cursor == cursor_shape::line ? facts_.underline_cursor.c_str()
                                                         : facts_.block_cursor.c_str());
    cursor_shaped_ = want_.cursor;
}

// The terminal's size followed: a change is drawn anew at once.
void terminal_host::follow_size() {
    int r, c;
    terminal_size(fd_, r, c);
    if (r <= 0 || c <= 0 || (r == term_rows_ && c == term_cols_)) return;
    resize_term(r, c);
    term_rows_ = r;
    term_cols_ = c;
    drawn_rows_ = 0;
    output_->forget();
    if (!want_.cells.empty()) paint();
}

// The bytes of a block, decoded. At an Esc where a key's sequence may begin, the
// description's keys of other forms are looked for first; the start of one at the end of
// the block is held back for its rest. Inside a control string, its text is skipped whole.
void terminal_host::decode(const unsigned char* p, std::size_t n, std::vector<input_event>& out) {
    std::size_t i = 0;
    while (i < n) {
        if (p[i] == 0x1B && !table_.empty() && keys_.at_key_start()) {
            int code = 0;
            std::size_t length = 0;
            key_table::found f = table_.match(p + i, n - i, code, length);
            if (f == key_table::found::whole) {
                keys_.feed(code, out);
                i += length;
                continue;
            }
            if (f == key_table::found::partial) {
                held_back_.assign(reinterpret_cast<const char*>(p + i), n - i);
                return;
            }
        }
        if (std::size_t skipped = keys_.skip_string(p + i, n - i); skipped > 0) {
            i += skipped;
            continue;
        }
        keys_.feed(p[i++], out);
    }
}

// Bytes held back as the start of a description's key whose rest did not come: as they are.
void terminal_host::feed_held_back(std::vector<input_event>& out) {
    std::string bytes;
    bytes.swap(held_back_);
    for (char c : bytes) keys_.feed(static_cast<unsigned char>(c), out);
}

// One block of what the terminal sent, decoded; how many bytes, 0 when none was waiting.
long terminal_host::read_block(std::vector<input_event>& out) {
    if (!readable(fd_, 0)) return 0;
    const std::size_t kept = held_back_.size();
    buf_.resize(kept + kBlock);
    std::copy(held_back_.begin(), held_back_.end(), buf_.begin());
    held_back_.clear();
    ssize_t got = ::read(fd_, buf_.data() + kept, kBlock);
    if (got <= 0) {
        held_back_.assign(reinterpret_cast<const char*>(buf_.data()), kept);
        return 0;
    }
    decode(buf_.data(), kept + std::size_t(got), out);
    return got;
}

void terminal_host::read_input(std::vector<input_event>& out) {
    const std::size_t first = out.size();
    long total = 0;
    for (int round = 0; round < kMostRestWaits; ++round) {
        while (total < kMostPerWait) {
            long got = read_block(out);
            if (got == 0) break;
            total += got;
        }
        if (total >= kMostPerWait) break;
        // An Esc, or the start of a description's key, at the end of what came: a key's
        // sequence may follow within the escape delay; else it is what it is alone.
        if (!held_back_.empty() || keys_.at_escape()) {
            if (readable(fd_, kEscapeDelayMs)) continue;
            feed_held_back(out);
        }
        if (!keys_.idle(out)) break;
        // A sequence is open: the terminal sent its rest with it, so it follows at once.
        if (!readable(fd_, kRestOfSequenceMs)) {
            keys_.expire(out);
            break;
        }
    }
    // Motion in a row leads to the same place: the last of it stands for all, as the PC's
    // driver keeps one position.
    std::size_t kept = first;
    for (std::size_t i = first; i < out.size(); ++i) {
        if (kept > first && out[i].kind == input_event::move &&
            out[kept - 1].kind == input_event::move)
            --kept;
        out[kept++] = out[i];
    }
    out.resize(kept);
    for (std::size_t i = first; i < out.size(); ++i)
        if (out[i].kind != input_event::key) {
            mouse_used_ = true;
            last_mouse_us_ = now_us();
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
    follow_size();
    std::vector<input_event> events;
    events.swap(pending_);
    read_input(events);
    if (events.empty()) {
        // The terminal, and the lease's note of a signal.
        pollfd p[2] = {{fd_, POLLIN, 0}, {lease_wake_fd(), POLLIN, 0}};
        int timeout = kind == wait_kind::next_frame ? frame_timeout_ms() : kWaitMs;
        int r = poll(p, p[1].fd >= 0 ? 2 : 1, timeout);
        // The terminal is gone (a read would give an end or EIO for ever).
        if (r > 0 && (p[0].revents & (POLLHUP | POLLERR | POLLNVAL))) lease_end_by_hangup();
        lease_act_if_asked();
        follow_size();
        read_input(events);
    }
    // A button reported down and no report of the mouse since long: its release was lost
    // (the pointer left the window, a multiplexer took it), and the PC's driver would have
    // seen the button up.
    if (events.empty() && keys_.mouse().held() != 0 &&
        now_us() - last_mouse_us_ > kHeldWithoutReportMs * 1000L)
        keys_.let_go(events);
    bool suspend_key = take_suspend_key(events);
    for (const input_event& e : events) input.post(e);
    if (suspend_key) {
        lease_stop_for_key();
        lease_act_if_asked();
    }
}

void terminal_host::beep() {
    ::beep();
}

void terminal_host::sleep(int ms) {
    if (ms <= 0) return;
    timespec t{ms / 1000, long(ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) lease_act_if_asked();
}

}  // namespace pc::term
