// The bytes that bring the terminal's screen to the display: cursor moves, looks and
// characters, the fewest the terminal takes, made by the host itself (ncurses sets the
// terminal up and gives it back; its own drawing would reset the attributes after every
// update and give each colour its own sequence).
//
// The writer remembers what the terminal has now (the cursor's cell, the look, the
// alternate character set), so that an update sends only what changes: a letter typed
// where the cursor stands in the look of the one before is that letter alone. Where it
// cannot know (after the terminal was given back, or a write at the last column, where
// terminals differ), it forgets, and the next output says everything again.
//
// Looks are composed into one SGR sequence ("\e[0;1;97;44m") where the description's are
// the ANSI ones; for others each attribute's capability is sent on its own after sgr0.
#pragma once

#include <cstdint>
#include <string>

#include "platform/terminal/looks.h"

namespace pc::term {

// What the writer needs of the terminal description (capability strings, padding removed
// where they are used; empty where the description has none).
struct output_caps {
    std::string cup;  // parameterised: row, column
    std::string cuf;  // parameterised: columns
    std::string sgr0, bold, underline, blink, reverse, standout, italic;
    std::string setaf, setab;         // parameterised: colour number
    std::string smacs, rmacs;         // the alternate character set
    std::string civis, cnorm, cvvis;  // cursor hidden, normal, very visible
    std::string clear;                // clear the screen, cursor home
    bool ansi = false;          // SGR: 0 1 3 4 5 7, 30-37 and 40-47 (so composed in one sequence)
    bool bright_codes = false;  // 90-97 and 100-107 for colours 8-15 (16-colour terminals)
    // A character written in the last cell scrolls the screen (automatic margins without
    // the VT100's wait at the margin): that cell is left alone.
    bool last_cell_scrolls = false;

    // Reads them from the description ncurses has set up.
    static output_caps from_terminal(int colours, bool bright_codes);
};

class screen_output {
  public:
    explicit screen_output(output_caps caps) : caps_(std::move(caps)) {}

    // What the terminal has is not known any more (it was given back, or cleared).
    void forget();
    // Clears the screen in the plain look.
    void clear(const look& plain);
    // The cursor to row y, column x (0-based).
    void move_to(int y, int x);
    // One character at the cursor in look `l`: `bytes` as the terminal takes them, in the
    // alternate character set where `acs`. `last_column`: the cell is the row's last (the
    // cursor's place after it differs between terminals).
    void put(const look& l, const std::string& bytes, bool acs, bool last_column);
    // The cursor's visibility: 0 hidden, 1 normal, 2 very visible (where the terminal has it).
    void visibility(int v);
    bool can_hide() const { return !caps_.civis.empty(); }
    int visibility_now() const { return visibility_; }
    const output_caps& caps() const { return caps_; }
    // The attributes plain (sgr0), as the terminal is given back.
    void reset();

    // The bytes made so far, handed out once.
    std::string take();
    std::size_t pending() const { return out_.size(); }

  private:
    void set_look(const look& l);
    void set_acs(bool on);
    void colour(std::string& sgr, int c, bool background);

    output_caps caps_;
    std::string out_;
    bool known_ = false;  // look, character set and cursor cell are known
    look look_;
    bool acs_ = false, acs_known_ = false;
    int y_ = -1, x_ = -1;
    int visibility_ = -1;
};

// A capability string with its padding ("$<5>") taken out.
std::string unpadded(const std::string& s);

}  // namespace pc::term
