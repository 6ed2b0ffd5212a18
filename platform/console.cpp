#include "platform/console.h"

#include "platform/input.h"

namespace pc {
namespace {

// The PC BIOS keeps 15 keystrokes; keys beyond a full buffer are dropped, as it does.
constexpr int kSize = 32;
uint8_t buffer[kSize];
char32_t stands_for[kSize];  // per byte: the character its key was typed for, or 0
int head = 0, count = 0;
// The last note not yet taken.
char32_t noted = 0;

}  // namespace

void console_reset() {
    head = count = 0;
    noted = 0;
}

bool console_empty() {
    return count == 0;
}

void console_apply(const input_event& e) {
    if (e.kind != input_event::key || count + e.nbytes > kSize) return;
    if (e.nbytes == 0 && e.typed != 0) noted = e.typed;  // refused: said at once
    for (int i = 0; i < e.nbytes; ++i) {
        const int at = (head + count++) % kSize;
        buffer[at] = e.bytes[i];
        stands_for[at] = e.typed;
    }
}

int key_waiting() {
    settle(kQueryKeyboard, count == 0);
    return count != 0;
}

uint8_t read_key_byte() {
    while (count == 0) settle(kQueryKeyboard, true);
    uint8_t b = buffer[head];
    if (stands_for[head] != 0) noted = stands_for[head];
    head = (head + 1) % kSize;
    --count;
    return b;
}

bool take_typed_note(typed_note* out) {
    if (noted == 0) return false;
    out->typed = noted;
    out->instead = cp437_nearest(noted);
    noted = 0;
    return true;
}

void bell() {
    current_host().beep();
}

}  // namespace pc
