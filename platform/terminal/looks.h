// How a PC attribute byte looks on this terminal: a colour pair and video attributes.
//
// The 16 PC colours (in PC order: 1 blue, 4 red) become, by what the terminal offers:
//   256 colours, palette settable: the nearest entries of the 256-colour cube and grey ramp,
//                                  set to the exact VGA values (ncurses restores the
//                                  terminal's own colours at endwin);
//   256 colours otherwise:         those nearest entries as they are;
//   16 colours:                    the ANSI colours 0-15;
//   8 colours:                     ANSI 0-7, bold for a bright foreground, blink for a
//                                  bright background.
// Bit 7 is a bright background. In mode 07h, the display of a terminal without colours, the
// attributes look as on a monochrome display (07h normal, 01h underlined, 0Fh intense, 70h
// reverse, 00h and 08h blank) and colour attributes keep what tells them apart, in the
// attributes the terminal has (mono_look).
#pragma once

#include <cstdint>

#include "platform/terminal/ncurses.h"

namespace pc::term {

struct look {
    short pair = 0;
    attr_t attrs = A_NORMAL;
    bool blank = false;  // the character cannot be seen: draw a space
};

class looks {
  public:
    // Decides the colour model from the started screen; call after newterm.
    void setup();

    look colour(uint8_t attr) const { return colour_[attr]; }
    look mono(uint8_t attr) const { return mono_[attr]; }
    look plain() const { return plain_; }  // light grey on black: outside the display

  private:
    look colour_[256];
    look mono_[256];
    look plain_;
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
