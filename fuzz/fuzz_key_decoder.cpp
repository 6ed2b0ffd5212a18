// Arbitrary input into the key decoder, as the terminal host feeds it: bytes, the key codes
// of a terminal description, reads that end anywhere, sequences that expire. Every event
// must be one the PC can have (or a character refused, named), and the mouse's buttons must go
// down and up in turn.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/ncurses.h"

namespace {

// Key codes ncurses may give: standard keys, function keys, the mouse prefix, and codes a
// description names under extended names (looked up as sequences).
constexpr int kCodes[] = {KEY_UP,    KEY_DOWN,    KEY_LEFT,    KEY_RIGHT,   KEY_HOME,
                          KEY_END,   KEY_PPAGE,   KEY_NPAGE,   KEY_IC,      KEY_DC,
                          KEY_F(1),  KEY_F(12),   KEY_F(13),   KEY_F(63),   KEY_BACKSPACE,
                          KEY_ENTER, KEY_BTAB,    KEY_MOUSE,   KEY_SR,      KEY_SF,
                          KEY_A1,    KEY_MAX + 1, KEY_MAX + 2, KEY_MAX + 3, KEY_F(64)};

std::string lookup(int code) {
    switch (code - KEY_MAX) {
        case 1:
            return "\x1b[1;5A";
        case 2:
            return "\x1a";
        case 3:
            return "\x1b[<0;5";  // a description that names half a report
        default:
            return "";
    }
}

void check(const std::vector<pc::input_event>& events, unsigned& held) {
    for (const pc::input_event& e : events) {
        switch (e.kind) {
            case pc::input_event::key:
                // A key without bytes is a character refused, which it names.
                if (e.nbytes == 0   ? e.typed == 0
                    : e.nbytes == 1 ? e.bytes[0] == 0
                                    : e.nbytes != 2 || e.bytes[0] != 0 || e.bytes[1] == 0)
                    std::abort();
                break;
            case pc::input_event::down:
            case pc::input_event::up: {
                if (e.button > 2 || e.x < 0 || e.y < 0) std::abort();
                unsigned bit = 1u << e.button;
                bool down = e.kind == pc::input_event::down;
                if (((held & bit) != 0) == down) std::abort();  // pressed twice, or never
                held ^= bit;
                break;
            }
            case pc::input_event::move:
                if (e.x < 0 || e.y < 0) std::abort();
                break;
            case pc::input_event::wheel:  // one report, one step
                if (e.x < 0 || e.y < 0 || (e.steps != 1 && e.steps != -1)) std::abort();
                break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks the locale and the form of the description's mouse prefix; an
    // 8-bit locale's letters are those of Latin-1 that CP437 has.
    pc::term::eight_bit_letters latin1{};
    for (int c = 0xA0; c < 0x100; ++c)
        if (int b = pc::cp437_from_unicode(char32_t(c)); b > 0) latin1[c - 0x80] = uint8_t(b);
    pc::term::key_decoder d(data[0] & 1, data[0] & 2, lookup, latin1);
    unsigned held = 0;
    std::vector<pc::input_event> out;
    for (size_t i = 1; i < size; ++i) {
        uint8_t b = data[i];
        // F0h-F5h followed by a byte are steps of the host instead of input bytes.
        if (b >= 0xF0 && b <= 0xF5 && i + 1 < size) {
            uint8_t arg = data[++i];
            if (b == 0xF0) d.feed(kCodes[arg % (sizeof kCodes / sizeof kCodes[0])], out);
            if (b == 0xF1 && d.idle(out)) d.expire(out);  // a read ended, nothing followed
            if (b == 0xF2) d.idle(out);                   // a read ended, more follows
            if (b == 0xF3) d.feed(arg | 0xF0, out);       // the byte itself
            if (b == 0xF4) d.expect_replies(arg & 1);     // the host asks, or stops waiting
            if (b == 0xF5) d.let_go(out);                 // no mouse report came for long
        } else {
            d.feed(b, out);
        }
        check(out, held);
        if (d.mouse().held() != held) std::abort();
        out.clear();
    }
    if (d.idle(out)) d.expire(out);
    check(out, held);
    return 0;
}
