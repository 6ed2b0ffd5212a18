// What the terminal description says, read without sending anything to the terminal.
#pragma once

#include <string>

namespace pc::term {

struct terminal_facts {
    std::string type;          // $TERM
    bool known = false;        // the description was found
    int colours = 0;           // 0 when the terminal has none
    bool mouse = false;        // it reports mouse buttons (kmous)
    bool sgr_mouse = false;    // in the SGR form (kmous "\e[<")
    bool addressable = false;  // it can put the cursor on any cell (cup): a full screen
    // The cursor's shape (the extended capabilities Ss and Se, xterm's DECSCUSR): the
    // sequences for a blinking underline and a blinking block, and for the terminal's own
    // shape: Se, unless Se is one fixed shape (xterm's descriptions say "\e[2 q", a steady
    // block, which is not what every terminal had), then DECSCUSR 0, the terminal's
    // default. Empty where the description has no Ss.
    std::string underline_cursor, block_cursor, own_cursor;
    // Bracketed paste on and off (the extended capabilities BE and BD); empty without.
    std::string paste_on, paste_off;
    // What the terminal does whatever its description says, known from its type: the
    // emulators of today (xterm, kitty, urxvt, VTE, Konsole, alacritty, st, mlterm, foot,
    // tmux; not screen, not the linux console) mark pastes, shape the cursor and answer the
    // host's start-up queries; a description without Ss can be asked too only then.
    bool modern = false;
    // It can be asked (DECRQSS, DECRQM, XTVERSION, device attributes) without showing them.
    bool can_ask = false;
    // An 8-colour description of a terminal that takes the 16-colour codes (90-97,
    // 100-107): xterm's and mlterm's under TERM=xterm.
    bool bright_codes = false;
    // urxvt, whose default text cursor colour is hidden on a black cell.
    bool rxvt = false;
};

// Whether `type` names one of the emulators of today (terminal_facts::modern).
bool modern_terminal(const std::string& type);

terminal_facts read_terminal_facts(int tty_fd);

// What ends full-screen use on the terminal ncurses has set up now, as the description
// says it: attributes off, the cursor normal, the keypad's local mode, the screen as before
// (or, without a second screen, the cursor to the first column of the last of `rows`).
std::string leaving_sequences(int rows);

// Rows and columns of the terminal on `tty_fd`; 0 and 0 when unknown.
void terminal_size(int tty_fd, int& rows, int& cols);

}  // namespace pc::term
