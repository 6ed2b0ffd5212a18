// The timer's ticks from the BIOS clock (software interrupt 1Ah): 18.2 a second, counted
// from midnight, as a PC program times a double click or a pause in typing.
#pragma once

#include <cstdint>

namespace korva {

// Ticks in a second, near enough for timing what a user does (the timer gives 18.2).
inline constexpr int32_t tickspersecond = 18;
// Ticks in a day: the count goes back to 0 at midnight.
inline constexpr int32_t ticksperday = 0x1800B0;

// The ticks since midnight, 0 to ticksperday - 1.
int32_t getticks();
// The ticks from `from` to `to` (two getticks readings, the later second), across midnight too.
int32_t ticksbetween(int32_t from, int32_t to);

}  // namespace korva
