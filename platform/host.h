// The host interface: how the PC stand-in meets the outside world.
//
// A host delivers physical input (key bytes, the pointer moved to a cell, a button going
// down or up, the wheel turned) and shows the display. The stand-in calls it at three moments:
//
//   show(frame)  the program is waiting or about to pause: present the display if it
//                changed since the host last showed it (the host keeps its own copy);
//   wait(input, kind)  the program is waiting and no input is pending: block until input
//                arrives or a short time has passed, posting what arrived to `input`; when
//                the program changed the display since the last wait (it draws between
//                polls: an animation, a clock), block at most until the next display frame,
//                1/60 s, so that it can go on;
//   sleep(ms)    the program pauses (a button's pressed look); the display was just shown.
//
// The stand-in applies posted events to the keyboard and the mouse driver one at a time,
// in order (see input.h), so a host may post a whole burst at once.
//
//   program ── key/mouse/video services ──> stand-in ── show/wait/sleep ──> host
//                                               <── post(event) ──────────┘
#pragma once

#include <cstdint>

// The PC stand-in and its hosts: memory by segment, the video and mouse services, the
// console keyboard, the BIOS clock, a delay, texts in code page 437, and the host interface.
namespace pc {

// One physical input event. Cells are 0-based (column, row) of the display.
struct input_event {
    //@{
    // What happened: a key, the pointer moved, a button went down, a button went up, the wheel
    // turned.
    enum kind_t : uint8_t { key, move, down, up, wheel } kind;
    //@}
    uint8_t bytes[2] = {0, 0};  // key: one byte, or 0 and a scan code for an extended key
    uint8_t nbytes = 0;         // how many of bytes the key has
    uint8_t button = 0;         // down, up: 0 left, 1 right, 2 middle
    //@{
    // move, down, up, wheel: where the pointer is.
    int x = 0, y = 0;
    //@}
    int16_t steps = 0;  // wheel: the steps turned, toward the user (down) positive, away negative
    // key: the character typed when the key stands for it, a letter code page 437 lacks typed
    // as its nearest letters; with no bytes, a character the keyboard refused (typed_keys.h).
    // 0 for any other key.
    char32_t typed = 0;

    // The key of byte b.
    static input_event byte(uint8_t b) { return {key, {b, 0}, 1}; }
    // The extended key of scan code scan (delivered as 0 and the scan code).
    static input_event extended(uint8_t scan) { return {key, {0, scan}, 2}; }
    // The pointer moved to cell (x, y).
    static input_event moved(int x, int y) { return {move, {0, 0}, 0, 0, x, y}; }
    // Button went down at cell (x, y).
    static input_event pressed(int button, int x, int y) {
        return {down, {0, 0}, 0, uint8_t(button), x, y};
    }
    // Button went up at cell (x, y).
    static input_event released(int button, int x, int y) {
        return {up, {0, 0}, 0, uint8_t(button), x, y};
    }
    // The wheel turned `steps` steps (toward the user positive) with the pointer at (x, y).
    static input_event wheeled(int steps, int x, int y) {
        return {wheel, {0, 0}, 0, 0, x, y, int16_t(steps)};
    }
};

// Where a host posts the input events it receives.
class input_sink {
  public:
    // Takes event e; the stand-in applies it when the program next waits.
    virtual void post(const input_event& e) = 0;

  protected:
    ~input_sink() = default;
};

// The hardware cursor: not shown, an underline, a whole cell.
enum class cursor_shape : uint8_t { hidden, line, block };

// What the display shows now: the adapter's geometry over the display memory, the hardware
// cursor and the mouse driver's text pointer.
struct frame {
    const uint8_t* cells;  // rows * cols cells of (character, attribute), row-major
    //@{
    // The display's rows and columns.
    int rows, cols;
    //@}
    bool mono;  // mode 07h: attributes are monochrome (underline, intense, reverse)
    // The hardware cursor: its shape and its cell.
    struct {
        cursor_shape shape;  // the shape, as the video service set it
        int x, y;            // 0-based cell
    } cursor;
    // The mouse driver's text pointer: whether it shows, its cell and its masks.
    struct {
        bool visible;  // whether the pointer shows
        //@{
        // The 0-based cell.
        int x, y;
        //@}
        //@{
        // The masks: the pointer's cell shows (cell & screen_mask) ^ cursor_mask.
        uint16_t screen_mask, cursor_mask;
        //@}
    } pointer;
};

// How long a wait may block: the display is unchanged since the last wait (an event loop
// waiting: block for input), or the program changed it (it works between polls: let it go on
// at the next frame).
enum class wait_kind : uint8_t { input, next_frame };
// The display frames per second a wait for the next frame keeps to.
constexpr int kFramesPerSecond = 60;

// A host: shows the display and delivers input (see above).
class host {
  public:
    // A host is detached from the stand-in by its owner before it goes.
    virtual ~host() = default;

    // Whether the display shows colours (else the adapter is a monochrome one).
    virtual bool has_colour() = 0;
    // Whether there is a pointer (else the mouse driver reports no mouse).
    virtual bool has_mouse() = 0;
    // Whether the display can show a text screen of this many rows and columns.
    virtual bool can_show(int rows, int cols) = 0;
    // The most rows the display has room for (a terminal: its height now), so that a program
    // can say why a taller screen is not shown.
    virtual int rows_available() { return 25; }

    // Presents frame f if it differs from what the display shows.
    virtual void show(const frame& f) = 0;
    // Blocks until input arrives or a short time passed (see wait_kind), posting what arrived to
    // input.
    virtual void wait(input_sink& input, wait_kind kind) = 0;
    // Pauses for ms milliseconds.
    virtual void sleep(int ms) = 0;
    // Sounds the bell; a host that has none does nothing.
    virtual void beep() {}
    // The host's clock, in milliseconds from any start; it never goes back. Here the real
    // monotonic clock; a host with a clock of its own (the scripted host's virtual one)
    // gives that. The PC's timer ticks (BIOS clock, int 1Ah) count from it.
    virtual long now_ms();
};

// Attaches `h` as the host (not owned); nullptr detaches. Attaching resets the stand-in's
// input and driver state, as a fresh machine would start.
void attach_host(host* h);
// Detaches `h` if it is the attached host (a host going away calls this).
void detach_host(host* h);
// The attached host; when none was attached, the one make_default_host gives.
host& current_host();
// Provided by exactly one host library linked into each program.
host* make_default_host();

}  // namespace pc
