// The BIOS clock (software interrupt 1Ah): the timer's ticks since the machine's midnight,
// 18.2 a second (1193182 Hz / 65536), as programs time double clicks and pauses with it.
//
// Function served, registers in → out:
//   AH=00h  read the tick count       → CX:DX the ticks since midnight (below kTicksPerDay),
//                                       AL 1 when a midnight passed since the last read, else 0
//
// The count starts at 0 when the machine powers on (a host is attached) and follows the
// host's clock (host::now_ms): the real time on a terminal, the virtual clock on the
// scripted host, so a test's pause is seen as time passing.
#pragma once

#include <cstdint>

#include "platform/host.h"
#include "platform/regs.h"

namespace pc {

// Ticks in a day: the count goes back to 0 at midnight.
constexpr uint32_t kTicksPerDay = 0x1800B0;

// Serves the clock function in AH (the table above), registers in and out in r.
void clock_service(regblock& r);

// Power-on state: the count starts again from 0 now, on host h's clock.
void clock_reset(host& h);

}  // namespace pc
