// Key codes from the console. An ordinary key is its byte, 1 to 255; an extended key (the
// console gives a zero byte, then the scan code) is 300 + its scan code: F1 359, Up 372,
// Left 375, Right 377, Down 380, Home 371, End 379, Del 383, Ctrl+F5 398, Alt+F3 406.
#pragma once

#include <cstdint>

using uchar = unsigned char;

// Alt+letter key codes, A to Z: 300 + the scan code of the letter's key.
extern const int16_t altkeys[26];

class key {
  public:
    key();

    int keypressed();  // non-zero when a keystroke waits; never waits
    int readkey();     // waits for one key; stores and returns its code
    int getkeycode();  // the code of the last key this object read
    int istypeable(int c);
    uchar upcase(uchar c);
    int altkey(uchar c);  // the Alt+letter code for a letter, else 0

  protected:
    int16_t extended;  // 1 when the last key read was an extended key
    int16_t keycode;
};
