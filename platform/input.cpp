#include "platform/input.h"

#include <deque>

#include "platform/bios_clock.h"
#include "platform/console.h"
#include "platform/frame_copy.h"
#include "platform/memory.h"
#include "platform/mouse_driver.h"
#include "platform/video_bios.h"

namespace pc {
namespace {

// The program waits when it asks the same question a second time and gets the same answer,
// with no news in between. One poll of the event loop asks two different questions (the
// buttons, then the position or the keyboard), so events are applied at the start of a poll,
// never between its two looks.
constexpr int kRepeatsToApply = 2;
// A key that the program does not read (it waits on the mouse alone) holds later events up
// no longer than this many quiet queries.
constexpr int kQuietPastKey = 64;

std::deque<input_event> queue;
int quiet = 0;                  // quiet queries of any kind since the last news
int repeats[kQueryKinds] = {};  // quiet answers per kind of query since the last news

void news() {
    quiet = 0;
    for (int& r : repeats) r = 0;
}
host* attached = nullptr;
// A program's choice, kept whatever host is attached.
bool ctrl_z_key = false;

// The display as the last wait left it, to tell whether the program drew since.
frame_copy at_last_wait;

bool changed_since_last_wait(const frame& f) {
    if (at_last_wait.same_as(f)) return false;
    at_last_wait = frame_copy::of(f);
    return true;
}

// Wheel steps in a row add up, at the last one's place: a fast spin is one step of many.
void add_wheel(input_event& into, const input_event& e) {
    const int sum = into.steps + e.steps;
    into = e;
    into.steps = int16_t(sum < -32768 ? -32768 : sum > 32767 ? 32767 : sum);
}

struct queue_sink final : input_sink {
    void post(const input_event& e) override {
        // Pointer moves in a row lead to the same place: keep the last, so a burst of motion
        // costs one step; so do wheel steps in a row (add_wheel).
        if (e.kind == input_event::move && !queue.empty() && queue.back().kind == input_event::move)
            queue.back() = e;
        else if (e.kind == input_event::wheel && !queue.empty() &&
                 queue.back().kind == input_event::wheel)
            add_wheel(queue.back(), e);
        else
            queue.push_back(e);
    }
} sink;

void power_on(host& h) {
    queue.clear();
    news();
    at_last_wait = frame_copy{};
    video_reset(h.has_colour());
    mouse_reset_hardware(h.has_mouse());
    console_reset();
    clock_reset(h);
}

void apply_next() {
    input_event e = queue.front();
    queue.pop_front();
    if (e.kind == input_event::key)
        console_apply(e);
    else
        mouse_apply(e);
    news();
}

}  // namespace

host& current_host() {
    if (attached == nullptr) attach_host(make_default_host());
    return *attached;
}

void attach_host(host* h) {
    attached = h;
    if (h != nullptr) power_on(*h);
}

void detach_host(host* h) {
    if (attached == h) attached = nullptr;
}

void set_ctrl_z_as_key(bool as_key) {
    ctrl_z_key = as_key;
}

bool ctrl_z_as_key() {
    return ctrl_z_key;
}

frame current_frame() {
    const video_state& v = video();
    frame f{};
    f.cells = display_memory();
    f.rows = v.rows;
    f.cols = v.cols;
    f.mono = v.mode == 0x07;
    // Shapes on the 8-line scale that the BIOS keeps for every font: start line 5 or more is
    // an underline-like line, a lower start a block; bit 5 or start past end hides it.
    uint8_t start = v.cursor_start & 0x1F, end = v.cursor_end & 0x1F;
    if ((v.cursor_start & 0x20) != 0 || start > end)
        f.cursor.shape = cursor_shape::hidden;
    else
        f.cursor.shape = start >= 5 ? cursor_shape::line : cursor_shape::block;
    f.cursor.x = v.cursor_x;
    f.cursor.y = v.cursor_y;
    mouse_pointer(f.pointer.visible, f.pointer.x, f.pointer.y, f.pointer.screen_mask,
                  f.pointer.cursor_mask);
    return f;
}

void show_display() {
    current_host().show(current_frame());
}

void settle(int kind, bool is_quiet) {
    host& h = current_host();
    if (!is_quiet) {
        news();
        return;
    }
    ++quiet;
    if (kind < 0 || kind >= kQueryKinds || ++repeats[kind] < kRepeatsToApply) return;
    if (!console_empty() && !mouse_button_held() && quiet < kQuietPastKey) return;
    mouse_program_waits();
    frame f = current_frame();
    h.show(f);
    if (queue.empty())
        h.wait(sink, changed_since_last_wait(f) ? wait_kind::next_frame : wait_kind::input);
    if (queue.empty()) {
        // Nothing came: the program asks its questions twice again before the next wait,
        // so one poll of the event loop waits once, and a program that draws between polls
        // has drawn again.
        for (int& r : repeats) r = 0;
        return;
    }
    apply_next();
    // The query that let the event in is the first look at it: the next poll that starts
    // with the same question, not the second question of this poll, lets the next one in.
    repeats[kind] = 1;
}

}  // namespace pc
