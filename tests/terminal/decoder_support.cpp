/*
 * Turns strings and getch values into decoder input, and the resulting events into one line that a
 * test can compare. decode feeds the values, reports the end of the read through idle, lets what
 * is still open expire unless told to keep it, and hands the collected events to text_of. The
 * decoder belongs to the caller, so its state carries over from one decode call to the next.
 */
#include "tests/terminal/decoder_support.h"

#include <cstdio>

namespace decoder_test {

std::vector<int> bytes(const std::string& s) {
    std::vector<int> v;
    // Where char is signed, E9h would otherwise arrive as -23 instead of 233.
    for (char c : s) v.push_back(static_cast<unsigned char>(c));
    return v;
}

std::string text_of(const std::vector<pc::input_event>& events) {
    std::string out;
    for (const pc::input_event& e : events) {
        if (!out.empty()) out += ' ';
        std::string at = "@" + std::to_string(e.x) + "," + std::to_string(e.y);
        switch (e.kind) {
            case pc::input_event::key:
                if (e.nbytes == 0) {
                    out += "refused";
                } else {
                    // With two bytes the second is the scan code: 72 there prints as 372.
                    out += std::to_string(e.nbytes == 2 ? 300 + e.bytes[1] : e.bytes[0]);
                }
                // The character a key stands for, when it is typed as another.
                if (e.typed != 0) {
                    char u[16];
                    std::snprintf(u, sizeof u, "=U+%04X", unsigned(e.typed));
                    out += u;
                }
                break;
            case pc::input_event::down:
                out += "down" + std::to_string(e.button) + at;
                break;
            case pc::input_event::up:
                out += "up" + std::to_string(e.button) + at;
                break;
            case pc::input_event::move:
                out += "move" + at;
                break;
            case pc::input_event::wheel:
                // to_string writes a minus itself, so only the plus is added.
                out += (e.steps < 0 ? "wheel" : "wheel+") + std::to_string(e.steps) + at;
                break;
        }
    }
    return out;
}

std::string decode(pc::term::key_decoder& d, const std::vector<int>& values, bool keep_open) {
    std::vector<pc::input_event> out;
    for (int v : values) d.feed(v, out);
    // idle stands first so that it runs even with keep_open; only expire is skipped.
    if (d.idle(out) && !keep_open) d.expire(out);
    return text_of(out);
}

pc::term::key_decoder utf8_decoder() {
    return pc::term::key_decoder(true, true);
}

}  // namespace decoder_test
