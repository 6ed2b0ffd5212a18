// The terminal host: the stand-in's display, keyboard and mouse on a real terminal, through
// ncursesw on the controlling terminal (so standard output stays the program's own).
//
//   show(frame)  draws the cells that changed since the last show, the hardware cursor (a
//                line as an underline, a block as a block, where the terminal can shape
//                it) and, once the user has used the mouse, the driver's text pointer;
//   wait(input)  blocks on the terminal for up to 250 ms, or until the next 1/60 s frame
//                when the program drew since the last wait, and posts the keys and mouse
//                actions that arrived;
//   sleep(ms)    sleeps.
//
// While it has the screen the host asks the terminal for mouse reports of every motion
// (1003; where that is missing 1002, motion while a button is held), in the SGR form, to
// send Alt as an Esc prefix (1036, 1039: xterm would set the 8th bit, which UTF-8 turns into
// a character), and for bracketed paste where the description has it (BE), the terminal is
// one of today's emulators (terminal_facts::modern) or it says it has the mode; the
// terminal's own settings of these come back with the screen. A terminal that can be asked
// is asked at start-up for the cursor's shape (DECRQSS " q"), bracketed paste (DECRQM 2004)
// and its name (XTVERSION), followed by the primary device attributes, which every terminal
// answers, so that the wait for the answers ends as soon as they are in and is bounded
// where none comes; answers are taken only then. The shape it had is put back; without an
// answer, its default (DECSCUSR 0). xterm is asked to mark its modified function keys
// (modifyFunctionKeys 3: CSI > 1 ; 3 R for Alt+F3), which it would send in the form of a
// cursor position report otherwise; its own setting comes back with the screen.
//
// Input is read in large blocks (a mouse storm or a megabyte of a control string costs
// milliseconds), decoded by the key decoder, with the description's keys of other forms
// found by a key_table; ncurses reads nothing. A button reported down with no report of the
// mouse for kHeldWithoutReportMs is let go, as its release was lost. Output is the host's
// own (screen_output); ncurses sets the terminal up and gives it back.
//
// Ctrl+Z suspends the program, as the terminal's suspend character does in other full-screen
// programs: the terminal is given back as for SIGTSTP and the program's process group
// stopped; fg takes it again and redraws. A program that wants the key 1Ah instead says so
// with pc::set_ctrl_z_as_key (platform/input.h). Where nothing could continue the program
// (no job control), Ctrl+Z does nothing.
//
// When the terminal goes away (a hangup: the window closed, the connection lost), the
// program ends as SIGHUP ends it, even when SIGHUP is ignored (see terminal_lease.h).
//
// Nothing is sent to the terminal before the first show or wait; the queries before that
// read the terminal description and size only. The display offers 80 x 25 always, and 43 or
// 50 rows or 132 columns when the terminal is that large. A terminal smaller than the display
// shows the part that fits and says so on its last row.
#pragma once

#include <termios.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/key_table.h"
#include "platform/terminal/looks.h"
#include "platform/terminal/mouse_reports.h"
#include "platform/terminal/screen_output.h"
#include "platform/terminal/terminal_facts.h"

namespace pc::term {

class terminal_host final : public host {
  public:
    // `tty_fd`: the controlling terminal, open for reading and writing (owned).
    terminal_host(int tty_fd, terminal_facts facts);
    ~terminal_host() override;
    terminal_host(const terminal_host&) = delete;
    terminal_host& operator=(const terminal_host&) = delete;

    bool has_colour() override { return facts_.colours >= 8; }
    bool has_mouse() override { return facts_.mouse; }
    bool can_show(int rows, int cols) override;
    int rows_available() override;
    void show(const frame& f) override;
    void wait(input_sink& input, wait_kind kind) override;
    void sleep(int ms) override;
    void beep() override;

    // Restores the terminal (mouse and Alt modes, cursor shape and visibility, screen, tty
    // modes; pending input dropped). Called by the lease, at most once.
    void give_back();
    // The same for a stop, and taking the terminal again when the program continues.
    void suspend();
    void resume();

  private:
    bool start();
    void send_modes(bool save);  // `save`: the terminal's own settings first
    void restore_terminal();
    void paint();
    void put_cell(int y, int x, uint16_t cell, bool last_column);
    void flush_output();
    void show_cursor_shape();
    void read_input(std::vector<input_event>& out);
    long read_block(std::vector<input_event>& out);
    void decode(const unsigned char* p, std::size_t n, std::vector<input_event>& out);
    void feed_held_back(std::vector<input_event>& out);
    void follow_size();
    void ask_terminal();
    void make_restore();
    bool take_suspend_key(std::vector<input_event>& events);
    int frame_timeout_ms();

    int fd_;
    terminal_facts facts_;
    bool started_ = false, running_ = false, suspended_ = false;
    bool utf8_ = false;
    void* screen_ = nullptr;  // SCREEN*
    std::FILE* out_ = nullptr;
    std::FILE* in_ = nullptr;
    looks looks_;
    std::unique_ptr<screen_output> output_;
    std::string glyph_[256];    // what the terminal is sent for each CP437 byte
    bool glyph_acs_[256] = {};  // in the alternate character set
    key_decoder keys_{true, true};
    key_table table_;
    std::string held_back_;                 // the start of a description's key, its rest to come
    std::vector<unsigned char> buf_;        // a block read from the terminal
    long last_mouse_us_ = 0;                // when the last mouse report came
    std::string modkeys_on_, modkeys_off_;  // xterm's marked function keys, asked and put back
    std::vector<input_event> pending_;      // read while waiting for the start-up answers
    termios shell_modes_{};                 // the tty modes before the host took the terminal
    std::string own_cursor_;                // what puts the terminal's cursor shape back
    int cursor_answer_ = -1;                // the shape the terminal said it had, -1 for none

    // The display as last shown (cells with the pointer drawn in), and as drawn on the
    // terminal (the same cells, kFresh where not drawn yet).
    struct shown {
        std::vector<uint16_t> cells;
        int rows = 0, cols = 0;
        bool mono = false;
        cursor_shape cursor = cursor_shape::hidden;
        int cursor_x = 0, cursor_y = 0;
    } want_;
    std::vector<uint16_t> drawn_;
    int drawn_rows_ = 0, drawn_cols_ = 0, term_rows_ = 0, term_cols_ = 0;
    bool drawn_mono_ = false;
    cursor_shape cursor_shaped_ = cursor_shape::hidden;  // the shape last asked of the terminal

    bool mouse_used_ = false;  // the pointer shows once the user has used the mouse
    long next_frame_us_ = 0;   // when the next display frame is due (steady clock)
};

}  // namespace pc::term
