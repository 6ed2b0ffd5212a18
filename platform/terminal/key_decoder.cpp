#include "platform/terminal/key_decoder.h"

#include <cstdlib>

#include "platform/cp437.h"
#include "platform/key_names.h"
#include "platform/terminal/ncurses.h"

namespace pc::term {

bool alt_key(int c, input_event& out) {
    if (c >= '1' && c <= '9') {
        out = input_event::extended(uint8_t(scan::alt_1 + c - '1'));
        return true;
    }
    if (c == '0') {
        out = input_event::extended(uint8_t(scan::alt_1 + 9));
        return true;
    }
    if (c > 0 && c < 128) {
        uint8_t s = letter_scan_code(char(c));
        if (s != 0) {
            out = input_event::extended(s);
            return true;
        }
    }
    return false;
}

int key_decoder::decode(int c, const std::function<int()>& next,
                        std::vector<input_event>& out) const {
    input_event e;
    if (c == 27) {
        // ncurses has waited the escape delay already when nothing followed the Esc; a key
        // that is waiting right behind it was sent with it: Alt and that key.
        int n = next();
        if (n != ERR && alt_key(n, e)) {
            out.push_back(e);
            return ERR;
        }
        if (n >= KEY_F(1) && n <= KEY_F(12)) {
            out.push_back(input_event::extended(function_scan_code(n - KEY_F0, modifier::alt)));
            return ERR;
        }
        out.push_back(input_event::byte(27));
        return n;
    }
    if (c >= KEY_MIN) {
        special(c, out);
        return ERR;
    }
    if (c >= 0x80) return high_byte(c, next, out);
    switch (c) {
        case 0:
            out.push_back(input_event::extended(0x03));
            break;  // Ctrl+@ as on the PC
        case 127:
            out.push_back(input_event::byte(8));
            break;  // Backspace sending DEL
        default:
            out.push_back(input_event::byte(uint8_t(c)));
            break;
    }
    return ERR;
}

int key_decoder::high_byte(int c, const std::function<int()>& next,
                           std::vector<input_event>& out) const {
    input_event e;
    int more = c >= 0xC2 && c <= 0xDF   ? 1
               : c >= 0xE0 && c <= 0xEF ? 2
               : c >= 0xF0 && c <= 0xF4 ? 3
                                        : -1;
    int leftover = ERR;
    if (utf8_ && more > 0) {
        char32_t u = char32_t(c & (0x3F >> more));
        int i = 0;
        for (; i < more; ++i) {
            int n = next();
            if (n < 0x80 || n > 0xBF) {
                leftover = n;
                break;
            }
            u = (u << 6) | char32_t(n & 0x3F);
        }
        if (i == more) {
            int b = cp437_from_unicode(u);
            if (b > 0) out.push_back(input_event::byte(uint8_t(b)));
            return ERR;
        }
    }
    // Not a whole character: a byte with its 8th bit set by Alt.
    if (alt_key(c & 0x7F, e)) out.push_back(e);
    return leftover;
}

bool key_decoder::special(int c, std::vector<input_event>& out) const {
    if (auto it = bound_.find(c); it != bound_.end()) {
        out.push_back(it->second);
        return true;
    }
    if (c >= KEY_F(1) && c <= KEY_F(63)) {
        // Terminal descriptions number the modified function keys in blocks of 12: Shift,
        // Ctrl, Ctrl+Shift, Alt, Alt+Shift.
        int n = c - KEY_F0 - 1;
        static constexpr modifier kBlock[6] = {modifier::none, modifier::shift, modifier::ctrl,
                                               modifier::ctrl, modifier::alt,   modifier::alt};
        out.push_back(input_event::extended(function_scan_code(n % 12 + 1, kBlock[n / 12])));
        return true;
    }
    uint8_t s = 0;
    switch (c) {
        case KEY_BACKSPACE:
            out.push_back(input_event::byte(8));
            return true;
        case KEY_ENTER:
            out.push_back(input_event::byte(13));
            return true;
        case KEY_BTAB:
            s = scan::shift_tab;
            break;
        case KEY_UP:
        case KEY_SR:
            s = scan::up;
            break;
        case KEY_DOWN:
        case KEY_SF:
            s = scan::down;
            break;
        case KEY_LEFT:
        case KEY_SLEFT:
            s = scan::left;
            break;
        case KEY_RIGHT:
        case KEY_SRIGHT:
            s = scan::right;
            break;
        case KEY_HOME:
        case KEY_A1:
        case KEY_FIND:
        case KEY_SHOME:
            s = scan::home;
            break;
        case KEY_END:
        case KEY_C1:
        case KEY_SELECT:
        case KEY_SEND:
            s = scan::end;
            break;
        case KEY_PPAGE:
        case KEY_A3:
        case KEY_SPREVIOUS:
            s = scan::pgup;
            break;
        case KEY_NPAGE:
        case KEY_C3:
        case KEY_SNEXT:
            s = scan::pgdn;
            break;
        case KEY_IC:
        case KEY_SIC:
            s = scan::ins;
            break;
        case KEY_DC:
        case KEY_SDC:
            s = scan::del;
            break;
        default: {
            // A key the description names by a single byte (linux: ^Z is "suspend") is that
            // byte; other keys the PC has not.
            char* seq = keybound(c, 0);
            bool one_byte = seq != nullptr && seq[0] != 0 && seq[1] == 0;
            if (one_byte) out.push_back(input_event::byte(uint8_t(seq[0])));
            std::free(seq);
            return one_byte;
        }
    }
    out.push_back(input_event::extended(s));
    return true;
}

}  // namespace pc::term
