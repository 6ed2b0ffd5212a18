// Mouse reports built from arbitrary input: SGR and X10, raw or after the description's
// prefix, with numbers of any length, wrong finals and fields, truncated or split across
// reads. No report may ever give a key, cells are never negative, a report with a number
// of more than six digits gives nothing, buttons go down and up in turn, and a wheel report
// is one step.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/terminal/key_decoder.h"
#include "platform/terminal/ncurses.h"

namespace {

struct reader {
    const uint8_t* data;
    size_t size, at = 0;
    bool more() const { return at < size; }
    uint8_t next() { return at < size ? data[at++] : 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    reader r{data, size};
    bool kmous_sgr = (r.next() & 1) != 0;
    pc::term::key_decoder d(true, kmous_sgr);
    unsigned held = 0;
    std::vector<pc::input_event> out;
    auto feed = [&](int c) {
        d.feed(c, out);
        // Split across reads at random places (never right after an Esc, which ncurses
        // gives only once it has waited for what follows).
        if (c != 0x1b && r.more() && (r.data[r.at - 1] & 0x30) == 0x30) d.idle(out);
    };
    while (r.more()) {
        uint8_t shape = r.next();
        bool x10 = (shape & 1) != 0;
        bool prefixed = (shape & 2) != 0 && x10 != kmous_sgr;
        if (prefixed) {
            d.feed(KEY_MOUSE, out);
        } else {
            for (char c : std::string(x10 ? "\x1b[M" : "\x1b[<")) feed(uint8_t(c));
        }
        bool too_long = false;
        if (x10) {
            int n = 3 - (shape >> 6);  // sometimes truncated
            for (int i = 0; i < n; ++i) feed(32 + r.next() % 224);
        } else {
            int fields = 1 + (shape >> 2) % 4;  // three are right
            for (int f = 0; f < fields; ++f) {
                int digits = r.next() % 12;
                if (digits > 6) too_long = true;
                for (int i = 0; i < digits; ++i) feed('0' + r.next() % 10);
                if (f + 1 < fields) feed(';');
            }
            if ((shape & 0x80) == 0) feed((shape & 0x40) ? 'm' : 'M');
        }
        if (d.idle(out)) d.expire(out);
        for (const pc::input_event& e : out) {
            if (e.kind == pc::input_event::key) std::abort();
            if (too_long) std::abort();
            if (e.x < 0 || e.y < 0 || e.button > 2) std::abort();
            if (e.kind == pc::input_event::wheel && e.steps != 1 && e.steps != -1) std::abort();
            if (e.kind == pc::input_event::down || e.kind == pc::input_event::up) {
                unsigned bit = 1u << e.button;
                if (((held & bit) != 0) == (e.kind == pc::input_event::down)) std::abort();
                held ^= bit;
            }
        }
        if (d.mouse().held() != held) std::abort();
        out.clear();
    }
    return 0;
}
