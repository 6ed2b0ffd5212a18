/*
 * Turns the console's one- or two-byte keystrokes into single integer codes and builds the table
 * that maps letters to Alt codes. Adding 300 keeps extended keys clear of ordinary bytes, which
 * end at 255. The assertions tie the named codes to the console's scan codes, so a mismatch stops
 * the build.
 */
#include "korva/key.h"

#include "platform/console.h"
#include "platform/key_names.h"

namespace {

// The Alt+letter code: 300 + the scan code of the letter's key, from the console's table.
constexpr int16_t alt(char letter) {
    // The letter must be a capital: 'C' picks entry 2, while a small letter would index past the
    // 26 capitals.
    return int16_t(korva::keys::extended + pc::scan::letters[letter - 'A']);
}

// The extended keys named in key.h are the console's scan codes, plus 300.
static_assert(korva::keys::shift_tab == korva::keys::extended + pc::scan::shift_tab);
static_assert(korva::keys::f1 == korva::keys::extended + pc::scan::f1);
static_assert(korva::keys::home == korva::keys::extended + pc::scan::home);
static_assert(korva::keys::up == korva::keys::extended + pc::scan::up);
static_assert(korva::keys::pgup == korva::keys::extended + pc::scan::pgup);
static_assert(korva::keys::left == korva::keys::extended + pc::scan::left);
static_assert(korva::keys::right == korva::keys::extended + pc::scan::right);
static_assert(korva::keys::end == korva::keys::extended + pc::scan::end);
static_assert(korva::keys::down == korva::keys::extended + pc::scan::down);
static_assert(korva::keys::pgdn == korva::keys::extended + pc::scan::pgdn);
static_assert(korva::keys::ins == korva::keys::extended + pc::scan::ins);
static_assert(korva::keys::del == korva::keys::extended + pc::scan::del);
// F1 to F10 are numbered in sequence: 359 + 4 = 363 for F5 and 359 + 9 = 368 for F10.
static_assert(korva::keys::f5 == korva::keys::f1 + 4 && korva::keys::f10 == korva::keys::f1 + 9);
static_assert(korva::keys::ctrl_f5 == korva::keys::extended + pc::scan::ctrl_f1 + 4);
static_assert(korva::keys::alt_f3 == korva::keys::extended + pc::scan::alt_f1 + 2);

}  // namespace

const int16_t altkeys[26] = {
    alt('A'), alt('B'), alt('C'), alt('D'), alt('E'), alt('F'), alt('G'), alt('H'), alt('I'),
    alt('J'), alt('K'), alt('L'), alt('M'), alt('N'), alt('O'), alt('P'), alt('Q'), alt('R'),
    alt('S'), alt('T'), alt('U'), alt('V'), alt('W'), alt('X'), alt('Y'), alt('Z'),
};

key::key() : extended(0), keycode(0) {}

int key::keypressed() {
    return pc::key_waiting();
}

int key::readkey() {
    // This spins without yielding until a key waits; test keypressed first where blocking is
    // unwanted.
    while (!keypressed()) {
    }
    uint8_t b = pc::read_key_byte();
    if (b != 0) {
        extended = 0;
        keycode = b;
    } else {
        // The zero byte only announces an extended key, so a second byte must be read now or it
        // would pass for the next keystroke. Scan code 72 becomes 372, the up arrow.
        keycode = int16_t(pc::read_key_byte() + korva::keys::extended);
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
    // Either case works: 'c' becomes 'C' and yields entry 2. Digits and punctuation pass this test
    // but fail the letter range below.
    if (!istypeable(c)) return 0;
    uchar u = upcase(c);
    if (u < 'A' || u > 'Z') return 0;
    return altkeys[u - 'A'];
}
