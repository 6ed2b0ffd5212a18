#include "platform/console.h"

#include "platform/input.h"

namespace pc {
namespace {

// The PC BIOS keeps 15 keystrokes; keys beyond a full buffer are dropped, as it does.
constexpr int kSize = 32;
uint8_t buffer[kSize];
int head = 0, count = 0;

}  // namespace

void console_reset() {
    head = count = 0;
}

bool console_empty() {
    return count == 0;
}

void console_apply(const input_event& e) {
    if (e.kind != input_event::key || count + e.nbytes > kSize) return;
    for (int i = 0; i < e.nbytes; ++i) buffer[(head + count++) % kSize] = e.bytes[i];
}

int key_waiting() {
    settle(kQueryKeyboard, count == 0);
    return count != 0;
}

uint8_t read_key_byte() {
    while (count == 0) settle(kQueryKeyboard, true);
    uint8_t b = buffer[head];
    head = (head + 1) % kSize;
    --count;
    return b;
}

}  // namespace pc
