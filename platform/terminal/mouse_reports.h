// Mouse reports from the terminal to pointer events: SGR reports ("\e[<b;x;yM", release
// "...m", at any size) and the older X10 form ("\e[M" and three bytes). The host sends
// modes 1002 (buttons and motion while one is held) and 1006 (SGR) itself and reads the
// reports here, so that no press, release or motion is folded into a click.
//
// Motion reports carry no reliable button state: the state is kept from presses and
// releases. Wheel reports are ignored. Cells are 0-based.
#pragma once

#include <functional>
#include <vector>

#include "platform/host.h"

namespace pc::term {

class mouse_reports {
  public:
    // The rest of a report after its prefix; `next` gives the next byte waiting, or -1.
    // False when what followed was no report (it is dropped).
    bool read_sgr(const std::function<int()>& next, std::vector<input_event>& out);
    bool read_x10(const std::function<int()>& next, std::vector<input_event>& out);

    unsigned held() const { return held_; }  // PC button bits: 1 left, 2 right, 4 middle

  private:
    void report(int code, int x, int y, bool release, std::vector<input_event>& out);
    unsigned held_ = 0;
};

}  // namespace pc::term
