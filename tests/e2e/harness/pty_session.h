// End-to-end harness: a real program in a pseudo-terminal, its output fed to a terminal
// emulator (libvterm), keys and mouse actions sent as a terminal sends them.
//
//   e2e::pty_session s("build/bin/keyprobe", {"--print"}, {.rows = 25, .cols = 80,
//                                                          .term = "xterm"});
//   ASSERT_TRUE(s.wait_for_text("key probe"));
//   s.key("Alt+F3");                      // names as in platform/key_names.h
//   ASSERT_TRUE(s.wait_for_text("key:   406"));
//   ASSERT_TRUE(s.click(10, 5));           // false when the program asked for no mouse
//   e2e::cell c = s.at(10, 5);             // character, colour indexes, attributes
//   e2e::exit_status st = s.wait_exit();   // st.exited, st.code, st.signal
//
// Cells are 1-based (column, row), as in the library. Waits poll the terminal and give up
// after a timeout (generous, for sanitizer builds); nothing sleeps a fixed time.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace e2e {

struct options {
    int rows = 25, cols = 80;
    std::string term = "xterm-256color";
    std::string lang = "C.UTF-8";    // LANG and LC_ALL of the program
    std::string stdout_file{};       // when set, the program's standard output goes there
    std::vector<std::string> env{};  // more NAME=value entries
    // A terminal without any-motion mouse reports (mode 1003): requests for it are not
    // passed on to the emulator, which keeps the mode asked before.
    bool any_motion = true;
    // Runs the program as a shell with job control would: in a process group of its own,
    // in the terminal's foreground, under a parent in the same session (so that a stop
    // signal stops it; a session leader's group would be orphaned, where stops are ignored).
    bool job_control = false;
    // The program starts with SIGHUP ignored, as under nohup.
    bool nohup = false;
    // Bytes the emulator reads before the program starts (the terminal as the user left
    // it: a cursor shape, say).
    std::string terminal_setup{};
    // The emulator answers DECRQSS (the cursor shape); false: a terminal that does not,
    // whose answers to it are dropped.
    bool answers_cursor_shape = true;
    // The emulator is xterm 379: it answers XTVERSION with "XTerm(379)" and, once asked for
    // modifyFunctionKeys 3 (CSI > 2 ; 3 m), marks the function keys it sends with modifiers
    // (CSI > 1 ; 3 R for Alt+F3), as xterm does; false: another emulator, which sends them
    // unmarked (CSI 1 ; 3 R, the form of a cursor position report).
    bool xterm = true;
};

struct cell {
    char32_t ch = U' ';    // the first character of the cell (a space when empty)
    int fg = -1, bg = -1;  // palette indexes; -1 the terminal's default colour
    bool bold = false, underline = false, blink = false, reverse = false;
};

struct exit_status {
    bool exited = false;  // ended normally with `code`
    int code = -1;
    int signal = 0;  // else: the signal that ended it (0 while running / timed out)
    bool timed_out = false;
};

class pty_session {
  public:
    pty_session(const std::string& program, const std::vector<std::string>& args = {},
                const options& o = {});
    ~pty_session();  // ends the program if it still runs
    pty_session(const pty_session&) = delete;
    pty_session& operator=(const pty_session&) = delete;

    // Input. Key names: a character, or Enter, Esc, Tab, Backspace, Space, Home, End, PgUp,
    // PgDn, Ins, Del, Up, Down, Left, Right, F1-F12, after Shift+, Ctrl+ and/or Alt+.
    // Special keys are encoded by the emulator for the modes the program set (as xterm);
    // Ctrl+letter is its control byte, Alt+key an Esc prefix. Throws on an unknown name.
    // As in a real terminal, "Esc" sent right before another key reads as Alt and that key:
    // wait until the program has seen the Esc (about 25 ms) before sending more.
    void key(const std::string& name);
    void type(const std::string& utf8_text);
    void raw(const std::string& bytes);  // written to the terminal as they are
    // A paste, as the emulator sends it: bracketed while the program asked for that.
    void paste(const std::string& utf8_text);
    // The same, reading the program's output meanwhile, so that a program that is slow to
    // read cannot block on its own output (for floods of input); false when the program
    // ended before all was written.
    bool send(const std::string& bytes);

    // Mouse, reported as the program asked (SGR 1006 or X10, 1000 or 1002); buttons
    // 0 left, 1 right, 2 middle. False, sending nothing, while the program reports no mouse.
    bool press(int x, int y, int button = 0);
    bool release(int x, int y, int button = 0);
    bool move(int x, int y);  // reported always (mode 1003), or while a button is held (1002)
    bool click(int x, int y, int button = 0);
    bool drag(int x0, int y0, int x1, int y1, int button = 0);  // cell by cell
    bool mouse_reporting() const;

    // Waiting: true once the condition holds, false after `timeout_ms`.
    bool wait_for_text(const std::string& utf8_text, int timeout_ms = 10000);
    bool wait_until(const std::function<bool()>& condition, int timeout_ms = 10000);
    // Until nothing new arrived for `quiet_ms`.
    bool wait_settled(int quiet_ms = 150, int timeout_ms = 10000);
    exit_status wait_exit(int timeout_ms = 10000);

    // The screen.
    std::string row_text(int y) const;  // UTF-8, trailing spaces kept
    std::string screen_text() const;    // every row, '\n' after each
    bool contains(const std::string& utf8_text) const;
    cell at(int x, int y) const;
    int cursor_x() const;
    int cursor_y() const;
    bool cursor_visible() const;
    enum class shape { block, underline, bar };
    shape cursor_shape() const;
    bool alternate_screen() const;
    bool bracketed_paste() const;  // the program asked for bracketed paste (mode 2004)
    int rows() const { return rows_; }
    int cols() const { return cols_; }

    // The process and its terminal.
    void resize(int rows, int cols);
    void signal(int sig);
    // `sig` to the program's whole process group (its job, with job control), as fg and bg
    // continue a job.
    void signal_job(int sig);
    // The terminal goes away: the master side is closed (the program's side hangs up).
    // Nothing can be sent or read after it.
    void hang_up();
    // Sets the tty modes, as a shell does when it takes the terminal back.
    void set_tty_modes(const termios& t);
    bool running();
    bool stopped() const;                   // stopped by a signal (job control)
    pid_t pid() const { return program_; }  // the program (not its parent, with job control)
    const std::string& output() const { return output_; }  // every byte the program wrote
    termios tty_modes() const;
    int unread_input() const;  // bytes sent to the program that nobody read

  private:
    struct emulator;
    void pump(int timeout_ms);
    void send_emulator_output();
    void reap(bool block);

    std::unique_ptr<emulator> vt_;
    int master_ = -1, slave_ = -1;
    pid_t pid_ = -1;  // the child: the program, or its parent with job control
    pid_t program_ = -1;
    int rows_, cols_;
    std::string output_;
    exit_status status_;
    long last_output_ms_ = 0;
    bool any_motion_ = true;
    bool answers_cursor_shape_ = true;
    bool xterm_ = true;
    bool marks_function_keys_ = false;  // asked for modifyFunctionKeys 3
};

// Runs a program with no terminal at all (a new session, standard input /dev/null, output
// to pipes); returns its exit status, standard output and standard error.
struct detached_result {
    exit_status status;
    std::string out, err;
};
detached_result run_without_terminal(const std::string& program,
                                     const std::vector<std::string>& args = {},
                                     int timeout_ms = 10000);

// The directory of the built programs (build/bin), for tests: from KORVA_BIN_DIR or the
// directory the test binary lives in.
std::string bin_dir();

}  // namespace e2e
