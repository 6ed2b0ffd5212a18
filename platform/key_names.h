// PC keys by name: the bytes the console delivers for them ("Enter" 0Dh; "F5" 00h 3Fh;
// "Alt+F3" 00h 6Ah; "Ctrl+A" 01h; "a" 61h). Shared by the hosts and the tests.
#pragma once

#include <cstdint>
#include <string>

#include "platform/host.h"

namespace pc {

// PC scan codes of the extended keys the hosts deliver.
namespace scan {
//@{
// F1, F11 and the two with Shift, Ctrl and Alt; F2 to F10 follow F1 in each row, F12 follows F11.
constexpr uint8_t f1 = 0x3B, f11 = 0x85, shift_f1 = 0x54, shift_f11 = 0x87, ctrl_f1 = 0x5E,
                  ctrl_f11 = 0x89, alt_f1 = 0x68, alt_f11 = 0x8B;
//@}
//@{
// The cursor and editing keys, and Shift+Tab.
constexpr uint8_t home = 0x47, up = 0x48, pgup = 0x49, left = 0x4B, right = 0x4D, end = 0x4F,
                  down = 0x50, pgdn = 0x51, ins = 0x52, del = 0x53, shift_tab = 0x0F;
//@}
constexpr uint8_t alt_1 = 0x78;  // Alt+1 to Alt+9, then Alt+0 at 81h
// The letter keys, A to Z, on the PC keyboard.
inline constexpr uint8_t letters[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};
//@{
// Alt with minus, equals, Backspace and Enter.
constexpr uint8_t alt_minus = 0x82, alt_equals = 0x83, alt_backspace = 0x0E, alt_enter = 0x1C;
//@}
}  // namespace scan

// The scan code of the key that carries letter `c` (either case), or 0.
uint8_t letter_scan_code(char c);
// The modifier held with a function or editing key: none, Shift, Ctrl or Alt.
enum class modifier { none, shift, ctrl, alt };
// The scan code of function key n (1-12) with modifier m; 0 for no such key.
uint8_t function_scan_code(int n, modifier m);
// The cursor and editing keys; their scan codes plain (Shift gives the same), with Ctrl and
// with Alt, as the enhanced keyboard's BIOS gives them.
enum class edit_key { up, down, left, right, home, end, pgup, pgdn, ins, del };
// The scan code of editing key k with modifier m.
uint8_t edit_scan_code(edit_key k, modifier m);

// The key event for `name`: a single character, a name (Enter, Esc, Tab, Backspace, Space,
// Home, End, PgUp, PgDn, Ins, Del, Up, Down, Left, Right, F1-F12), optionally after
// "Shift+", "Ctrl+" or "Alt+" (Ctrl and Alt with the editing keys, Alt with Backspace and
// Enter too). False when the name means no PC key.
bool key_by_name(const std::string& name, input_event& out);
// The key event for a library key code: 1-255 a byte, 300 and up 0 with code - 300.
input_event key_by_code(int code);

}  // namespace pc
