// The mouse driver (software interrupt 33h), driven by the host's pointer.
//
// Functions served, registers in → out (positions in driver units, 8 per text cell):
//   AX=0   reset and status          → AX FFFFh and BX 3 buttons, or AX 0 without a mouse
//   AX=1   show pointer              (the show/hide counter rises to at most 0)
//   AX=2   hide pointer              (the counter falls; the pointer shows at 0)
//   AX=3   position and buttons      → BX buttons (bit 0 left, 1 right, 2 middle), CX x, DX y
//   AX=4   set position CX, DX
//   AX=5   press data, BX button     → AX buttons, BX presses since last asked, CX, DX where
//          BX=FFFFh: the wheel       → AX buttons, BX the wheel's steps since last asked
//                                      (signed; toward the user positive), CX, DX where the
//                                      pointer was at the last step; the count starts again
//   AX=6   release data, BX button   → as AX=5, for releases
//   AX=7   horizontal limits CX..DX, AX=8 vertical limits CX..DX
//   AX=0Ah text pointer BX type, CX screen mask, DX pointer mask
//   AX=0Fh mickey ratio CX, DX;   AX=10h exclusion area CX, DX to SI, DI (until the next show)
//   AX=11h wheel support             → AX 574Dh and CX 1 (bit 0: a wheel), BX 0
//
// The wheel, as later drivers added it: each step the host reports adds one to a counter
// (toward the user) or takes one off (away), which function 5 for the wheel reads and
// resets in one call; it holds between -32768 and 32767 steps. Drivers before that answered
// neither, so a program can tell from function 11h whether to ask.
//
// The host's pointer moves the driver's position: while no button is held the driver's
// position is the host's pointer; while a button is held, each host movement moves the
// driver's position by the same number of cells from wherever it is (so a program can pin
// the pointer with AX=4 during a drag, as with a real mouse); a new press puts the driver's
// position back under the host's pointer. Positions stay within the limits.
//
// Programs hide the pointer before every output and show it at every poll, so after drawing
// the counter is far below 0 and a waiting loop brings it back up one show per poll. Here a
// wait is a few polls long, so when the program waits while showing the pointer (a show came
// after the last hide), the counter comes up to 0 as the many shows of a real wait would.
#pragma once

#include "platform/host.h"
#include "platform/regs.h"

namespace pc {

// Serves the mouse driver function in AX (the table above), registers in and out in r.
void mouse_service(regblock& r);

// Power-on state; `present` says whether the host has a mouse.
void mouse_reset_hardware(bool present);
// Applies one host pointer event (move, down, up or wheel).
void mouse_apply(const input_event& e);
// The display's geometry changed (a mode set): the limits follow it, as drivers do.
void mouse_display_changed();
// The program waits: a pointer being shown comes up.
void mouse_program_waits();
// Whether any button is held now.
bool mouse_button_held();
// The pointer as the display shows it.
void mouse_pointer(bool& visible, int& x, int& y, uint16_t& screen_mask, uint16_t& cursor_mask);

}  // namespace pc
