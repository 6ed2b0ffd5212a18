// Helpers shared by the control tests: a fresh library on the scripted host, and one event
// at a time.
#pragma once

#include <string>

#include "korva/event_handler.h"
#include "korva/video.h"
#include "platform/mouse_driver.h"
#include "platform/scripted/scripted_host.h"
#include "tests/support/fresh_library.h"

namespace controls_test {

inline void boot() {
    test_support::fresh_library();
    KORVA_SETUP();
}

// Handles events until one reaches a handler; returns its command code. Polls that find
// nothing leave lastcmd alone, so a value no handler returns marks "not yet".
inline int next_command(event_handler& o) {
    o.setlastcmd(-1);
    while (o.getlastcmd() == -1) o.handle_events();
    return o.getlastcmd();
}

// The same for a click: when the handler did not wait for the release, the held button
// would be seen again at the next poll, so the rest of the click is polled away.
inline int click_command(event_handler& o) {
    int r = next_command(o);
    if (pc::mouse_button_held()) {
        while (o.event() != 0) {
        }
    }
    return r;
}

// n cells of screen row y from column x, as their raw character bytes.
inline std::string cells(const pc::scripted_host& h, int x, int y, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += char(h.ch(x + i, y));
    return s;
}

}  // namespace controls_test
