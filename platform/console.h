// The console keyboard: a test for a waiting keystroke that never waits, and a read of one
// byte without echo. An extended key arrives as a zero byte followed by its PC scan code.
#pragma once

#include <cstdint>

#include "platform/host.h"

namespace pc {

// Non-zero when a byte is waiting. Never waits (but lets a waiting program's host run).
int key_waiting();
// Reads one byte without echo, waiting for one when none is there.
uint8_t read_key_byte();

// Stand-in internals: the keyboard buffer.
void console_reset();
// Whether the keyboard buffer holds no byte.
bool console_empty();
// Puts the bytes of key event e into the keyboard buffer.
void console_apply(const input_event& e);

}  // namespace pc
