#include "korva/key.h"

#include "platform/console.h"

const int16_t altkeys[26] = {330, 348, 346, 332, 318, 333, 334, 335, 323, 336, 337, 338, 350,
                             349, 324, 325, 316, 319, 331, 320, 322, 347, 317, 345, 321, 344};

key::key() : extended(0), keycode(0) {}

int key::keypressed() {
    return pc::key_waiting();
}

int key::readkey() {
    while (!keypressed()) {
    }
    uint8_t b = pc::read_key_byte();
    if (b != 0) {
        extended = 0;
        keycode = b;
    } else {
        keycode = int16_t(pc::read_key_byte() + 300);
        extended = 1;
    }
    return keycode;
}

int key::getkeycode() {
    return keycode;
}

int key::istypeable(int c) {
    return c >= 32 && c <= 126 ? 1 : 0;
}

uchar key::upcase(uchar c) {
    return c >= 'a' && c <= 'z' ? uchar(c - 32) : c;
}

int key::altkey(uchar c) {
    if (!istypeable(c)) return 0;
    uchar u = upcase(c);
    if (u < 'A' || u > 'Z') return 0;
    return altkeys[u - 'A'];
}
