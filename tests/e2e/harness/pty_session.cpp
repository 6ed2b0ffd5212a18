/*
 * Runs a program on a pseudo-terminal and plays its terminal with a libvterm emulator, so that
 * tests can send input and read the screen as cells. The program's output is read in pump(), which
 * the waits call: the bytes go into the emulator, its answers gather in to_program, and
 * send_emulator_output() writes them back. Keys, pastes and mouse events take the same way out,
 * while raw(), type() and send() write their bytes directly. Nothing runs in the background, so
 * the screen is as fresh as the last pump. run_without_terminal() runs a program on pipes instead.
 */
#include "tests/e2e/harness/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>
#include <vterm.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/cp437.h"
#include "tests/e2e/harness/key_encoding.h"

extern char** environ;

namespace e2e {
namespace {

// Steady, so that deadlines and quiet periods do not move when the system's time is set.
long now_ms() {
    using namespace std::chrono;
    return long(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void write_all(int fd, const std::string& bytes) {
    // One write may take only part of the bytes, so it goes on from where the last one ended. The
    // call blocks while the terminal's input queue is full; send() is the way to write without
    // that.
    for (std::size_t off = 0; off < bytes.size();) {
        ssize_t n = ::write(fd, bytes.data() + off, bytes.size() - off);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error("write to the pseudo-terminal failed");
        off += std::size_t(n);
    }
}

// The child's environment: ours, with the terminal type and locale of the test, and no
// LINES/COLUMNS that would override the terminal's size.
std::vector<std::string> child_env(const options& o) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string s = *e;
        std::string name = s.substr(0, s.find('='));
        // rfind with position 0 is a test for a prefix, so LC_ALL, LC_CTYPE and the like all go. A
        // setting left here could outweigh the test's own.
        if (name == "TERM" || name == "LANG" || name.rfind("LC_", 0) == 0 || name == "LINES" ||
            name == "COLUMNS" || name == "TMUX")
            continue;
        env.push_back(s);
    }
    env.push_back("TERM=" + o.term);
    env.push_back("LANG=" + o.lang);
    env.push_back("LC_ALL=" + o.lang);
    // Appended without a check for duplicates: an entry for TERM here would stand beside the one
    // above and not replace it.
    for (const std::string& e : o.env) env.push_back(e);
    return env;
}

// Runs in a forked child and does not return: execve comes back only when it fails, and 127 then
// tells the parent so, as in a shell. There is no search of PATH, so the program must be given by
// its path. The pointer arrays borrow from the strings passed in, which have to live until the
// exec.
[[noreturn]] void exec_child(const std::string& program, const std::vector<std::string>& args,
                             const std::vector<std::string>& env) {
    std::vector<char*> argv, envp;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
}

exit_status status_of(int wstatus) {
    exit_status s;
    if (WIFEXITED(wstatus)) {
        s.exited = true;
        s.code = WEXITSTATUS(wstatus);
    } else if (WIFSIGNALED(wstatus)) {
        s.signal = WTERMSIG(wstatus);
    }
    return s;
}

// In the session leader: starts the program as a foreground job and ends as it ends.
[[noreturn]] void run_as_job(const std::string& program, const std::vector<std::string>& args,
                             const std::vector<std::string>& env, int report_fd) {
    pid_t prog = ::fork();
    // Parent and child both put the child into its own group, so the group exists whichever of
    // them runs first.
    if (prog == 0) {
        ::setpgid(0, 0);
        // Into the foreground; a background group asking that would be stopped by SIGTTOU.
        sigset_t ttou, old;
        sigemptyset(&ttou);
        sigaddset(&ttou, SIGTTOU);
        sigprocmask(SIG_BLOCK, &ttou, &old);
        ::tcsetpgrp(STDIN_FILENO, ::getpid());
        // The signal mask is inherited over an exec; without this the program would start with
        // SIGTTOU blocked.
        sigprocmask(SIG_SETMASK, &old, nullptr);
        exec_child(program, args, env);
    }
    ::setpgid(prog, prog);
    // Sent after setpgid, so that when the test learns the pid a signal to the group already finds
    // it.
    if (::write(report_fd, &prog, sizeof prog) != sizeof prog) ::_exit(125);
    int ws = 0;
    // Without WUNTRACED a stopped program does not end this wait: the leader stays, and the job
    // can be stopped and continued.
    while (::waitpid(prog, &ws, 0) < 0 && errno == EINTR) {
    }
    // Ends by the same signal, so that the test's waitpid on this process sees what it would have
    // seen of the program itself. The default action must be set first, or an inherited ignore
    // would keep the process alive.
    if (WIFSIGNALED(ws)) {
        ::signal(WTERMSIG(ws), SIG_DFL);
        ::kill(::getpid(), WTERMSIG(ws));
    }
    ::_exit(WIFEXITED(ws) ? WEXITSTATUS(ws) : 127);
}

}  // namespace

// The emulator: libvterm's screen, and the terminal properties the program set.
struct pty_session::emulator {
    VTerm* vt = nullptr;
    VTermScreen* screen = nullptr;
    std::string to_program;  // what the emulator answers or encodes, not yet written
    bool cursor_visible = true;
    int cursor_shape = VTERM_PROP_CURSORSHAPE_BLOCK;
    bool altscreen = false;
    int mouse = VTERM_PROP_MOUSE_NONE;

    // Only collects: key() may still mark the bytes and send_emulator_output() may still drop some
    // before they are written.
    static void output(const char* s, size_t len, void* user) {
        static_cast<emulator*>(user)->to_program.append(s, len);
    }
    // The screen's own state does not offer these properties to at(), so they are noted as the
    // program changes them. A return of 1 accepts the change.
    static int settermprop(VTermProp prop, VTermValue* val, void* user) {
        auto* e = static_cast<emulator*>(user);
        if (prop == VTERM_PROP_CURSORVISIBLE) e->cursor_visible = val->boolean;
        if (prop == VTERM_PROP_CURSORSHAPE) e->cursor_shape = val->number;
        if (prop == VTERM_PROP_ALTSCREEN) e->altscreen = val->boolean;
        if (prop == VTERM_PROP_MOUSE) e->mouse = val->number;
        return 1;
    }

    emulator(int rows, int cols) {
        vt = vterm_new(rows, cols);
        vterm_set_utf8(vt, 1);
        vterm_output_set_callback(vt, output, this);
        screen = vterm_obtain_screen(vt);
        // libvterm keeps the pointer to this table and not a copy, so it must outlive the
        // constructor. The emulators can share it, as each is found again through the user
        // pointer.
        static VTermScreenCallbacks callbacks{};
        callbacks.settermprop = settermprop;
        vterm_screen_set_callbacks(screen, &callbacks, this);
        // Without this libvterm has no second buffer and refuses the program's switch to the
        // alternate screen.
        vterm_screen_enable_altscreen(screen, 1);
        vterm_screen_reset(screen, 1);
    }
    // Frees the screen too, which belongs to the VTerm.
    ~emulator() { vterm_free(vt); }
};

pty_session::pty_session(const std::string& program, const std::vector<std::string>& args,
                         const options& o)
    : vt_(std::make_unique<emulator>(o.rows, o.cols)),
      rows_(o.rows),
      cols_(o.cols),
      any_motion_(o.any_motion),
      answers_cursor_shape_(o.answers_cursor_shape),
      xterm_(o.xterm) {
    // Puts the emulator into the state the test wants before the program exists. Answers to it are
    // thrown away below, or the program would get them as input.
    if (!o.terminal_setup.empty())
        vterm_input_write(vt_->vt, o.terminal_setup.data(), o.terminal_setup.size());
    vt_->to_program.clear();
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(o.rows);
    ws.ws_col = static_cast<unsigned short>(o.cols);
    // The size is given at the opening, so the program finds the right one from its first query
    // on.
    if (::openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0)
        throw std::runtime_error("openpty failed");
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    std::vector<std::string> env = child_env(o);
    int out_fd = -1;
    if (!o.stdout_file.empty()) {
        // Opened before the fork, so that a failure is thrown in the test and not lost in the
        // child.
        out_fd = ::open(o.stdout_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (out_fd < 0) throw std::runtime_error("cannot create " + o.stdout_file);
    }
    int report[2] = {-1, -1};  // the program's pid, from its parent with job control
    if (o.job_control && ::pipe2(report, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // login_tty starts a new session with this terminal as its controlling one, puts it on
        // descriptors 0 to 2 and closes the descriptor it was given. It gets a duplicate, so
        // slave_ can be closed on its own.
        int tty = ::dup(slave_);
        if (::login_tty(tty) != 0) ::_exit(126);
        ::close(slave_);
        // Must follow login_tty, which has just put the terminal on standard output. The copy made
        // by dup2 is not close-on-exec, so the program keeps it.
        if (out_fd >= 0) ::dup2(out_fd, STDOUT_FILENO);
        rlimit no_core{0, 0};  // tests end programs by crash signals: no core files
        ::setrlimit(RLIMIT_CORE, &no_core);
        // An ignored signal stays ignored over the exec, unlike a handler.
        if (o.nohup) ::signal(SIGHUP, SIG_IGN);
        if (o.job_control) run_as_job(program, args, env, report[1]);
        exec_child(program, args, env);
    }
    if (o.job_control) {
        ::close(report[1]);
        // Blocks until the leader reports. The write end was closed here first, so a leader that
        // dies early gives end of file and not a hang, and its own pid is used instead.
        if (::read(report[0], &program_, sizeof program_) != sizeof program_) program_ = pid_;
        ::close(report[0]);
    } else {
        program_ = pid_;
    }
    if (out_fd >= 0) ::close(out_fd);
    // The slave stays open here too: the input nobody read can be counted after the end.
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
    // Starts the quiet time at the launch, so that wait_settled() has a base before the first
    // output.
    last_output_ms_ = now_ms();
}

pty_session::~pty_session() {
    if (running()) {
        // With job control the program is a process apart from the leader; killing only the leader
        // could leave it running if it ignores SIGHUP.
        if (program_ != pid_) ::kill(program_, SIGKILL);
        ::kill(pid_, SIGKILL);
        // Waits for the end, so that no zombie is left behind.
        reap(true);
    }
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
}

void pty_session::reap(bool block) {
    // The status is taken once: after a successful waitpid the pid is no longer ours to ask about,
    // and the kernel may give it to another process.
    if (pid_ <= 0 || status_.exited || status_.signal != 0) return;
    int ws = 0;
    pid_t r = ::waitpid(pid_, &ws, block ? 0 : WNOHANG);
    if (r == pid_) status_ = status_of(ws);
}

// Collects the exit status as a side effect. With job control it watches the leader, which ends
// after the program does.
bool pty_session::running() {
    reap(false);
    return pid_ > 0 && !status_.exited && status_.signal == 0;
}

void pty_session::send_emulator_output() {
    if (vt_->to_program.empty() || master_ < 0) return;
    std::string bytes;
    // Emptied before the write, so the same bytes cannot go out twice.
    bytes.swap(vt_->to_program);
    if (!answers_cursor_shape_) {
        // DECRQSS answers ("\eP1$r...\e\\") are dropped.
        for (std::size_t at; (at = bytes.find("\x1bP1$r")) != std::string::npos;) {
            std::size_t end = bytes.find("\x1b\\", at);
            bytes.erase(at, end == std::string::npos ? std::string::npos : end + 2 - at);
        }
    }
    write_all(master_, bytes);
}

// Waits up to timeout_ms for output and handles one read of at most 8192 bytes; callers that want
// everything call it in a loop.
void pty_session::pump(int timeout_ms) {
    if (master_ < 0) {  // hung up: only the time passes
        ::poll(nullptr, 0, timeout_ms);
        return;
    }
    pollfd p{master_, POLLIN, 0};
    int r = ::poll(&p, 1, timeout_ms);
    if (r <= 0 || !(p.revents & POLLIN)) return;
    char buf[8192];
    ssize_t n = ::read(master_, buf, sizeof buf);
    if (n <= 0) return;
    // Kept as the program sent it, before the filters below, so output() shows requests the
    // emulator never sees.
    output_.append(buf, std::size_t(n));
    std::string in(buf, std::size_t(n));
    // The emulator is not told of the request for reports of any motion, so it behaves as a
    // terminal without that mode. The 8 is the length of the sequence.
    if (!any_motion_)
        for (std::size_t at; (at = in.find("\x1b[?1003h")) != std::string::npos;) in.erase(at, 8);
    if (xterm_) {
        // What xterm does beyond libvterm: its name, asked by XTVERSION (answered in turn with
        // what libvterm answers), and the marking of modified function keys.
        static const std::string kVersion = "\x1b[>0q", kMark = "\x1b[>2;3m", kUnmark = "\x1b[>2m";
        // What came before the query is fed to the emulator first, so its answers to earlier
        // queries stand before the version in to_program, in the order the program asked.
        for (std::size_t at; (at = in.find(kVersion)) != std::string::npos;) {
            vterm_input_write(vt_->vt, in.data(), at);
            vt_->to_program += "\x1bP>|XTerm(379)\x1b\\";
            in.erase(0, at + kVersion.size());
        }
        // Within one read the later of the two requests wins; with neither, the setting stays as
        // it was.
        std::size_t mark = in.rfind(kMark), unmark = in.rfind(kUnmark);
        if (mark != std::string::npos || unmark != std::string::npos)
            marks_function_keys_ =
                mark != std::string::npos && (unmark == std::string::npos || mark > unmark);
    }
    vterm_input_write(vt_->vt, in.data(), in.size());
    last_output_ms_ = now_ms();
    send_emulator_output();  // answers to the program's queries
}

// Past the emulator, so the bytes arrive as given, whatever modes the program set. After hang_up()
// it does nothing.
void pty_session::raw(const std::string& bytes) {
    if (master_ >= 0) write_all(master_, bytes);
}

// Writes large input while still reading output. If it only wrote, a program blocked on its own
// full output would stop reading, and both sides would wait for ever. Returns false when the
// program ended before taking everything.
bool pty_session::send(const std::string& bytes) {
    int flags = ::fcntl(master_, F_GETFL);
    ::fcntl(master_, F_SETFL, flags | O_NONBLOCK);
    std::size_t off = 0;
    while (off < bytes.size()) {
        pollfd p{master_, POLLIN | POLLOUT, 0};
        if (::poll(&p, 1, 100) <= 0) {
            if (!running()) break;
            continue;
        }
        if (p.revents & POLLIN) pump(0);
        if (p.revents & POLLOUT) {
            ssize_t n = ::write(master_, bytes.data() + off, bytes.size() - off);
            // A write that would block gives -1 here; the loop then polls again from the same
            // offset.
            if (n > 0) off += std::size_t(n);
        }
        if ((p.revents & (POLLHUP | POLLERR)) && !running()) break;
    }
    ::fcntl(master_, F_SETFL, flags);
    return off == bytes.size();
}

void pty_session::key(const std::string& name) {
    // Marks where this key's bytes begin, so the test below does not look at anything pending
    // before them.
    std::size_t from = vt_->to_program.size();
    encode_key(vt_->vt, name, vt_->to_program);
    if (marks_function_keys_) {
        // A function key with a modifier, CSI number ; modifier and P-S or ~: marked with >.
        std::string k = vt_->to_program.substr(from);
        std::size_t semi = k.find(';');
        // Shift+F1 comes as ESC [1;2P: digits and semicolons up to the final letter. Marked, it is
        // ESC [>1;2P.
        bool digits = k.size() > 4 && k.compare(0, 2, "\x1b[") == 0 && semi != std::string::npos &&
                      k.find_first_not_of("0123456789;", 2) == k.size() - 1;
        char final = k.empty() ? 0 : k.back();
        // With ~ the number decides: Ctrl+F5 is 15;5~ and is marked, Ctrl+Delete is 3;5~ and is
        // not. The arrows end in A to D and fall out here.
        bool function =
            final == '~' ? std::atoi(k.c_str() + 2) >= 11 : final >= 'P' && final <= 'S';
        if (digits && function) vt_->to_program.insert(from + 2, ">");
    }
    send_emulator_output();
}

// Characters go as plain bytes, not through the key encoder, so keys with names belong in key().
void pty_session::type(const std::string& utf8_text) {
    raw(utf8_text);
}

// The emulator adds the brackets only if the program has turned bracketed paste on; otherwise the
// text goes alone.
void pty_session::paste(const std::string& utf8_text) {
    vterm_keyboard_start_paste(vt_->vt);
    vt_->to_program += utf8_text;
    vterm_keyboard_end_paste(vt_->vt);
    send_emulator_output();
}

bool pty_session::bracketed_paste() const {
    // The emulator brackets a paste exactly while the mode is set: ask it, and keep nothing.
    std::string kept;
    // Pending bytes are set aside and swapped back afterwards; the trial bracket ends in the local
    // string and is never sent.
    kept.swap(vt_->to_program);
    vterm_keyboard_start_paste(vt_->vt);
    bool on = vt_->to_program.find("\x1b[200~") != std::string::npos;
    vt_->to_program.swap(kept);
    return on;
}

bool pty_session::mouse_reporting() const {
    return vt_->mouse != VTERM_PROP_MOUSE_NONE;
}

namespace {
// libvterm's buttons: 1 left, 2 middle, 3 right.
int vterm_button(int button) {
    // The test's own numbers are 1 for right and 2 for middle; any other value, such as 0, is
    // left.
    return button == 1 ? 3 : button == 2 ? 2 : 1;
}
}  // namespace

// The move comes first because libvterm reports a button at the last position it was told. Tests
// count columns and rows from 1, libvterm from 0 with the row first. False means the program has
// not asked for the mouse, and nothing was sent.
bool pty_session::press(int x, int y, int button) {
    if (!mouse_reporting()) return false;
    vterm_mouse_move(vt_->vt, y - 1, x - 1, VTERM_MOD_NONE);
    vterm_mouse_button(vt_->vt, vterm_button(button), true, VTERM_MOD_NONE);
    send_emulator_output();
    return true;
}

bool pty_session::release(int x, int y, int button) {
    if (!mouse_reporting()) return false;
    vterm_mouse_move(vt_->vt, y - 1, x - 1, VTERM_MOD_NONE);
    vterm_mouse_button(vt_->vt, vterm_button(button), false, VTERM_MOD_NONE);
    send_emulator_output();
    return true;
}

bool pty_session::move(int x, int y) {
    if (!mouse_reporting()) return false;
    vterm_mouse_move(vt_->vt, y - 1, x - 1, VTERM_MOD_NONE);
    send_emulator_output();
    return true;
}

bool pty_session::click(int x, int y, int button) {
    if (!mouse_reporting()) return false;
    vterm_mouse_move(vt_->vt, y - 1, x - 1, VTERM_MOD_NONE);
    vterm_mouse_button(vt_->vt, vterm_button(button), true, VTERM_MOD_NONE);
    vterm_mouse_button(vt_->vt, vterm_button(button), false, VTERM_MOD_NONE);
    send_emulator_output();  // press and release in one write, as a fast click may come
    return true;
}

bool pty_session::drag(int x0, int y0, int x1, int y1, int button) {
    if (!press(x0, y0, button)) return false;
    int x = x0, y = y0;
    while (x != x1 || y != y1) {
        // Both axes step together until one arrives: from (5, 5) to (8, 6) the moves are (6, 6),
        // (7, 6) and (8, 6). The program thus sees a path and not a jump.
        x += x1 > x ? 1 : x1 < x ? -1 : 0;
        y += y1 > y ? 1 : y1 < y ? -1 : 0;
        move(x, y);
    }
    return release(x1, y1, button);
}

// The condition is tried before the deadline is looked at, so it is checked at least once even
// with no time, and once more after the last pump.
bool pty_session::wait_until(const std::function<bool()>& condition, int timeout_ms) {
    long deadline = now_ms() + timeout_ms;
    for (;;) {
        if (condition()) return true;
        long left = deadline - now_ms();
        if (left <= 0) return false;
        // Short slices, because a condition such as the program's end may come true without any
        // output to wake the poll.
        pump(int(std::min(left, 20L)));
        // Drain whatever else is already there before looking again.
        while (master_ >= 0) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) break;
            pump(0);
        }
    }
}

bool pty_session::wait_for_text(const std::string& utf8_text, int timeout_ms) {
    return wait_until([&] { return contains(utf8_text); }, timeout_ms);
}

bool pty_session::wait_settled(int quiet_ms, int timeout_ms) {
    // Output long past would otherwise count as quiet at once. A key sent just before the call
    // thus gets at least half the period to show its effect.
    last_output_ms_ = std::max(last_output_ms_, now_ms() - quiet_ms / 2);
    return wait_until([&] { return now_ms() - last_output_ms_ >= quiet_ms; }, timeout_ms);
}

// Does not end a program that runs on: it returns with timed_out set, and the destructor kills it.
// The flag is set on the copy, so a later call can still succeed.
exit_status pty_session::wait_exit(int timeout_ms) {
    bool ended = wait_until([&] { return !running(); }, timeout_ms);
    // What the program wrote last is still in the terminal: read it all.
    while (master_ >= 0) {
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0 || !(p.revents & POLLIN)) break;
        pump(0);
    }
    exit_status s = status_;
    s.timed_out = !ended;
    return s;
}

std::string pty_session::row_text(int y) const {
    std::string out;
    // One character for each cell, blanks included, so the row keeps its full width. Offsets in
    // the result are bytes, not columns, once a character is not ASCII.
    for (int x = 1; x <= cols_; ++x) pc::append_utf8(out, at(x, y).ch);
    return out;
}

std::string pty_session::screen_text() const {
    std::string out;
    for (int y = 1; y <= rows_; ++y) out += row_text(y) + "\n";
    return out;
}

// Searches row by row, so a text that wraps from one row to the next is not found.
bool pty_session::contains(const std::string& utf8_text) const {
    for (int y = 1; y <= rows_; ++y)
        if (row_text(y).find(utf8_text) != std::string::npos) return true;
    return false;
}

cell pty_session::at(int x, int y) const {
    VTermScreenCell c{};
    cell out;
    // Outside the screen libvterm gives no cell, and the default one is returned.
    if (vterm_screen_get_cell(vt_->screen, VTermPos{y - 1, x - 1}, &c) == 0) return out;
    out.ch = c.chars[0] != 0 ? char32_t(c.chars[0]) : U' ';
    // An index as it is, -1 for the terminal's default and -2 for a direct RGB colour. The default
    // is tested first, since such a colour also carries a type.
    out.fg = VTERM_COLOR_IS_DEFAULT_FG(&c.fg) ? -1
             : VTERM_COLOR_IS_INDEXED(&c.fg)  ? c.fg.indexed.idx
                                              : -2;
    out.bg = VTERM_COLOR_IS_DEFAULT_BG(&c.bg) ? -1
             : VTERM_COLOR_IS_INDEXED(&c.bg)  ? c.bg.indexed.idx
                                              : -2;
    out.bold = c.attrs.bold;
    out.underline = c.attrs.underline != 0;
    out.blink = c.attrs.blink;
    out.reverse = c.attrs.reverse;
    return out;
}

int pty_session::cursor_x() const {
    VTermPos p;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_->vt), &p);
    return p.col + 1;
}

int pty_session::cursor_y() const {
    VTermPos p;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_->vt), &p);
    return p.row + 1;
}

bool pty_session::cursor_visible() const {
    return vt_->cursor_visible;
}
pty_session::shape pty_session::cursor_shape() const {
    return vt_->cursor_shape == VTERM_PROP_CURSORSHAPE_UNDERLINE  ? shape::underline
           : vt_->cursor_shape == VTERM_PROP_CURSORSHAPE_BAR_LEFT ? shape::bar
                                                                  : shape::block;
}

bool pty_session::stopped() const {
    // The state in /proc/PID/stat, after the command's name: T while stopped.
    std::ifstream f("/proc/" + std::to_string(program_) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // The last parenthesis, because the command's name may contain one itself. The state letter
    // follows after a space, hence the 2.
    std::size_t at = stat.rfind(')');
    return at != std::string::npos && at + 2 < stat.size() && stat[at + 2] == 'T';
}

bool pty_session::alternate_screen() const {
    return vt_->altscreen;
}

void pty_session::resize(int rows, int cols) {
    rows_ = rows;
    cols_ = cols;
    // The emulator changes before the kernel tells the program, so the redraw lands on a screen of
    // the new size.
    vterm_set_size(vt_->vt, rows, cols);
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ::ioctl(master_, TIOCSWINSZ, &ws);  // the kernel sends SIGWINCH to the program
}

void pty_session::signal(int sig) {
    ::kill(program_, sig);
}

// A negative pid means the process group. The program leads one either way: through setpgid with
// job control, through login_tty's new session without.
void pty_session::signal_job(int sig) {
    ::kill(-program_, sig);
}

// Closing the master is what a lost connection looks like to the program: the kernel hangs up the
// terminal. From then on pump() only lets time pass, and writes are skipped.
void pty_session::hang_up() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
}

void pty_session::set_tty_modes(const termios& t) {
    ::tcsetattr(slave_, TCSANOW, &t);
}

// Read through the slave end kept open here, so the modes can still be checked after the program
// has ended.
termios pty_session::tty_modes() const {
    termios t{};
    ::tcgetattr(slave_, &t);
    return t;
}

int pty_session::unread_input() const {
    int n = 0;
    ::ioctl(slave_, FIONREAD, &n);
    return n;
}

detached_result run_without_terminal(const std::string& program,
                                     const std::vector<std::string>& args, int timeout_ms) {
    int out[2], err[2];
    // Close-on-exec covers the original ends; the copies on 1 and 2 stay with the program. End of
    // file can then come as soon as the program closes those, since the parent closes its write
    // ends too.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    options o;
    std::vector<std::string> env = child_env(o);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::setsid();  // no controlling terminal
        // A read of standard input gives end of file at once.
        int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        exec_child(program, args, env);
    }
    ::close(out[1]);
    ::close(err[1]);
    detached_result r;
    long deadline = now_ms() + timeout_ms;
    pollfd p[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open_fds = 2;
    while (open_fds > 0 && now_ms() < deadline) {
        if (::poll(p, 2, 50) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            // At end of file a pipe may report POLLHUP without POLLIN, and the read of 0 that
            // closes it is still needed. Closed entries hold -1, which poll skips.
            if (p[i].fd < 0 || !(p[i].revents & (POLLIN | POLLHUP))) continue;
            char buf[4096];
            ssize_t n = ::read(p[i].fd, buf, sizeof buf);
            if (n > 0) {
                (i == 0 ? r.out : r.err).append(buf, std::size_t(n));
            } else {
                ::close(p[i].fd);
                p[i].fd = -1;
                --open_fds;
            }
        }
    }
    int ws = 0;
    // A stream still open means the deadline passed, so the program is killed before the wait
    // below.
    if (open_fds > 0) {
        ::kill(pid, SIGKILL);
        r.status.timed_out = true;
    }
    ::waitpid(pid, &ws, 0);
    // status_of() builds a new status, which would lose the flag.
    bool timed_out = r.status.timed_out;
    r.status = status_of(ws);
    r.status.timed_out = timed_out;
    for (pollfd& f : p)
        if (f.fd >= 0) ::close(f.fd);
    return r;
}

std::string bin_dir() {
    // A variable that is set but empty counts as not set.
    if (const char* d = std::getenv("KORVA_BIN_DIR"); d != nullptr && *d != 0) return d;
    char buf[4096];
    // readlink adds no terminating zero, so the string is built from the length. For /a/b/tests
    // the result is /a/b, the folder of the running test.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string exe(buf, std::size_t(n));
    return exe.substr(0, exe.rfind('/'));
}

}  // namespace e2e
