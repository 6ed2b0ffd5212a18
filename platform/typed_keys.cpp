#include "platform/typed_keys.h"

#include "platform/cp437.h"

namespace pc {

void typed_events(char32_t c, std::vector<input_event>& out) {
    // A control code, or what is no character at all (a malformed sequence's value), is
    // nothing typed.
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        return;
    const int b = cp437_from_unicode(c);
    if (b >= 32 && b != 127) {
        out.push_back(input_event::byte(uint8_t(b)));
        return;
    }
    const nearest_letter n = cp437_nearest(c);
    for (char ch : n.instead) {
        input_event e = input_event::byte(static_cast<uint8_t>(ch));
        e.typed = c;
        out.push_back(e);
    }
    if (n.instead.empty()) {
        input_event refused{input_event::key};
        refused.typed = c;
        out.push_back(refused);
    }
}

}  // namespace pc
