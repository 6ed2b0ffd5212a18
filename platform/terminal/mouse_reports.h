// Mouse reports to pointer events. The key decoder reads the reports' bytes (SGR
// "\e[<b;x;yM" and release "...m", at any size; the older X10 "\e[M" and three bytes) and
// hands each whole report here; the host asks for any-motion reports (1003, else 1002: motion
// while a button is held) and the SGR form (1006) and reads them itself, so that no press,
// release or motion is folded into a click.
//
// Motion reports carry no reliable button state: the state is kept from presses and
// releases, so a release comes only for a button held and a press only for one that is up
// (a second press of a held button is motion). The wheel's reports (buttons 64, away from
// the user, and 65, toward; with any of the Shift, Alt and Ctrl bits 4, 8 and 16) are one
// wheel step each; an SGR release of a wheel button, a wheel report with the motion bit,
// the sideways wheel (66, 67) and the extra buttons (128 and up) are ignored. Cells are
// 0-based; a coordinate before the first cell is the first cell.
#pragma once

#include <vector>

#include "platform/host.h"

namespace pc::term {

class mouse_reports {
  public:
    // An SGR report: the button code, the 1-based cell, and whether it ended with "m".
    void sgr(int code, int x, int y, bool release, std::vector<input_event>& out);
    // An X10 report: its three bytes.
    void x10(int code_byte, int x_byte, int y_byte, std::vector<input_event>& out);

    unsigned held() const { return held_; }  // PC button bits: 1 left, 2 right, 4 middle

  private:
    void report(int code, int x, int y, bool release, std::vector<input_event>& out);
    unsigned held_ = 0;
};

}  // namespace pc::term
