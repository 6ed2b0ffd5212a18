// Mouse reports to pointer events. The key decoder reads the reports' bytes (SGR
// "\e[<b;x;yM" and release "...m", at any size; the older X10 "\e[M" and three bytes) and
// hands each whole report here; the host asks for any-motion reports (1003, else 1002: motion
// while a button is held) and the SGR form (1006) and reads them itself, so that no press,
// release or motion is folded into a click.
//
// The state is kept from presses and releases, so a release comes only for a button held;
// a press of a button held means its release was lost: it goes up and down again. Motion
// reports tell only whether some button is held: one that says none (35, or urxvt's 31)
// lets every held button up, as the PC's driver would know them up. The wheel's reports
// (buttons 64, away from the user, and 65, toward; with any of the Shift, Alt and Ctrl bits
// 4, 8 and 16) are one wheel step each; an SGR release of a wheel button, a wheel report
// with the motion bit, the sideways wheel (66, 67) and the extra buttons (128 and up) are
// ignored. Cells are 0-based; a coordinate before the first cell is the first cell.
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
    // Every held button goes up at the last reported cell.
    void let_go(std::vector<input_event>& out);

  private:
    void report(int code, int x, int y, bool release, std::vector<input_event>& out);
    unsigned held_ = 0;
    int last_x_ = 0, last_y_ = 0;
};

}  // namespace pc::term
