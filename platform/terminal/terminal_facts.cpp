/*
 * Loads the terminfo entry for $TERM, copies what the host needs into terminal_facts and puts the
 * previous entry back. What a description lacks is filled in for terminal types known to support
 * it. leaving_sequences instead reads the entry that is current when it is called, and
 * terminal_size asks the kernel.
 */
#include "platform/terminal/terminal_facts.h"

#include <sys/ioctl.h>

#include <cstdlib>
#include <cstring>

#include "platform/terminal/ncurses.h"
// After curses.h: term.h's capability macros are used by nothing below.
#include <term.h>

namespace pc::term {
namespace {

// A string capability, "" where the description has none.
std::string capability(const char* name) {
    const char* s = tigetstr(name);
    return s != nullptr && s != reinterpret_cast<const char*>(-1) ? s : "";
}

// Whether `se` is DECSCUSR with a shape of its own (CSI n SP q, n not 0).
bool fixed_shape(const std::string& se) {
    // The shortest match is 5 bytes: "\033[2 q" leaves "2" and is fixed, while "\033[0 q" leaves
    // "0" and is not.
    if (se.size() < 5 || se.compare(0, 2, "\033[") != 0 || se.compare(se.size() - 2, 2, " q") != 0)
        return false;
    std::string n = se.substr(2, se.size() - 4);
    return !n.empty() && n.find_first_not_of("0123456789") == std::string::npos &&
           std::atoi(n.c_str()) != 0;
}

bool begins(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}

}  // namespace

bool modern_terminal(const std::string& type) {
    for (const char* p : {"xterm", "kitty", "rxvt", "tmux", "vte", "gnome", "konsole", "alacritty",
                          "st-", "stterm", "mlterm", "foot", "wezterm", "contour", "iterm"})
        if (begins(type, p)) return true;
    // Matched whole, as a bare "st" prefix would take in unrelated types.
    return type == "st";
}

terminal_facts read_terminal_facts(int tty_fd) {
    terminal_facts f;
    const char* t = std::getenv("TERM");
    f.type = t != nullptr ? t : "";
    if (f.type.empty()) return f;
    int err = 0;
    // setupterm replaces cur_term, so the caller's entry is kept here and put back on both ways
    // out. Passing &err makes a failure return instead of ending the program.
    TERMINAL* saved = cur_term;
    if (setupterm(f.type.c_str(), tty_fd, &err) != OK) {
        set_curterm(saved);
        return f;
    }
    f.known = true;
    // Negative when the capability is absent, which counts as no colours.
    int n = tigetnum("colors");
    f.colours = n > 0 ? n : 0;
    std::string kmous = capability("kmous");
    if (!kmous.empty()) {
        f.mouse = true;
        f.sgr_mouse = kmous == "\033[<";
    }
    f.addressable = !capability("cup").empty();
    std::string ss = capability("Ss");
    if (!ss.empty()) {
        // DECSCUSR's shapes: 1 blinking block, 3 blinking underline (a PC cursor blinks).
        if (const char* u = tiparm(ss.c_str(), 3)) f.underline_cursor = u;
        if (const char* b = tiparm(ss.c_str(), 1)) f.block_cursor = b;
        std::string se = capability("Se");
        f.own_cursor = se.empty() || fixed_shape(se) ? "\033[0 q" : se;
    }
    f.paste_on = capability("BE");
    f.paste_off = capability("BD");
    // Without a way to turn paste marks off they are not turned on, or they would outlast the
    // program. Modern types get both sequences below.
    if (f.paste_off.empty()) f.paste_on.clear();
    f.modern = modern_terminal(f.type);
    f.can_ask = f.modern || !ss.empty();
    // Only for 8 colours: with 16 or more, output_caps turns the bright codes on by itself.
    f.bright_codes = f.colours == 8 && (begins(f.type, "xterm") || begins(f.type, "mlterm"));
    f.rxvt = begins(f.type, "rxvt");
    if (f.modern) {
        // Where the description lacks them: xterm's sequences, which these all take.
        if (f.paste_on.empty()) {
            f.paste_on = "\033[?2004h";
            f.paste_off = "\033[?2004l";
        }
        if (f.block_cursor.empty()) {
            f.underline_cursor = "\033[3 q";
            f.block_cursor = "\033[1 q";
            f.own_cursor = "\033[0 q";
        }
    }
    // The strings were copied into `f`, so the entry can be freed. cur_term must still be the one
    // loaded here, hence the delete before the restore.
    del_curterm(cur_term);
    set_curterm(saved);
    return f;
}

std::string leaving_sequences(int rows) {
    std::string out = capability("sgr0") + capability("cnorm") + capability("rmkx");
    std::string rmcup = capability("rmcup");
    if (!rmcup.empty()) return out + rmcup;
    std::string cup = capability("cup");
    // Rows count from 0 in cup, so 25 rows address row 24, column 0.
    if (!cup.empty() && rows > 0)
        if (const char* to = tiparm(cup.c_str(), rows - 1, 0)) out += to;
    return out;
}

void terminal_size(int tty_fd, int& rows, int& cols) {
    winsize ws{};
    // Set first, so a failed ioctl leaves 0 and 0.
    rows = cols = 0;
    if (ioctl(tty_fd, TIOCGWINSZ, &ws) == 0) {
        rows = ws.ws_row;
        cols = ws.ws_col;
    }
}

}  // namespace pc::term
