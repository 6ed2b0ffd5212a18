// How a PC attribute byte looks on this terminal: its colours and video attributes.
//
// The 16 PC colours (in PC order: 1 blue, 4 red) become, by what the terminal offers:
//   palette settable (256 colours): the ANSI colours 0-15, set to the exact VGA values
//                                  (ncurses restores the terminal's own colours at endwin),
//                                  which have the shortest codes;
//   256 colours otherwise:         the nearest entries of the 256-colour cube and grey ramp;
//   16 colours, or 8 where the terminal takes the 16-colour codes all the same (xterm and
//                                  mlterm under TERM=xterm): the ANSI colours 0-15;
//   8 colours otherwise:           ANSI 0-7, bold for a bright foreground, blink for a
//                                  bright background.
// Bit 7 is a bright background. In mode 07h, the display of a terminal without colours, the
// attributes look as on a monochrome display (07h normal, 01h underlined, 0Fh intense, 70h
// reverse, 00h and 08h blank) and colour attributes keep what tells them apart, in the
// attributes the terminal has (mono_look).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/terminal/ncurses.h"

namespace pc::term {

struct look {
    int fg = -1, bg = -1;     // terminal colour numbers; -1 the terminal's own colour
    attr_t attrs = A_NORMAL;  // A_BOLD, A_UNDERLINE, A_BLINK, A_REVERSE, A_STANDOUT, A_ITALIC
    bool blank = false;       // the character cannot be seen: draw a space

    bool operator==(const look& o) const {
        return fg == o.fg && bg == o.bg && attrs == o.attrs && blank == o.blank;
    }
};

// A palette entry set to a VGA colour: the terminal's colour number, red, green, blue 0-255.
struct palette_entry {
    int number;
    uint8_t rgb[3];
};

class looks {
  public:
    // Decides the colour model: `colours` the terminal's (0 none), `bright_codes` it takes
    // the 16-colour codes though it says 8, `palette` its colours can be set, `have` its
    // video attributes (term_attrs).
    void setup(int colours, bool bright_codes, bool palette, attr_t have);

    look colour(uint8_t attr) const { return colour_[attr]; }
    look mono(uint8_t attr) const { return mono_[attr]; }
    look plain() const { return plain_; }  // light grey on black: outside the display
    // The entries to set to the VGA colours (none where the palette cannot be set).
    const std::vector<palette_entry>& palette() const { return palette_; }

  private:
    look colour_[256];
    look mono_[256];
    look plain_;
    std::vector<palette_entry> palette_;
};

// The terminal colour index that shows PC colour `c` (0-15) when the terminal has 256.
int nearest_256(int c);

// How attribute `attr` looks in mode 07h on a terminal with the video attributes `have`
// (term_attrs). A light background (green, cyan, light grey) is reverse video; a foreground
// of a hue (neither black, grey nor white) is underlined; a bright foreground is bold; a
// character in its background's colour, or black on black, cannot be seen. So in the
// programs' colours hot letters are underlined, the highlighted option is in reverse among
// plain ones, the highlighted button bold among plain buttons in reverse, and the current
// field plain among fields in reverse. Each of the three takes the first the terminal has,
// and no other took, of: reverse or standout; underline, italic or blink; bold.
look mono_look(uint8_t attr, attr_t have);

}  // namespace pc::term
