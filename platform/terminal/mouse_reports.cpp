#include "platform/terminal/mouse_reports.h"

namespace pc::term {
namespace {

// The terminal's button numbers (0 left, 1 middle, 2 right) as PC buttons (0 left, 1 right,
// 2 middle).
constexpr int kPcButton[3] = {0, 2, 1};
// The bits of a report's code: Shift, Alt, Ctrl; motion; the wheel; the extra buttons.
constexpr int kModifiers = 4 | 8 | 16, kMotion = 32, kWheel = 64, kExtra = 128;

}  // namespace

void mouse_reports::sgr(int code, int x, int y, bool release, std::vector<input_event>& out) {
    // SGR names the released button, so no press reports button 3 ("none"): a report of it
    // is motion with no button held, whatever the other bits (urxvt's motion is 31).
    if (!release && code >= 0 && (code & 3) == 3 && !(code & (64 | 128))) code |= 32;
    report(code, x - 1, y - 1, release, out);
}

void mouse_reports::x10(int code_byte, int x_byte, int y_byte, std::vector<input_event>& out) {
    report(code_byte - 32, x_byte - 33, y_byte - 33, false, out);
}

void mouse_reports::let_go(std::vector<input_event>& out) {
    for (int pc = 0; pc < 3; ++pc)
        if (held_ & (1u << pc)) out.push_back(input_event::released(pc, last_x_, last_y_));
    held_ = 0;
}

void mouse_reports::report(int code, int x, int y, bool release, std::vector<input_event>& out) {
    if (code < 0 || (code & kExtra)) return;
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    last_x_ = x;
    last_y_ = y;
    if (code & kWheel) {
        // A step up (away from the user) or down, whatever modifier was held; a wheel has
        // no release, and terminals that send one for it send the step with the press.
        const int b = code & ~kModifiers;
        if (!release && (b == kWheel || b == kWheel + 1))
            out.push_back(input_event::wheeled(b == kWheel ? -1 : 1, x, y));
        return;
    }
    int b = code & 3;
    if (code & 32) {
        // Motion that says no button is held: any held one was let go where nobody saw it.
        if (b == 3) let_go(out);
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
        // A press of a button held: its release was lost. It goes up, and down again here.
        out.push_back(input_event::released(pc, x, y));
        out.push_back(input_event::pressed(pc, x, y));
    } else {
        held_ |= bit;
        out.push_back(input_event::pressed(pc, x, y));
    }
}

}  // namespace pc::term
