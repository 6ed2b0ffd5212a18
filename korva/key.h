// Key codes from the console. An ordinary key is its byte, 1 to 255; an extended key (the
// console gives a zero byte, then the scan code) is 300 + its scan code. The codes the
// library and the programs use have their names in `korva::keys`.
#pragma once

#include <cstdint>

#include "korva/uchar.h"

// The key codes by name.
namespace korva::keys {
//@{
// The code of the key of that name.
inline constexpr int backspace = 8;
inline constexpr int tab = 9;
inline constexpr int enter = 13;
inline constexpr int ctrl_o = 15;
inline constexpr int ctrl_y = 25;
inline constexpr int esc = 27;
inline constexpr int space = 32;

inline constexpr int extended = 300;  // added to the scan code of an extended key
inline constexpr int shift_tab = 315;
inline constexpr int f1 = 359;
inline constexpr int f5 = 363;
inline constexpr int f10 = 368;
inline constexpr int home = 371;
inline constexpr int up = 372;
inline constexpr int pgup = 373;
inline constexpr int left = 375;
inline constexpr int right = 377;
inline constexpr int end = 379;
inline constexpr int down = 380;
inline constexpr int pgdn = 381;
inline constexpr int ins = 382;
inline constexpr int del = 383;
inline constexpr int ctrl_f5 = 398;
inline constexpr int ctrl_left = 415;
inline constexpr int ctrl_right = 416;
inline constexpr int alt_f3 = 406;
//@}
}  // namespace korva::keys

// Alt+letter key codes, A to Z: 300 + the scan code of the letter's key.
extern const int16_t altkeys[26];

// The console keyboard: reading keys and their codes.
class key {
  public:
    // A reader of the console keyboard; the last key read is none yet.
    key();

    int keypressed();       // non-zero when a keystroke waits; never waits
    int readkey();          // waits for one key; stores and returns its code
    int getkeycode();       // the code of the last key this object read
    int istypeable(int c);  // 1 for a printable ASCII character (32 to 126), else 0
    uchar upcase(uchar c);  // c in upper case when it is a letter a to z
    int altkey(uchar c);    // the Alt+letter code for a letter, else 0

  protected:
    int16_t extended;  // 1 when the last key read was an extended key
    int16_t keycode;   // the code of the last key read
};
