/*
 * Builds the terminal's escape sequences and characters in one pending string, which take() hands
 * out; nothing here writes to the terminal. The capabilities are read from the current terminfo
 * entry, so one must be set up before from_terminal runs. Moves, looks, character set and
 * visibility are compared with what was last sent, and bytes are added only on a difference. A
 * character goes wherever the cursor stands, so put needs a move_to before it.
 */
#include "platform/terminal/screen_output.h"

#include "platform/terminal/ncurses.h"
// After curses.h: term.h's capability macros are used by nothing below.
#include <term.h>

namespace pc::term {
namespace {

// tigetstr gives null for an absent capability and -1 for a name that is no string capability;
// both become "". Padding goes because these bytes are not sent through tputs, which would
// interpret it.
std::string capability(const char* name) {
    const char* s = tigetstr(name);
    return s != nullptr && s != reinterpret_cast<const char*>(-1) ? unpadded(s) : "";
}

std::string with(const std::string& cap, int a) {
    if (cap.empty()) return "";
    const char* s = tiparm(cap.c_str(), a);
    return s != nullptr ? s : "";
}

std::string with(const std::string& cap, int a, int b) {
    if (cap.empty()) return "";
    const char* s = tiparm(cap.c_str(), a, b);
    return s != nullptr ? s : "";
}

// Parallel to kSgr and to the caps array in set_look, matched by index: a change of order must be
// made in all three.
constexpr attr_t kVideo[] = {A_BOLD, A_ITALIC, A_UNDERLINE, A_BLINK, A_REVERSE, A_STANDOUT};
constexpr const char* kSgr[] = {"1", "3", "4", "5", "7", "7"};

}  // namespace

// "ab$<5>c" becomes "abc": i lands on the '>' and the loop steps past it. A "$<" that is never
// closed stays as ordinary text.
std::string unpadded(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '$' && i + 1 < s.size() && s[i + 1] == '<') {
            std::size_t end = s.find('>', i);
            if (end != std::string::npos) {
                i = end;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

output_caps output_caps::from_terminal(int colours, bool bright_codes) {
    output_caps c;
    c.cup = capability("cup");
    c.cuf = capability("cuf");
    c.sgr0 = capability("sgr0");
    c.bold = capability("bold");
    c.underline = capability("smul");
    c.blink = capability("blink");
    c.reverse = capability("rev");
    c.standout = capability("smso");
    c.italic = capability("sitm");
    c.setaf = capability("setaf");
    c.setab = capability("setab");
    c.smacs = capability("smacs");
    c.rmacs = capability("rmacs");
    c.civis = capability("civis");
    c.cnorm = capability("cnorm");
    c.cvvis = capability("cvvis");
    c.clear = capability("clear");
    c.bright_codes = colours >= 16 || bright_codes;
    // tigetflag is 0 for an absent flag and -1 for an unknown name, so only a positive value
    // counts as present.
    c.last_cell_scrolls = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
    // The ANSI codes, as the description gives them (padding aside; colours 0-7 said in
    // their 256-colour form, as urxvt's description does, are the ANSI ones too).
    auto is = [](const std::string& cap, const char* ansi) { return cap.empty() || cap == ansi; };
    // An absent attribute passes the test; one present must match exactly. Colours are probed with
    // one sample each, foreground 1 and background 2.
    c.ansi =
        c.sgr0.find("\033[") != std::string::npos && is(c.bold, "\033[1m") &&
        is(c.underline, "\033[4m") && is(c.blink, "\033[5m") && is(c.reverse, "\033[7m") &&
        is(c.italic, "\033[3m") &&
        (colours < 8 || ((with(c.setaf, 1) == "\033[31m" || with(c.setaf, 1) == "\033[38;5;1m") &&
                         (with(c.setab, 2) == "\033[42m" || with(c.setab, 2) == "\033[48;5;2m")));
    return c;
}

void screen_output::forget() {
    known_ = acs_known_ = false;
    y_ = x_ = -1;
    visibility_ = -1;
}

// The look is set before the clear because terminals that erase with the current background would
// otherwise fill the screen with the last look's colour.
void screen_output::clear(const look& plain) {
    set_look(plain);
    out_ += caps_.clear;
    y_ = x_ = 0;
}

// Takes the shorter of a relative and an absolute move. With ANSI codes, row 5 from column 10 to
// 12 is "\033[2C", 4 bytes, against 7 for "\033[6;13H". An unknown position (-1) always gets the
// absolute one.
void screen_output::move_to(int y, int x) {
    if (y == y_ && x == x_) return;
    std::string forward;
    if (y == y_ && x > x_ && x_ >= 0 && !caps_.cuf.empty()) forward = with(caps_.cuf, x - x_);
    std::string address = with(caps_.cup, y, x);
    out_ += !forward.empty() && forward.size() < address.size() ? forward : address;
    y_ = y;
    x_ = x;
}

// Appends one colour parameter, with a separator if others precede it. Foreground 12 is 30 + 60 +
// 12 - 8 = 94 with the bright codes, else "38;5;12"; a negative colour gives 39 or 49, the
// terminal's default.
void screen_output::colour(std::string& sgr, int c, bool background) {
    int base = background ? 40 : 30;
    if (!sgr.empty()) sgr += ';';
    if (c < 0)
        sgr += std::to_string(base + 9);
    else if (c < 8)
        sgr += std::to_string(base + c);
    else if (c < 16 && caps_.bright_codes)
        sgr += std::to_string(base + 60 + c - 8);
    else
        sgr += std::to_string(base + 8) + ";5;" + std::to_string(c);
}

void screen_output::set_look(const look& l) {
    look want = l;
    // Blank only makes put draw a space; the terminal holds no such state, so it must not count as
    // a difference.
    want.blank = false;
    if (known_ && want == look_) return;
    if (caps_.ansi) {
        // What must go off needs a reset (0), and then all that is on; else only what changes.
        bool reset = !known_ || (look_.attrs & ~want.attrs) != 0 ||
                     (want.fg < 0 && look_.fg >= 0) || (want.bg < 0 && look_.bg >= 0);
        // Dropping bold from bright white on blue gives "0;97;44" with the bright codes: the 0
        // also clears the colours, so they are repeated though unchanged.
        std::string sgr = reset ? "0" : "";
        for (std::size_t i = 0; i < std::size(kVideo); ++i)
            if ((want.attrs & kVideo[i]) && (reset || !(look_.attrs & kVideo[i]))) {
                // Standout and reverse are both 7: once.
                if (kVideo[i] == A_STANDOUT && (want.attrs & A_REVERSE)) continue;
                sgr += std::string(sgr.empty() ? "" : ";") + kSgr[i];
            }
        if (want.fg >= 0 && (reset || want.fg != look_.fg)) colour(sgr, want.fg, false);
        if (want.bg >= 0 && (reset || want.bg != look_.bg)) colour(sgr, want.bg, true);
        // A lone 0 is left out, since an empty parameter means the same and saves a byte.
        out_ += "\033[" + (sgr == "0" ? std::string() : sgr) + "m";
    } else {
        out_ += caps_.sgr0;
        const std::string* caps[] = {&caps_.bold,  &caps_.italic,  &caps_.underline,
                                     &caps_.blink, &caps_.reverse, &caps_.standout};
        for (std::size_t i = 0; i < std::size(kVideo); ++i)
            if (want.attrs & kVideo[i]) out_ += *caps[i];
        if (want.fg >= 0) out_ += with(caps_.setaf, want.fg);
        if (want.bg >= 0) out_ += with(caps_.setab, want.bg);
    }
    // Unknown, or sgr0 may have ended it: the character set is said again.
    if (!known_ || !caps_.ansi) acs_known_ = false;
    known_ = true;
    look_ = want;
}

void screen_output::set_acs(bool on) {
    if (acs_known_ && on == acs_) return;
    out_ += on ? caps_.smacs : caps_.rmacs;
    acs_ = on;
    acs_known_ = true;
}

// Without smacs the character set is never switched. A blank cell is still drawn in its look, so
// its background shows. The column advances by one, so `bytes` must fill exactly one cell.
void screen_output::put(const look& l, const std::string& bytes, bool acs, bool last_column) {
    set_look(l);
    if (!caps_.smacs.empty()) set_acs(acs);
    out_ += l.blank ? std::string(" ") : bytes;
    if (last_column)
        y_ = x_ = -1;  // the cursor waits at the margin or wrapped: said again before the next
    else
        ++x_;
}

// Very visible falls back to normal where cvvis is missing. The requested value is recorded even
// if the string sent was empty.
void screen_output::visibility(int v) {
    if (v == visibility_) return;
    const std::string& s = v == 0                           ? caps_.civis
                           : v == 2 && !caps_.cvvis.empty() ? caps_.cvvis
                                                            : caps_.cnorm;
    out_ += s;
    visibility_ = v;
}

// The look and character set become unknown, but the cursor's cell and visibility are still
// remembered; forget() drops those too.
void screen_output::reset() {
    out_ += caps_.sgr0;
    known_ = acs_known_ = false;
}

std::string screen_output::take() {
    std::string s;
    s.swap(out_);
    return s;
}

}  // namespace pc::term
