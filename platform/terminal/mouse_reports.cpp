#include "platform/terminal/mouse_reports.h"

namespace pc::term {
namespace {

// The terminal's button numbers (0 left, 1 middle, 2 right) as PC buttons (0 left, 1 right,
// 2 middle).
constexpr int kPcButton[3] = {0, 2, 1};

}  // namespace

void mouse_reports::report(int code, int x, int y, bool release, std::vector<input_event>& out) {
    if (code & 64) return;  // wheel
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    int b = code & 3;
    if (code & 32) {
        out.push_back(input_event::moved(x, y));
        return;
    }
    if (b == 3) {
        // X10's release names no button: every held one goes up.
        for (int pc = 0; pc < 3; ++pc)
            if (held_ & (1u << pc)) {
                held_ &= ~(1u << pc);
                out.push_back(input_event::released(pc, x, y));
            }
        return;
    }
    int pc = kPcButton[b];
    unsigned bit = 1u << pc;
    if (release) {
        if (held_ & bit) {
            held_ &= ~bit;
            out.push_back(input_event::released(pc, x, y));
        }
    } else if (held_ & bit) {
        out.push_back(input_event::moved(x, y));
    } else {
        held_ |= bit;
        out.push_back(input_event::pressed(pc, x, y));
    }
}

bool mouse_reports::read_sgr(const std::function<int()>& next, std::vector<input_event>& out) {
    int field[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        int digits = 0;
        for (;;) {
            int c = next();
            if (c >= '0' && c <= '9' && digits < 6) {
                field[i] = field[i] * 10 + (c - '0');
                ++digits;
                continue;
            }
            if (digits == 0) return false;
            if (i < 2 && c == ';') break;
            if (i == 2 && (c == 'M' || c == 'm')) {
                report(field[0], field[1] - 1, field[2] - 1, c == 'm', out);
                return true;
            }
            return false;
        }
    }
    return false;
}

bool mouse_reports::read_x10(const std::function<int()>& next, std::vector<input_event>& out) {
    int b[3];
    for (int& v : b) {
        v = next();
        if (v < 32 || v > 255) return false;
        v -= 32;
    }
    report(b[0], b[1] - 1, b[2] - 1, false, out);
    return true;
}

}  // namespace pc::term
