// Calls a PC service directly with a fresh register block: the tests' view of the stand-in
// below the library's own wrappers.
#pragma once

#include <cstdint>

#include "platform/regs.h"

namespace test_support {

inline pc::regblock service(int vector, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0,
                            uint16_t dx = 0) {
    pc::regblock r{};
    r.x.ax = ax;
    r.x.bx = bx;
    r.x.cx = cx;
    r.x.dx = dx;
    pc::interrupt(vector, r);
    return r;
}

}  // namespace test_support
