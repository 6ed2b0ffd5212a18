// Terminal keys to PC key bytes.
//
// The decoder takes what ncurses' getch returns, one value at a time, and gives the PC key
// events: ordinary characters as their code page 437 byte (UTF-8 decoded where the locale
// is UTF-8; characters CP437 lacks are dropped), Backspace 8 whatever the terminal sends,
// Enter 13, Tab 9, Ctrl+letters 1-26, a lone Esc 27, and the extended keys as 0 and the PC
// scan code. Alt arrives as an Esc prefix (Esc and a key that is already waiting) or as the
// 8th bit (a byte that starts no complete UTF-8 character, or any byte from 80h in other
// locales).
#pragma once

#include <functional>
#include <unordered_map>
#include <vector>

#include "platform/host.h"

namespace pc::term {

class key_decoder {
  public:
    explicit key_decoder(bool utf8) : utf8_(utf8) {}

    // Key code `code` (from the terminal description or define_key) means event `e`.
    void bind(int code, input_event e) { bound_[code] = e; }

    // Decodes `c`. `next` gives the next value if one is already waiting, else -1 (ncurses'
    // ERR), without waiting. Returns a value read ahead that is not part of this key (to be
    // decoded next), or -1.
    int decode(int c, const std::function<int()>& next, std::vector<input_event>& out) const;

  private:
    bool special(int c, std::vector<input_event>& out) const;
    int high_byte(int c, const std::function<int()>& next, std::vector<input_event>& out) const;

    bool utf8_;
    std::unordered_map<int, input_event> bound_;
};

// The event for Alt and printable ASCII `c`, if the PC has one (letters and digits).
bool alt_key(int c, input_event& out);

}  // namespace pc::term
