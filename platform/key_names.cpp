/*
 * Turns key names and numeric key codes into input events, each either a plain byte or an extended
 * scan code. key_by_name takes off at most one modifier prefix, then tries the rest as a
 * character, a function key, an editing key and last a named plain byte; the first match wins. The
 * scan code functions it calls work from runs of consecutive codes or from tables. Nothing here
 * keeps state that changes between calls.
 */
#include "platform/key_names.h"

#include <cctype>

namespace pc {

uint8_t letter_scan_code(char c) {
    int u = std::toupper(static_cast<unsigned char>(c));
    return u >= 'A' && u <= 'Z' ? scan::letters[u - 'A'] : 0;
}

// F1 to F10 and F11 to F12 are two separate runs of codes, so each has its own base: F5 is 3Bh + 4
// = 3Fh, and Alt+F12 is 8Bh + 1 = 8Ch.
uint8_t function_scan_code(int n, modifier m) {
    if (n < 1 || n > 12) return 0;
    if (n <= 10) {
        switch (m) {
            case modifier::none:
                return uint8_t(scan::f1 + n - 1);
            case modifier::shift:
                return uint8_t(scan::shift_f1 + n - 1);
            case modifier::ctrl:
                return uint8_t(scan::ctrl_f1 + n - 1);
            case modifier::alt:
                return uint8_t(scan::alt_f1 + n - 1);
        }
    }
    switch (m) {
        case modifier::none:
            return uint8_t(scan::f11 + n - 11);
        case modifier::shift:
            return uint8_t(scan::shift_f11 + n - 11);
        case modifier::ctrl:
            return uint8_t(scan::ctrl_f11 + n - 11);
        case modifier::alt:
            return uint8_t(scan::alt_f11 + n - 11);
    }
    return 0;
}

uint8_t edit_scan_code(edit_key k, modifier m) {
    struct codes {
        uint8_t plain, ctrl, alt;
    };
    // The rows stand in the order of the edit_key enumerators, because the key's value is the
    // index; a new key needs its row at the same place.
    static constexpr codes kCodes[] = {
        {scan::up, 0x8D, 0x98},    {scan::down, 0x91, 0xA0}, {scan::left, 0x73, 0x9B},
        {scan::right, 0x74, 0x9D}, {scan::home, 0x77, 0x97}, {scan::end, 0x75, 0x9F},
        {scan::pgup, 0x84, 0x99},  {scan::pgdn, 0x76, 0xA1}, {scan::ins, 0x92, 0xA2},
        {scan::del, 0x93, 0xA3},
    };
    const codes& c = kCodes[int(k)];
    return m == modifier::ctrl ? c.ctrl : m == modifier::alt ? c.alt : c.plain;
}

input_event key_by_code(int code) {
    // Code 380 gives extended 80 (50h, Down), and 406 gives 106 (6Ah, Alt+F3).
    if (code >= 300) return input_event::extended(uint8_t(code - 300));
    return input_event::byte(uint8_t(code));
}

// `out` is written only when the result is true.
bool key_by_name(const std::string& full, input_event& out) {
    modifier m = modifier::none;
    std::string name = full;
    for (auto [prefix, mod] : {std::pair{"Shift+", modifier::shift},
                               {"Ctrl+", modifier::ctrl},
                               {"Alt+", modifier::alt}}) {
        std::string p = prefix;
        // The name must be longer than the prefix, so a bare "Ctrl+" stays whole and matches
        // nothing. One prefix is taken at most: "Ctrl+Alt+F1" leaves "Alt+F1", which is refused
        // further down.
        if (name.size() > p.size() && name.compare(0, p.size(), p) == 0) {
            m = mod;
            name = name.substr(p.size());
            break;
        }
    }
    if (name.size() == 1) {
        char c = name[0];
        if (m == modifier::none || m == modifier::shift) {
            out = input_event::byte(uint8_t(m == modifier::shift ? std::toupper(c) : c));
            return true;
        }
        if (m == modifier::ctrl && std::isalpha(static_cast<unsigned char>(c))) {
            // Ctrl with a letter gives its place in the alphabet: "Ctrl+c" is 'C' - 'A' + 1 = 3.
            out = input_event::byte(uint8_t(std::toupper(c) - 'A' + 1));
            return true;
        }
        if (m == modifier::alt && std::isalpha(static_cast<unsigned char>(c))) {
            out = input_event::extended(letter_scan_code(c));
            return true;
        }
        if (m == modifier::alt && c >= '0' && c <= '9') {
            // The zero key comes after the nine, as on the keyboard: Alt+3 is 78h + 2 = 7Ah, Alt+0
            // is 78h + 9 = 81h.
            out =
                input_event::extended(uint8_t(c == '0' ? scan::alt_1 + 9 : scan::alt_1 + c - '1'));
            return true;
        }
        return false;
    }
    if (name.size() >= 2 && name[0] == 'F' && std::isdigit(static_cast<unsigned char>(name[1]))) {
        uint8_t s = function_scan_code(std::stoi(name.substr(1)), m);
        if (s == 0) return false;
        out = input_event::extended(s);
        return true;
    }
    if (name == "Tab" && m == modifier::shift) {
        out = input_event::extended(scan::shift_tab);
        return true;
    }
    static const std::pair<const char*, edit_key> kEdit[] = {
        {"Up", edit_key::up},       {"Down", edit_key::down}, {"Left", edit_key::left},
        {"Right", edit_key::right}, {"Home", edit_key::home}, {"End", edit_key::end},
        {"PgUp", edit_key::pgup},   {"PgDn", edit_key::pgdn}, {"Ins", edit_key::ins},
        {"Del", edit_key::del}};
    // Shift is left out here, so "Shift+Up" falls through to the modifier test below and is
    // refused, although edit_scan_code would give it the plain code.
    for (auto [n, k] : kEdit)
        if (name == n && m != modifier::shift) {
            out = input_event::extended(edit_scan_code(k, m));
            return true;
        }
    if (m == modifier::alt && (name == "Backspace" || name == "Enter")) {
        out = input_event::extended(name == "Enter" ? scan::alt_enter : scan::alt_backspace);
        return true;
    }
    if (m != modifier::none) return false;
    static const std::pair<const char*, uint8_t> kBytes[] = {
        {"Enter", 13}, {"Esc", 27}, {"Tab", 9}, {"Backspace", 8}, {"Space", 32}};
    for (auto [n, b] : kBytes)
        if (name == n) {
            out = input_event::byte(b);
            return true;
        }
    return false;
}

}  // namespace pc
