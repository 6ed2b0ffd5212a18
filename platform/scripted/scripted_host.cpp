/*
 * Plays a prepared list of steps to a program as if a user sat at the machine. The building
 * methods append steps, and run attaches this host and calls the program. When the program waits,
 * settle calls show and then, if no event is queued, wait, which runs checks, posts the next
 * step's events or moves a counted clock through a pause. When no step is left, wait throws
 * script_exhausted, which run turns into its result.
 */
#include "platform/scripted/scripted_host.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/cp437.h"
#include "platform/input.h"
#include "platform/key_names.h"
#include "platform/memory.h"
#include "platform/video_bios.h"

namespace pc {

// A test binary attaches its hosts itself; until it does, an empty script stands in, so a
// program that waits fails at once instead of hanging.
host* make_default_host() {
    static scripted_host fallback;
    return &fallback;
}

scripted_host::scripted_host(options o) : opts_(o) {}

scripted_host& scripted_host::add(step s) {
    steps_.push_back(std::move(s));
    return *this;
}

scripted_host& scripted_host::key(const std::string& name) {
    input_event e{};
    // A wrong name fails while the script is being built, before the program runs.
    if (!key_by_name(name, e)) throw std::invalid_argument("no PC key is named " + name);
    return add({"key " + name, {e}, nullptr});
}

scripted_host& scripted_host::key_code(int code) {
    return add({"key code " + std::to_string(code), {key_by_code(code)}, nullptr});
}

scripted_host& scripted_host::type(const std::string& text) {
    for (size_t at = 0; at < text.size();) {
        const size_t from = at;
        const int32_t c = next_utf8(text, at);
        // ASCII is its byte; other characters arrive as the terminal host gives them: typed
        // text, never a control code, and nothing for what code page 437 lacks.
        int b = c < 0 ? -1 : c < 0x80 ? c : cp437_from_unicode(char32_t(c));
        // Drops a character whose code page 437 code is a control code; ASCII control characters
        // such as a carriage return still go through as their bytes.
        if (c >= 0x80 && (b < 32 || b == 127)) b = -1;
        if (b < 0) continue;
        add({"type '" + text.substr(from, at - from) + "'",
             {input_event::byte(uint8_t(b))},
             nullptr});
    }
    return *this;
}

scripted_host& scripted_host::type_bytes(const std::string& bytes) {
    for (char c : bytes)
        add({std::string("type byte '") + c + "'", {input_event::byte(uint8_t(c))}, nullptr});
    return *this;
}

scripted_host& scripted_host::move(int x, int y) {
    // Script positions count from 1 and events from 0, so 1,1 becomes cell 0,0.
    return add({"move to " + std::to_string(x) + "," + std::to_string(y),
                {input_event::moved(x - 1, y - 1)},
                nullptr});
}

scripted_host& scripted_host::press(int x, int y, int button) {
    return add({"press at " + std::to_string(x) + "," + std::to_string(y),
                {input_event::pressed(button, x - 1, y - 1)},
                nullptr});
}

scripted_host& scripted_host::release(int x, int y, int button) {
    return add({"release at " + std::to_string(x) + "," + std::to_string(y),
                {input_event::released(button, x - 1, y - 1)},
                nullptr});
}

scripted_host& scripted_host::click(int x, int y, int button) {
    return add(
        {"click at " + std::to_string(x) + "," + std::to_string(y),
         {input_event::pressed(button, x - 1, y - 1), input_event::released(button, x - 1, y - 1)},
         nullptr});
}

scripted_host& scripted_host::drag(int x0, int y0, int x1, int y1, int button) {
    press(x0, y0, button);
    int x = x0, y = y0;
    // Goes diagonally first, then straight: 1,1 to 4,2 passes 2,2, 3,2 and 4,2. Each cell is a
    // step of its own, because moves posted in a row would be merged in the input queue.
    while (x != x1 || y != y1) {
        x += x1 > x ? 1 : x1 < x ? -1 : 0;
        y += y1 > y ? 1 : y1 < y ? -1 : 0;
        move(x, y);
    }
    return release(x1, y1, button);
}

scripted_host& scripted_host::wheel(int x, int y, int steps) {
    return add(
        {"wheel " + std::to_string(steps) + " at " + std::to_string(x) + "," + std::to_string(y),
         {input_event::wheeled(steps, x - 1, y - 1)},
         nullptr});
}

scripted_host& scripted_host::check(std::function<void()> f, const std::string& name) {
    return add({name, {}, std::move(f)});
}

scripted_host& scripted_host::pause(int ms) {
    step s{"pause of " + std::to_string(ms) + " ms", {}, nullptr};
    // A pause of 0 or less never starts the clock; it ends one wait with no input.
    s.pause_ms = ms;
    return add(std::move(s));
}

scripted_host& scripted_host::burst(std::vector<input_event> events, const std::string& name) {
    return add({name, std::move(events), nullptr});
}

std::string scripted_host::run(const std::function<void()>& program) {
    // Attaching powers the machine on again, so the program starts with an empty queue and reset
    // video, mouse and console. An empty result means that the program returned, not that each
    // step was played; exceptions other than script_exhausted pass through.
    attach_host(this);
    try {
        program();
    } catch (const script_exhausted& e) {
        return e.what();
    }
    return "";
}

bool scripted_host::can_show(int rows, int cols) {
    return rows <= opts_.rows && cols <= opts_.cols;
}

void scripted_host::show(const frame& f) {
    std::size_t bytes = std::size_t(f.rows) * std::size_t(f.cols) * 2;
    // Only the cells are compared, so a change of cursor or pointer alone records no frame. The
    // cells are copied below because f.cells points at live display memory.
    if (last_shown_.size() == bytes && std::memcmp(last_shown_.data(), f.cells, bytes) == 0) return;
    last_shown_.assign(f.cells, f.cells + bytes);
    if (recording_)
        frames_.push_back({last_shown_, f.rows, f.cols, f.cursor.x, f.cursor.y, f.cursor.shape});
}

void scripted_host::wait(input_sink& input, wait_kind kind) {
    ++waits_;
    if (kind == wait_kind::next_frame) ++frame_waits_;
    // Code that runs during unwinding may query input again, and a second throw out of a
    // destructor would end the process.
    if (failed_) return;  // the run is ending: let the program unwind
    while (pause_end_ms_ < 0 && next_ < steps_.size()) {
        // next_ moves on before the check runs, so a check that throws is not repeated.
        step& s = steps_[next_++];
        last_step_ = s.name;
        if (s.check) {
            s.check();
            continue;
        }
        if (s.pause_ms > 0) {
            pause_end_ms_ = clock_ms_ + s.pause_ms;
            break;
        }
        // Input is there at once: the wait ends with it, whatever its kind.
        for (const input_event& e : s.events) input.post(e);
        return;
    }
    if (pause_end_ms_ >= 0) {
        // No input during a pause: a wait for input lasts to its end, a wait for the next
        // frame until that frame (frame k starts at k/60 s, rounded up).
        long k = clock_ms_ * kFramesPerSecond / 1000 + 1;
        // From 0 the frames fall at 17, 34 and 50 ms. Rounding down would give 16, from which k is
        // 1 again, and the clock would stand still.
        long frame = (k * 1000 + kFramesPerSecond - 1) / kFramesPerSecond;
        clock_ms_ = kind == wait_kind::input ? pause_end_ms_ : std::min(frame, pause_end_ms_);
        if (clock_ms_ >= pause_end_ms_) pause_end_ms_ = -1;
        return;
    }
    failed_ = true;
    throw script_exhausted("the script ran out while the program waits for input; last step: " +
                           last_step_);
}

uint8_t scripted_host::ch(int x, int y) const {
    const video_state& v = video();
    // Two bytes per cell, character then attribute: on 80 columns, 3,2 is at byte 164 and its
    // attribute at 165. x and y must lie on the screen.
    return display_memory()[((y - 1) * v.cols + (x - 1)) * 2];
}

uint8_t scripted_host::attr(int x, int y) const {
    const video_state& v = video();
    return display_memory()[((y - 1) * v.cols + (x - 1)) * 2 + 1];
}

// Compares code page 437 bytes, so a UTF-8 text finds the cells that show it.
scripted_host::place scripted_host::find(const std::string& text) const {
    const std::string want = utf8_to_cp437(text);
    const video_state& v = video();
    if (want.empty()) return {};
    for (int y = 1; y <= v.rows; ++y) {
        // A match must fit in one row: five bytes on 80 columns start at 76 at the latest. Rows
        // are searched from the top, so the first match in reading order wins.
        for (int x = 1; x + int(want.size()) - 1 <= v.cols; ++x) {
            int i = 0;
            while (i < int(want.size()) && ch(x + i, y) == uint8_t(want[i])) ++i;
            if (i == int(want.size())) return {x, y};
        }
    }
    return {};
}

std::string scripted_host::text(int y) const {
    std::string out;
    // Takes the full width, so trailing blanks stay in the result.
    for (int x = 1; x <= video().cols; ++x) append_utf8(out, cp437_to_unicode(ch(x, y)));
    return out;
}

}  // namespace pc
