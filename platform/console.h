// The console keyboard: a test for a waiting keystroke that never waits, and a read of one
// byte without echo. An extended key arrives as a zero byte followed by its PC scan code.
#pragma once

#include <cstdint>

#include "platform/cp437.h"
#include "platform/host.h"

namespace pc {

// Non-zero when a byte is waiting. Never waits (but lets a waiting program's host run).
int key_waiting();
// Reads one byte without echo, waiting for one when none is there.
uint8_t read_key_byte();

// A character typed that the keyboard could not type as itself (typed_keys.h), as the key that
// stood for it was read.
struct typed_note {
    char32_t typed = 0;      // the character typed
    nearest_letter instead;  // what it was typed as; empty for a character refused
};
// The note of the last key read, when it stood for such a character, or of a character refused
// since: a program that says what was typed instead (a form's status row) asks after each key.
// Each note is given once; false when there is none.
bool take_typed_note(typed_note* out);

// Sounds the PC's bell, as the BIOS does for a BEL written to the screen.
void bell();

// Stand-in internals: the keyboard buffer.
void console_reset();
// Whether the keyboard buffer holds no byte.
bool console_empty();
// Puts the bytes of key event e into the keyboard buffer.
void console_apply(const input_event& e);

}  // namespace pc
