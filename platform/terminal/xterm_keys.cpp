#include "platform/terminal/xterm_keys.h"

#include <string>

#include "platform/key_names.h"
#include "platform/terminal/ncurses.h"

namespace pc::term {
namespace {

// PC scan codes of the cursor and editing keys: plain (and with Shift), with Ctrl, with Alt.
struct edit_key {
    const char* csi;  // xterm's final: "A" for \e[A and \e[1;5A, "2~" for \e[2~ and \e[2;5~
    const char* ss3;  // the application-mode form \eO<x>, or nullptr
    uint8_t plain, ctrl, alt;
};
constexpr edit_key kEditKeys[] = {
    {"A", "A", scan::up, 0x8D, 0x98},        {"B", "B", scan::down, 0x91, 0xA0},
    {"D", "D", scan::left, 0x73, 0x9B},      {"C", "C", scan::right, 0x74, 0x9D},
    {"H", "H", scan::home, 0x77, 0x97},      {"F", "F", scan::end, 0x75, 0x9F},
    {"1~", nullptr, scan::home, 0x77, 0x97}, {"7~", nullptr, scan::home, 0x77, 0x97},
    {"4~", nullptr, scan::end, 0x75, 0x9F},  {"8~", nullptr, scan::end, 0x75, 0x9F},
    {"5~", nullptr, scan::pgup, 0x84, 0x99}, {"6~", nullptr, scan::pgdn, 0x76, 0xA1},
    {"2~", nullptr, scan::ins, 0x92, 0xA2},  {"3~", nullptr, scan::del, 0x93, 0xA3},
};

// xterm's function keys: F1-F4 as \eOP-\eOS (modified \e[1;mP), F5-F12 as \e[n~.
constexpr int kFunctionNumbers[12] = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24};

// Private key codes for sequences the terminal description does not name.
int next_code = 0x7000;

void bind_key(key_decoder& keys, const std::string& seq, input_event e) {
    int code = key_defined(seq.c_str());
    if (code < 0) return;  // part of a longer sequence already: leave it
    if (code == 0) {
        code = next_code++;
        if (define_key(seq.c_str(), code) != OK) return;
    }
    keys.bind(code, e);
}

// xterm's modifier parameter m: 1 + (1 Shift, 2 Alt, 4 Ctrl).
modifier modifier_of(int m) {
    int bits = m - 1;
    if (bits & 2) return modifier::alt;
    if (bits & 4) return modifier::ctrl;
    if (bits & 1) return modifier::shift;
    return modifier::none;
}

}  // namespace

void bind_xterm_keys(key_decoder& keys) {
    const std::string esc = "\033";
    for (int n = 1; n <= 12; ++n) {
        auto ev = [&](modifier m) { return input_event::extended(function_scan_code(n, m)); };
        std::string num = std::to_string(kFunctionNumbers[n - 1]);
        if (n <= 4) {
            std::string final(1, char('P' + n - 1));
            bind_key(keys, esc + "O" + final, ev(modifier::none));
            for (int m = 2; m <= 8; ++m)
                bind_key(keys, esc + "[1;" + std::to_string(m) + final, ev(modifier_of(m)));
        }
        bind_key(keys, esc + "[" + num + "~", ev(modifier::none));
        for (int m = 2; m <= 8; ++m)
            bind_key(keys, esc + "[" + num + ";" + std::to_string(m) + "~", ev(modifier_of(m)));
    }
    for (const edit_key& k : kEditKeys) {
        std::string csi = k.csi;
        bool tilde = csi.size() == 2;
        bind_key(keys, esc + "[" + csi, input_event::extended(k.plain));
        if (k.ss3 != nullptr) bind_key(keys, esc + "O" + k.ss3, input_event::extended(k.plain));
        for (int m = 2; m <= 8; ++m) {
            modifier mod = modifier_of(m);
            uint8_t s = mod == modifier::alt ? k.alt : mod == modifier::ctrl ? k.ctrl : k.plain;
            std::string seq = tilde ? esc + "[" + csi.substr(0, 1) + ";" + std::to_string(m) + "~"
                                    : esc + "[1;" + std::to_string(m) + csi;
            bind_key(keys, seq, input_event::extended(s));
        }
    }
    bind_key(keys, esc + "[Z", input_event::extended(scan::shift_tab));
}

}  // namespace pc::term
