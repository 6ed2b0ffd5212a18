// The scripted host: drives the real library code in-process from a script of steps.
//
// Steps are keys (by name or library key code), typed text, pointer moves, presses,
// releases, clicks, drags, wheel turns and checks. A step is delivered only when the
// program waits (the stand-in's input discipline), so a run is deterministic; a check runs
// when the program next waits, so a test can look at the screen mid-way. The clock is
// virtual (it is also the one the BIOS clock's ticks count): a delay costs
// no real time: a delay costs none, input is there at once, and a pause step lets time pass
// with no input, during which a wait for the next frame (the program drew since the last
// wait) moves the clock on by a frame. A script that runs out while the program still waits
// ends the run with
// `script_exhausted`, naming the last step; `run` turns that into a failure message.
//
// Cells are 1-based (column, row) here, as in the library.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/host.h"

namespace pc {

// Thrown inside a run when the script ran out while the program waited; run catches it.
struct script_exhausted : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The scripted host (see above).
class scripted_host final : public host {
  public:
    // The display and the pointer the host offers.
    struct options {
        bool colour = true;  // a colour display (else monochrome)
        bool mouse = true;   // a pointer (else the driver reports no mouse)
        int rows = 50;       // the largest screen the display can show
        int cols = 80;       // the widest
    };
    // A frame the host was shown, kept when recording.
    struct shown_frame {
        std::vector<uint8_t> cells;  // rows * cols * 2 bytes
        //@{
        // The frame's rows and columns.
        int rows, cols;
        //@}
        //@{
        // The hardware cursor's cell, 0-based.
        int cursor_x, cursor_y;  // 0-based
        //@}
        cursor_shape cursor;  // the hardware cursor's shape
    };

    // A colour display of up to 50 rows by 80 columns, with a pointer.
    scripted_host() : scripted_host(options{}) {}
    // A display and pointer as o says.
    explicit scripted_host(options o);
    // Detaches the host from the stand-in, if it is attached.
    ~scripted_host() override { detach_host(this); }
    //@{
    // Not copied: a host is attached to the stand-in by its address.
    scripted_host(const scripted_host&) = delete;
    scripted_host& operator=(const scripted_host&) = delete;
    //@}

    // Script steps; each returns the host, so a script reads as one chain.
    scripted_host& key(const std::string& name);  // "Enter", "Alt+F3", "a" ...
    scripted_host& key_code(int code);            // 13, 380, 406 ...
    // Types text given in UTF-8, one key step per character, as the terminal host delivers
    // what a person types: each character as its code page 437 byte (é as 130), ASCII as
    // itself (so "\r" is Enter); a character the code page lacks, a glyph of a control code
    // (♪), and bytes that are not UTF-8 never arrive, as on a terminal.
    scripted_host& type(const std::string& text);
    // Types each byte of bytes as the key of that byte, one key step per byte, whatever it
    // is (code page 437 bytes as they are: "Gr\x94\xE1e"); the scripted host's old type.
    scripted_host& type_bytes(const std::string& bytes);
    // The pointer moves to cell (x, y).
    scripted_host& move(int x, int y);
    // Button goes down at (x, y): 0 left, 1 right, 2 middle.
    scripted_host& press(int x, int y, int button = 0);
    // Button goes up at (x, y).
    scripted_host& release(int x, int y, int button = 0);
    scripted_host& click(int x, int y, int button = 0);  // press and release in one burst
    // Press at (x0, y0), move cell by cell in a straight line to (x1, y1), release there.
    scripted_host& drag(int x0, int y0, int x1, int y1, int button = 0);
    // The wheel turns `steps` steps with the pointer at (x, y): toward the user (down)
    // positive, away (up) negative.
    scripted_host& wheel(int x, int y, int steps);
    // Runs f when the program next waits (a test's look at the screen), named name in failures.
    scripted_host& check(std::function<void()> f, const std::string& name = "check");
    // `ms` of virtual time pass with no input: a wait for input spends the rest of the
    // pause at once, a wait for the next frame one frame of it.
    scripted_host& pause(int ms);
    // A raw burst of events delivered together as one step.
    scripted_host& burst(std::vector<input_event> events, const std::string& name);

    // Runs `program` with this host attached; returns "" when it ended normally, else the
    // failure (the script ran out while the program waited).
    [[nodiscard]] std::string run(const std::function<void()>& program);

    // The display as it is now (1-based cells) and as its rows read in Unicode.
    uint8_t ch(int x, int y) const;
    // The attribute of cell (x, y): background x 16 + foreground.
    uint8_t attr(int x, int y) const;
    // Row y in UTF-8, its code page 437 characters as they show.
    std::string text(int y) const;
    // A cell of the display, 1-based; {0, 0} for none.
    struct place {
        int x = 0;  // the column
        int y = 0;  // the row
        // Whether the place is a cell.
        explicit operator bool() const { return y != 0; }
    };
    // The first cell, row by row from the top, where text (UTF-8) begins on the display as
    // it is now; {0, 0} when it shows nowhere (or is empty).
    place find(const std::string& text) const;
    // Every distinct frame the host was shown, when recording.
    void record_frames(bool on) { recording_ = on; }
    // The frames recorded.
    const std::vector<shown_frame>& frames() const { return frames_; }
    // The virtual clock, in milliseconds since the run began.
    long virtual_ms() const { return clock_ms_; }
    // The number of waits of the program so far.
    int waits() const { return waits_; }
    // Of the waits, those for the next frame.
    int frame_waits() const { return frame_waits_; }
    // The steps not delivered yet.
    std::size_t steps_left() const { return steps_.size() - next_; }
    // The times the bell sounded.
    int bells() const { return bells_; }

    //@{
    // The host interface (pc::host).
    bool has_colour() override { return opts_.colour; }
    bool has_mouse() override { return opts_.mouse; }
    bool can_show(int rows, int cols) override;
    int rows_available() override { return opts_.rows; }
    void show(const frame& f) override;
    void wait(input_sink& input, wait_kind kind) override;
    void sleep(int ms) override { clock_ms_ += ms; }
    void beep() override { ++bells_; }
    long now_ms() override { return clock_ms_; }
    //@}

  private:
    struct step {
        std::string name;
        std::vector<input_event> events;
        std::function<void()> check;
        long pause_ms = 0;  // a pause: time passes with no input
    };
    scripted_host& add(step s);

    options opts_;
    std::vector<step> steps_;
    std::size_t next_ = 0;
    std::string last_step_ = "(none)";
    bool failed_ = false;
    bool recording_ = false;
    std::vector<shown_frame> frames_;
    std::vector<uint8_t> last_shown_;
    int waits_ = 0, frame_waits_ = 0, bells_ = 0;
    long clock_ms_ = 0;
    long pause_end_ms_ = -1;  // while a pause step runs: when it ends
};

}  // namespace pc
