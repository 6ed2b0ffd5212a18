#include "platform/terminal/terminal_lease.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pc::term {
namespace {

lease_steps steps{};
volatile std::sig_atomic_t taken = 0;
// The restore bytes stand for the terminal now: it is taken and not given back for a stop.
volatile std::sig_atomic_t armed = 0;
volatile std::sig_atomic_t stop_asked = 0, stop_group = 0, continued = 0;
volatile std::sig_atomic_t end_asked = 0;  // the end signal noted, 0 for none
bool tstp_ignored = false;
int wake[2] = {-1, -1};

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kCrashSignals[] = {SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

// The crash handler's restore, in two slots: a new set is written into the slot not in use
// and then named, so a handler never reads a half-written one.
constexpr std::size_t kMostRestore = 1024;
struct restore_set {
    int fd = -1;
    char bytes[kMostRestore] = {};
    std::size_t n = 0;
    termios modes{};
};
restore_set restores[2];
volatile std::sig_atomic_t current_restore = 0;

// Standard output and error kept aside while the terminal is taken: fd 1 and 2 point at a
// memory file; `saved` are the originals.
struct kept_stream {
    int fd;
    int saved = -1;
    int store = -1;
};
kept_stream kept[2] = {{STDOUT_FILENO}, {STDERR_FILENO}};

void keep_aside(kept_stream& k) {
    if (isatty(k.fd) == 0) return;
    k.store = memfd_create("korva-kept-output", MFD_CLOEXEC);
    if (k.store < 0) return;
    k.saved = dup(k.fd);
    if (k.saved < 0 || dup2(k.store, k.fd) < 0) {
        close(k.store);
        k.store = -1;
        return;
    }
}

// Everything from here to the handlers calls only functions that are safe in a signal
// handler.
void write_all(int fd, const char* s, std::size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, s, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        s += w;
        n -= std::size_t(w);
    }
}

void write_out(kept_stream& k) {
    if (k.store < 0) return;
    dup2(k.saved, k.fd);
    char buf[4096];
    lseek(k.store, 0, SEEK_SET);
    ssize_t n;
    while ((n = read(k.store, buf, sizeof buf)) > 0) write_all(k.fd, buf, std::size_t(n));
    close(k.store);
    close(k.saved);
    k.store = k.saved = -1;
}

void wake_up() {
    if (wake[1] < 0) return;
    char c = 1;
    ssize_t r = write(wake[1], &c, 1);  // a full pipe wakes the wait all the same
    (void)r;
}

void set_default(int sig) {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
}

// The terminal as the shell had it, from what the host left for this moment.
void emergency_restore() {
    const restore_set& r = restores[current_restore];
    if (armed != 0 && r.fd >= 0) {
        write_all(r.fd, r.bytes, r.n);
        tcsetattr(r.fd, TCSANOW, &r.modes);
        tcflush(r.fd, TCIFLUSH);
    }
    armed = 0;
    taken = 0;
    for (kept_stream& k : kept) write_out(k);
}

// Ends the process by `sig` with its default action, once this handler returns (the signal
// is blocked while its handler runs).
void raise_default(int sig) {
    set_default(sig);
    raise(sig);
}

void on_crash(int sig) {
    int saved = errno;
    emergency_restore();
    raise_default(sig);
    errno = saved;
}

void on_end(int sig) {
    int saved = errno;
    if (taken == 0 || end_asked != 0) {
        // Given back already (the default action is all that is left), or asked twice.
        emergency_restore();
        raise_default(sig);
    } else {
        end_asked = sig;
        wake_up();
    }
    errno = saved;
}

void on_stop(int) {
    int saved = errno;
    if (taken != 0) {
        stop_asked = 1;
        wake_up();
    } else {
        // The terminal is given back already (or being given back): stop now, as by default.
        raise_default(SIGTSTP);  // delivered once this handler returns
    }
    errno = saved;
}

void on_continue(int) {
    int saved = errno;
    continued = 1;
    wake_up();
    errno = saved;
}

// Installs `handler` unless the process ignores `sig`; whether it did.
bool install(int sig, void (*handler)(int)) {
    struct sigaction old {};
    sigaction(sig, nullptr, &old);
    if (old.sa_handler == SIG_IGN) return false;
    struct sigaction sa {};
    sa.sa_handler = handler;
    // The program's own calls go on after a handler; the host's waits end (poll, nanosleep).
    sa.sa_flags = SA_RESTART;
    // No handler of the lease runs inside another.
    sigemptyset(&sa.sa_mask);
    for (int s : kEndSignals) sigaddset(&sa.sa_mask, s);
    for (int s : kCrashSignals) sigaddset(&sa.sa_mask, s);
    sigaddset(&sa.sa_mask, SIGTSTP);
    sigaddset(&sa.sa_mask, SIGCONT);
    sigaction(sig, &sa, nullptr);
    return true;
}

void give_back() {
    if (taken == 0) return;
    taken = 0;
    std::fflush(stdout);
    std::fflush(stderr);
    if (steps.give_back != nullptr) steps.give_back();
    armed = 0;
    for (kept_stream& k : kept) write_out(k);
    // From now on a stop is the default one.
    set_default(SIGTSTP);
}

// Gives the terminal back in full and ends the process by `sig`, as its default action.
[[noreturn]] void end_by(int sig) {
    give_back();
    set_default(sig);
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, sig);
    sigprocmask(SIG_UNBLOCK, &s, nullptr);
    raise(sig);
    _exit(128 + sig);  // not reached: the default action of these signals ends the process
}

void at_exit() {
    give_back();
    // An end signal noted after the program's last wait: it ends the process as it would.
    if (int sig = end_asked; sig != 0) end_by(sig);
}

void drain_wake() {
    char buf[64];
    while (wake[0] >= 0 && read(wake[0], buf, sizeof buf) > 0) {
    }
}

}  // namespace

void lease_begin(const lease_steps& s) {
    static bool registered = false;
    steps = s;
    if (!registered) {
        registered = true;
        if (pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0) wake[0] = wake[1] = -1;
        std::atexit(at_exit);
        for (int sig : kEndSignals) install(sig, on_end);
        for (int sig : kCrashSignals) install(sig, on_crash);
        install(SIGCONT, on_continue);
    }
    tstp_ignored = !install(SIGTSTP, on_stop);
    std::fflush(stdout);
    std::fflush(stderr);
    for (kept_stream& k : kept) keep_aside(k);
    end_asked = 0;
    taken = 1;
}

void lease_end() {
    give_back();
}

void lease_set_restore(int tty_fd, const std::string& bytes, const termios& modes) {
    int next = 1 - current_restore;
    restore_set& r = restores[next];
    r.fd = tty_fd;
    r.n = bytes.size() < kMostRestore ? bytes.size() : kMostRestore;
    std::memcpy(r.bytes, bytes.data(), r.n);
    r.modes = modes;
    current_restore = next;
    if (taken != 0) armed = 1;
}

int lease_wake_fd() {
    return wake[0];
}

void lease_act_if_asked() {
    drain_wake();
    if (end_asked != 0 && taken != 0) end_by(end_asked);
    if (stop_asked != 0 && taken != 0) {
        stop_asked = 0;
        bool group = stop_group != 0;
        stop_group = 0;
        armed = 0;
        steps.suspend();
        // Stop as SIGTSTP's default action does: the shell sees the job stopped. The suspend
        // key stops the whole group, as the terminal's suspend character does.
        struct sigaction dfl {
        }, mine{};
        dfl.sa_handler = SIG_DFL;
        sigemptyset(&dfl.sa_mask);
        sigaction(SIGTSTP, &dfl, &mine);
        sigset_t tstp, old;
        sigemptyset(&tstp);
        sigaddset(&tstp, SIGTSTP);
        sigprocmask(SIG_UNBLOCK, &tstp, &old);
        if (group)
            kill(0, SIGTSTP);
        else
            raise(SIGTSTP);
        sigprocmask(SIG_SETMASK, &old, nullptr);
        // Continued (or the final give back began meanwhile: then stay as it left things).
        if (taken == 0) return;
        sigaction(SIGTSTP, &mine, nullptr);
        continued = 1;
    }
    if (continued != 0) {
        continued = 0;
        if (taken != 0) {
            steps.resume();
            armed = 1;
        }
        drain_wake();
    }
    // An end that came meanwhile (while stopped).
    if (end_asked != 0 && taken != 0) end_by(end_asked);
}

bool lease_can_stop() {
    return !tstp_ignored && getpgrp() != getsid(0);
}

void lease_stop_for_key() {
    if (taken == 0 || !lease_can_stop()) return;
    stop_group = 1;
    stop_asked = 1;
}

void lease_end_by_hangup() {
    end_by(SIGHUP);
}

}  // namespace pc::term
