// keyprobe: shows the key codes and the mouse state the library receives, and the display's
// glyphs and colours, for the end-to-end tests and for trying a terminal by hand.
//
//   keyprobe            Esc Esc quits (exit 0); Esc F9 quits after a 300 ms pause
//   keyprobe --early    prints a message and exits 1 before the display is used
//   keyprobe --print    prints "keyprobe: bye" on standard output at the end
//   keyprobe --50       switches to 50 rows first;  --132: to 132 columns
//   keyprobe --crash    Esc F8 raises SIGSEGV
//   keyprobe --counter  counts its polls on row 8, drawing between polls as an animation
//   keyprobe --hold     once the terminal is given back at the end, prints "keyprobe: held"
//                       and waits for SIGUSR1 before it exits
//   keyprobe --ctrl-z-key  takes Ctrl+Z as the key 26 instead of suspending
//   keyprobe --work     Esc F6 does a piece of work with TERM, HUP and INT held off (as a
//                       book being stored): raises SIGTERM, then shows "work finished"
// Ins switches the cursor between a line and a block. A letter that Alt and a key give when
// the terminal sets the 8th bit (Alt+a as á, inside tmux or screen in a default xterm) is
// named on row 5, with what to set instead.
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "korva/mouse.h"
#include "korva/oscreen.h"
#include "korva/video.h"
#include "platform/cp437.h"
#include "platform/delay.h"
#include "platform/input.h"

namespace {

// The attributes of the eight glyph rows.
constexpr int kGlyphColours[8][2] = {{15, 1}, {14, 4}, {7, 0},  {0, 7},
                                     {10, 2}, {11, 3}, {13, 5}, {14, 6}};
// Monochrome samples: normal, underline, intense, reverse, intense underline, invisible.
constexpr int kMonoSamples[6][2] = {{7, 0}, {1, 0}, {15, 0}, {0, 7}, {9, 0}, {0, 0}};

class probe : public oScreen {
  public:
    bool crash_key = false;
    bool work_key = false;
    bool done = false;
    bool linger = false;
    bool block = false;

    void draw_static() {
        blank_all();
        writeat(1, 1, 15, 1, " KORVA key probe: Esc Esc quits, Esc F9 quits after a pause ");
        char line[100];
        std::snprintf(line, sizeof line, "mouse: %s  mode: %02X  screen: %dx%d",
                      mouseinstalled() ? "yes " : "none", video_mode(), getscreenwid(),
                      getscreenlen());
        writeat(1, 2, 7, 0, line);
        writeat(1, 10, 7, 0, "CP437:");
        for (int r = 0; r < 8; ++r)
            for (int i = 0; i < 32; ++i)
                chwriteat(9 + i, 10 + r, kGlyphColours[r][0], kGlyphColours[r][1],
                          uchar(r * 32 + i));
        writeat(1, 19, 7, 0, "fg:");
        writeat(1, 20, 7, 0, "bg:");
        for (int c = 0; c < 16; ++c) {
            chwriteat(9 + 2 * c, 19, c, 0, uchar('A' + c));
            chwriteat(9 + 2 * c, 20, 15, c, uchar('a' + c));
        }
        writeat(1, 21, 7, 0, "mono:");
        for (int i = 0; i < 6; ++i)
            chwriteat(9 + 2 * i, 21, kMonoSamples[i][0], kMonoSamples[i][1], uchar("nuiRUz"[i]));
        show_key();
        show_mouse_event();
        show_mouse_now();
        linecursor();
        movexy(70, 3);
    }

    void blank_all() {
        std::string spaces(std::size_t(getscreenwid()), ' ');
        for (int y = 1; y <= getscreenlen(); ++y) writeat(1, y, 7, 0, spaces.c_str());
    }

    int handle_key_event() override {
        int code = getkeycode();
        ++keys_;
        for (int i = 7; i > 0; --i) history_[i] = history_[i - 1];
        history_[0] = code;
        show_key();
        show_alt_note(code);
        // After an Esc: Esc quits, F9 quits after a pause, F8 crashes (with --crash).
        if (esc_run_ == 1 && code == 27) {
            done = true;
        } else if (esc_run_ == 1 && code == 367) {
            done = linger = true;
        } else if (esc_run_ == 1 && code == 366 && crash_key) {
            std::raise(SIGSEGV);
        } else if (esc_run_ == 1 && code == 364 && work_key) {
            work();
        }
        esc_run_ = code == 27 ? 1 : 0;
        if (code == 382) {
            block = !block;
            if (block)
                blockcursor();
            else
                linecursor();
        }
        return 0;
    }

    // The signals that end the program arrive in the middle of a piece of work that holds
    // them off; it is finished and shown before they act.
    void work() {
        sigset_t held, before;
        sigemptyset(&held);
        for (int sig : {SIGTERM, SIGHUP, SIGINT}) sigaddset(&held, sig);
        sigprocmask(SIG_BLOCK, &held, &before);
        std::raise(SIGTERM);
        writeat(1, 22, 15, 0, "work finished");
        sigprocmask(SIG_SETMASK, &before, nullptr);
        writeat(1, 23, 15, 0, "after the work");
    }

    // One more poll, shown on row 8.
    void count_poll() {
        char line[40];
        std::snprintf(line, sizeof line, "polls: %10ld", ++polls_);
        writeat(1, 8, 10, 0, line);
    }

    int handle_mouse_event() override {
        ++mouse_events_;
        show_mouse_event();
        return 0;
    }

    // The driver's state after each poll, shown when it changed. After a mouse event the
    // poll has read the position already: asking again would be a second look within one
    // poll, where the stand-in may apply the next input event.
    void poll_mouse() {
        int x = buttonx(), y = buttony(), b = buttonb();
        if (getlastevent() != 1) mouse::getmouse(x, y, b);
        int st, count, px, py;
        bool changed = x != now_x_ || y != now_y_ || b != now_b_;
        for (int k = 0; k < 3; ++k) {
            getbuttonrelease(k, st, count, px, py);
            if (count > 0) {
                releases_[k] += count;
                changed = true;
            }
        }
        now_x_ = x;
        now_y_ = y;
        now_b_ = b;
        if (changed) show_mouse_now();
    }

  private:
    // Alt with a key sent as the 8th bit arrives as a Latin-1 letter (Alt+a is U+00E1, á):
    // the probe says what it may have been and where the guide says what to set.
    void show_alt_note(int code) {
        std::string note;
        if (code >= 128 && code < 256) {
            char32_t u = pc::cp437_to_unicode(uint8_t(code));
            char low = char(u & 0x7F);
            if (u >= 0xA0 && u <= 0xFF && std::isalnum(static_cast<unsigned char>(low)))
                note = std::string("Alt+") + low +
                       " as an 8-bit letter? Set xterm's metaSendsEscape (guide: Terminals)";
        }
        note.resize(79, ' ');
        writeat(1, 5, 12, 0, note.c_str());
    }

    void show_key() {
        char line[100];
        std::snprintf(line, sizeof line, "key: %5d", history_[0]);
        writeat(1, 3, 14, 0, line);
        // The count comes last on the row, so a reader that sees it sees the codes too.
        std::string h = "last:";
        for (int c : history_) {
            std::snprintf(line, sizeof line, "%5d", c);
            h += line;
        }
        std::snprintf(line, sizeof line, "  count: %5d", keys_);
        writeat(1, 4, 7, 0, (h + line).c_str());
    }
    void show_mouse_event() {
        char line[100];
        std::snprintf(line, sizeof line, "mouse event: x %3d y %3d b %d  events: %5d", buttonx(),
                      buttony(), buttonb(), mouse_events_);
        writeat(1, 6, 11, 0, line);
    }
    void show_mouse_now() {
        char line[100];
        std::snprintf(line, sizeof line,
                      "mouse now:   x %3d y %3d b %d  releases: left %d right %d middle %d", now_x_,
                      now_y_, now_b_, releases_[0], releases_[1], releases_[2]);
        writeat(1, 7, 11, 0, line);
    }

    long polls_ = 0;
    int keys_ = 0;
    int history_[8] = {};
    int esc_run_ = 0;  // 1 after an Esc that did not end a pair
    int mouse_events_ = 0;
    int now_x_ = 0, now_y_ = 0, now_b_ = 0;
    int releases_[3] = {};
};

volatile std::sig_atomic_t released = 0;

void on_release(int) {
    released = 1;
}

// Runs after the terminal is given back: the lease's exit step was registered later.
void hold_at_exit() {
    sigset_t usr1, old;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    sigprocmask(SIG_BLOCK, &usr1, &old);
    std::printf("keyprobe: held\n");
    std::fflush(stdout);
    while (released == 0) sigsuspend(&old);
}

}  // namespace

int main(int argc, char** argv) {
    bool print = false, crash = false, rows50 = false, cols132 = false, counter = false,
         work = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--hold") == 0) {
            std::signal(SIGUSR1, on_release);
            std::atexit(hold_at_exit);
        }
    initmouse();
    KORVA_SETUP();
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--early") == 0) {
            std::printf("keyprobe: early exit\n");
            return 1;
        }
        print = print || std::strcmp(argv[i], "--print") == 0;
        crash = crash || std::strcmp(argv[i], "--crash") == 0;
        rows50 = rows50 || std::strcmp(argv[i], "--50") == 0;
        cols132 = cols132 || std::strcmp(argv[i], "--132") == 0;
        counter = counter || std::strcmp(argv[i], "--counter") == 0;
        work = work || std::strcmp(argv[i], "--work") == 0;
        if (std::strcmp(argv[i], "--ctrl-z-key") == 0) pc::set_ctrl_z_as_key(true);
    }
    probe p;
    p.crash_key = crash;
    p.work_key = work;
    if (rows50) p.setvga50();
    if (cols132) p.setvidmode(4);
    p.draw_static();
    while (!p.done) {
        p.handle_events();
        p.poll_mouse();
        if (counter) p.count_poll();
    }
    if (p.linger) {
        p.writeat(1, 23, 12, 0, "closing");
        pc::delay_ms(300);
    }
    p.hidemouse();
    p.blank_all();
    p.cursoron();
    p.movexy(1, 1);
    if (print) std::printf("keyprobe: bye\n");
    return 0;
}
