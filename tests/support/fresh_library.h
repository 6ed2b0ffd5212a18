// Puts the library's globals back as they are at load, so each test starts like a new
// program. The event statics are protected; a derived class reaches them.
#pragma once

#include "korva/event_handler.h"
#include "korva/mouse.h"
#include "korva/video.h"

namespace test_support {

struct statics_reset : event_handler {
    static void reset() { lastcmd = mousex = mousey = mouseb = lastevent = disabled = 0; }
};

inline void fresh_library() {
    sLen = 25;
    sWid = 80;
    FWIDTH = 0;
    Oldvmode = 0;
    vseg = vofs = vvseg = vvofs = 0;
    amouse = 0;
    regs = {};
    mregs = {};
    statics_reset::reset();
}

}  // namespace test_support
