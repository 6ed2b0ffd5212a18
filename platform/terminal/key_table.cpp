#include "platform/terminal/key_table.h"

#include <cstdlib>
#include <cstring>

#include "platform/terminal/ncurses.h"

namespace pc::term {
namespace {

// The highest key code ncurses gives the extended key names of a description (kUP5, ...).
constexpr int kLastCode = KEY_MAX + 2048;

// CSI digits ; digits R (or fewer numbers): the form of a cursor position report.
bool report_form(const std::string& s) {
    if (s.size() < 3 || s.compare(0, 2, "\033[") != 0 || s.back() != 'R') return false;
    for (std::size_t i = 2; i + 1 < s.size(); ++i)
        if (!((s[i] >= '0' && s[i] <= '9') || s[i] == ';')) return false;
    return true;
}

std::string decoded(key_decoder d, const std::vector<int>& values) {
    std::vector<input_event> out;
    for (int v : values) d.feed(v, out);
    if (d.idle(out)) d.expire(out);
    std::string text;
    for (const input_event& e : out)
        if (e.kind == input_event::key)
            text += std::to_string(e.nbytes == 2 ? 300 + e.bytes[1] : e.bytes[0]) + " ";
        else
            text += "mouse ";
    return text;
}

}  // namespace

key_table::key_table(const std::vector<entry>& named, const std::function<key_decoder()>& decoder) {
    for (const entry& e : named) {
        if (e.bytes.size() < 2 || e.code == KEY_MOUSE || report_form(e.bytes)) continue;
        std::vector<int> raw;
        for (char c : e.bytes) raw.push_back(static_cast<unsigned char>(c));
        std::string as_code = decoded(decoder(), {e.code});
        if (as_code.empty()) continue;                     // a key the PC does not have
        if (decoded(decoder(), raw) == as_code) continue;  // read the same from its bytes
        entries_.push_back(e);
    }
}

std::vector<key_table::entry> key_table::from_terminal() {
    std::vector<entry> out;
    for (int code = KEY_MIN; code <= kLastCode; ++code)
        for (int n = 0; n < 4; ++n) {
            char* s = keybound(code, n);
            if (s == nullptr) break;
            out.push_back({s, code});
            std::free(s);
        }
    return out;
}

key_table::found key_table::match(const unsigned char* p, std::size_t n, int& code,
                                  std::size_t& length) const {
    found result = found::none;
    std::size_t best = 0;
    for (const entry& e : entries_) {
        const std::size_t m = e.bytes.size();
        if (m <= n) {
            if (m > best && std::memcmp(p, e.bytes.data(), m) == 0) {
                best = m;
                code = e.code;
                length = m;
                result = found::whole;
            }
        } else if (std::memcmp(p, e.bytes.data(), n) == 0) {
            // All that came so far begins a longer entry: it may be cut across reads.
            if (result == found::none) result = found::partial;
        }
    }
    return result;
}

}  // namespace pc::term
