/*
 * Turns the host's pointer events into the answers a polling program gets, all through the one
 * state d. mouse_apply writes events into it, converting cells to driver units within the limits,
 * and mouse_service reads it for the program. The queries call settle first, which may apply a
 * queued event through mouse_apply before it returns, so answers are taken from d only afterwards.
 * The video state must be set before a reset, since limits and middle come from its rows and
 * columns.
 */
#include "platform/mouse_driver.h"

#include <algorithm>

#include "platform/input.h"
#include "platform/video_bios.h"

namespace pc {
namespace {

// Bounds the query kinds too: button 2 uses kinds 6 and 7, and a fourth button would use 8, which
// is kQueryWheel.
constexpr int kButtons = 3;

struct driver {
    bool present = false;
    int x = 0, y = 0;  // driver units
    int min_x = 0, max_x = 639, min_y = 0, max_y = 199;
    int counter = -1;      // show/hide counter: the pointer shows at 0
    bool showing = false;  // a show came after the last hide
    int buttons = 0;       // bit per button
    int presses[kButtons] = {}, releases[kButtons] = {};
    int press_x[kButtons] = {}, press_y[kButtons] = {};
    int wheel = 0, wheel_x = 0, wheel_y = 0;  // steps since last asked; the place of the last
    int release_x[kButtons] = {}, release_y[kButtons] = {};
    uint16_t screen_mask = 0x77FF, cursor_mask = 0x7700;
    bool excluding = false;
    int ex_x1 = 0, ex_y1 = 0, ex_x2 = 0, ex_y2 = 0;
    int mickey_h = 8, mickey_v = 16;
    // The host's pointer, in cells, once it has been seen.
    bool host_known = false;
    int host_x = 0, host_y = 0;
    // The last answers given, to tell a query that finds nothing new.
    int last_x = -1, last_y = -1, last_b = -1, last_status = 0;
};

driver d;

void clamp() {
    // std::clamp needs an upper bound not below the lower one, so a maximum under the minimum
    // counts as the minimum.
    d.x = std::clamp(d.x, d.min_x, std::max(d.min_x, d.max_x));
    d.y = std::clamp(d.y, d.min_y, std::max(d.min_y, d.max_y));
}

void default_limits() {
    d.min_x = 0;
    d.max_x = video().cols * 8 - 1;
    d.min_y = 0;
    d.max_y = video().rows * 8 - 1;
    clamp();
}

void move_host_pointer(int cx, int cy) {
    // If the program set x to 200 and the host goes from cell 10 to 12, a held button gives 216;
    // with none held, x becomes 96.
    if (d.buttons != 0 && d.host_known) {
        d.x += (cx - d.host_x) * 8;
        d.y += (cy - d.host_y) * 8;
    } else {
        d.x = cx * 8;
        d.y = cy * 8;
    }
    d.host_known = true;
    // Kept unclamped, so the next step is measured from the host's own cell even when the driver's
    // position stopped at a limit.
    d.host_x = cx;
    d.host_y = cy;
    clamp();
}

void reset_software() {
    d.counter = -1;
    // Held buttons and the host's last cell survive a program's reset; mouse_reset_hardware clears
    // them by replacing the whole state.
    default_limits();
    d.x = (video().cols / 2) * 8;
    d.y = (video().rows / 2) * 8;
    d.wheel = d.wheel_x = d.wheel_y = 0;
    for (int i = 0; i < kButtons; ++i) {
        d.presses[i] = d.releases[i] = 0;
        d.press_x[i] = d.press_y[i] = d.release_x[i] = d.release_y[i] = 0;
    }
    d.screen_mask = 0x77FF;
    d.cursor_mask = 0x7700;
    d.excluding = false;
    d.mickey_h = 8;
    d.mickey_v = 16;
}

void button_data(regblock& r, bool releases, const int* counts, const int* xs, const int* ys,
                 int* reset) {
    int b = r.x.bx;
    bool known = b >= 0 && b < kButtons;
    // Quiet means the buttons are as the last press or release answer gave them and this count is
    // 0. That is judged before settle, but counts, xs and ys point into d, so the lines below read
    // what an event applied meanwhile has changed. An unknown button has kind -1, for which settle
    // lets no event in.
    settle(!known     ? -1
           : releases ? query_releases(b)
                      : query_presses(b),
           d.buttons == d.last_status && (!known || counts[b] == 0));
    d.last_status = d.buttons;
    r.x.ax = uint16_t(d.buttons);
    if (!known) {
        r.x.bx = r.x.cx = r.x.dx = 0;
        return;
    }
    r.x.bx = uint16_t(counts[b]);
    r.x.cx = uint16_t(xs[b]);
    r.x.dx = uint16_t(ys[b]);
    reset[b] = 0;
}

// Function 5 for the wheel: its steps since the last time, and a fresh count.
void wheel_data(regblock& r) {
    settle(kQueryWheel, d.wheel == 0);
    r.x.ax = uint16_t(d.buttons);
    r.x.bx = uint16_t(int16_t(d.wheel));
    r.x.cx = uint16_t(d.wheel_x);
    r.x.dx = uint16_t(d.wheel_y);
    d.wheel = 0;
}

}  // namespace

void mouse_reset_hardware(bool present) {
    d = driver{};
    d.present = present;
    reset_software();
}

void mouse_display_changed() {
    default_limits();
}

bool mouse_button_held() {
    return d.buttons != 0;
}

void mouse_program_waits() {
    // Five hides after a reset leave the counter at -6 and one show makes it -5; the wait then
    // lifts it to 0.
    if (d.showing && d.counter < 0) d.counter = 0;
}

void mouse_apply(const input_event& e) {
    if (!d.present) return;
    switch (e.kind) {
        case input_event::move:
            move_host_pointer(e.x, e.y);
            break;
        case input_event::down:
            if (e.button >= kButtons) break;
            if (d.buttons == 0) d.host_known = false;  // a new press: back under the pointer
            // Moves before the button bit is set: the first press lands on the host's cell, while
            // a second button pressed during a drag still moves by the difference.
            move_host_pointer(e.x, e.y);
            d.buttons |= 1 << e.button;
            d.presses[e.button]++;
            d.press_x[e.button] = d.x;
            d.press_y[e.button] = d.y;
            break;
        case input_event::up:
            if (e.button >= kButtons) break;
            // Moves while the bit is still set, so the release is placed relative to the drag.
            move_host_pointer(e.x, e.y);
            d.buttons &= ~(1 << e.button);
            d.releases[e.button]++;
            d.release_x[e.button] = d.x;
            d.release_y[e.button] = d.y;
            break;
        case input_event::wheel:
            move_host_pointer(e.x, e.y);
            d.wheel = std::clamp(d.wheel + e.steps, -32768, 32767);
            d.wheel_x = d.x;
            d.wheel_y = d.y;
            break;
        case input_event::key:
            break;
    }
}

void mouse_pointer(bool& visible, int& x, int& y, uint16_t& screen_mask, uint16_t& cursor_mask) {
    x = d.x / 8;
    y = d.y / 8;
    bool excluded =
        d.excluding && d.x >= d.ex_x1 && d.x <= d.ex_x2 && d.y >= d.ex_y1 && d.y <= d.ex_y2;
    visible = d.present && d.counter == 0 && !excluded;
    screen_mask = d.screen_mask;
    cursor_mask = d.cursor_mask;
}

void mouse_service(regblock& r) {
    if (!d.present) return;  // no driver: the registers come back as they went (AX 0 on reset)
    switch (r.x.ax) {
        case 0x00:
            reset_software();
            r.x.ax = 0xFFFF;
            r.x.bx = kButtons;
            break;
        case 0x01:
            if (d.counter < 0) d.counter++;
            d.showing = true;
            d.excluding = false;
            break;
        case 0x02:
            if (d.counter > -32767) d.counter--;
            d.showing = false;
            break;
        case 0x03:
            // What is remembered below is the answer after settle, not the values compared here,
            // so an event let in now is not news again at the next query.
            settle(kQueryPosition, d.x == d.last_x && d.y == d.last_y && d.buttons == d.last_b);
            d.last_x = d.x;
            d.last_y = d.y;
            d.last_b = d.buttons;
            r.x.bx = uint16_t(d.buttons);
            r.x.cx = uint16_t(d.x);
            r.x.dx = uint16_t(d.y);
            break;
        case 0x04:
            // The host's cell is left alone: during a drag the next movement adds to this place,
            // and with no button held the next pointer event overrides it.
            d.x = int16_t(r.x.cx);
            d.y = int16_t(r.x.dx);
            clamp();
            break;
        case 0x05:
            if (r.x.bx == 0xFFFF)
                wheel_data(r);
            else
                button_data(r, false, d.presses, d.press_x, d.press_y, d.presses);
            break;
        case 0x06:
            button_data(r, true, d.releases, d.release_x, d.release_y, d.releases);
            break;
        case 0x07:
            // The limits may come in either order: CX 100 and DX 20 give 20 to 100.
            d.min_x = std::min<int>(int16_t(r.x.cx), int16_t(r.x.dx));
            d.max_x = std::max<int>(int16_t(r.x.cx), int16_t(r.x.dx));
            clamp();
            break;
        case 0x08:
            d.min_y = std::min<int>(int16_t(r.x.cx), int16_t(r.x.dx));
            d.max_y = std::max<int>(int16_t(r.x.cx), int16_t(r.x.dx));
            clamp();
            break;
        case 0x0A:
            if (r.x.bx == 0) {
                d.screen_mask = r.x.cx;
                d.cursor_mask = r.x.dx;
            }
            break;
        case 0x0F:
            d.mickey_h = r.x.cx;
            d.mickey_v = r.x.dx;
            break;
        case 0x10:
            d.excluding = true;
            // Signed driver units, edges included; corners in reverse order exclude nothing.
            d.ex_x1 = int16_t(r.x.cx);
            d.ex_y1 = int16_t(r.x.dx);
            d.ex_x2 = int16_t(r.x.si);
            d.ex_y2 = int16_t(r.x.di);
            break;
        case 0x11:
            r.x.ax = 0x574D;
            r.x.bx = 0;
            r.x.cx = 1;
            break;
        default:
            break;
    }
}

}  // namespace pc
