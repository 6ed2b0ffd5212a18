// What the terminal description says, read without sending anything to the terminal.
#pragma once

#include <string>

namespace pc::term {

struct terminal_facts {
    std::string type;        // $TERM
    bool known = false;      // the description was found
    int colours = 0;         // 0 when the terminal has none
    bool mouse = false;      // it reports mouse buttons (kmous)
    bool sgr_mouse = false;  // in the SGR form (kmous "\e[<")
    // The cursor's shape (the extended capabilities Ss and Se, xterm's DECSCUSR): the
    // sequences for a blinking underline and a blinking block, and for the terminal's own
    // shape; empty where the description has no Ss.
    std::string underline_cursor, block_cursor, own_cursor;
};

terminal_facts read_terminal_facts(int tty_fd);

// Rows and columns of the terminal on `tty_fd`; 0 and 0 when unknown.
void terminal_size(int tty_fd, int& rows, int& cols);

}  // namespace pc::term
