/*
 * Reads the BIOS tick count as one number and subtracts readings, even across midnight.
 */
#include "korva/ticks.h"

#include "platform/regs.h"

namespace korva {

int32_t getticks() {
    pc::regblock r{};
    r.h.ah = 0x00;
    pc::interrupt(0x1A, r);
    return int32_t((uint32_t(r.x.cx) << 16) | r.x.dx);
}

int32_t ticksbetween(int32_t from, int32_t to) {
    int32_t d = to - from;
    // From ticksperday - 5 to 10, d is 15 - ticksperday; adding a day gives 15.
    return d < 0 ? d + ticksperday : d;
}

}  // namespace korva
