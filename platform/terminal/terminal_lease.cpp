#include "platform/terminal/terminal_lease.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace pc::term {
namespace {

lease_steps steps{};
volatile std::sig_atomic_t taken = 0;
volatile std::sig_atomic_t stop_asked = 0, continued = 0;

constexpr int kSignals[] = {SIGINT,  SIGTERM, SIGHUP, SIGQUIT, SIGSEGV,
                            SIGABRT, SIGBUS,  SIGFPE, SIGILL};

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

// Only calls that are safe in a signal handler.
void write_out(kept_stream& k) {
    if (k.store < 0) return;
    dup2(k.saved, k.fd);
    char buf[4096];
    lseek(k.store, 0, SEEK_SET);
    ssize_t n;
    while ((n = read(k.store, buf, sizeof buf)) > 0) {
        for (ssize_t off = 0; off < n;) {
            ssize_t w = write(k.fd, buf + off, size_t(n - off));
            if (w <= 0) break;
            off += w;
        }
    }
    close(k.store);
    close(k.saved);
    k.store = k.saved = -1;
}

void give_back(bool in_signal) {
    if (taken == 0) return;
    taken = 0;
    if (!in_signal) {
        std::fflush(stdout);
        std::fflush(stderr);
    }
    if (steps.give_back != nullptr) steps.give_back();
    for (kept_stream& k : kept) write_out(k);
    // From now on a stop is the default one.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(SIGTSTP, &dfl, nullptr);
}

void on_stop(int) {
    if (taken != 0) {
        stop_asked = 1;
        return;
    }
    // The terminal is given back already (or being given back): stop now, as by default.
    int saved = errno;
    std::signal(SIGTSTP, SIG_DFL);
    std::raise(SIGTSTP);  // delivered once this handler returns
    errno = saved;
}

void on_continue(int) {
    continued = 1;
}

void install(int sig, void (*handler)(int)) {
    struct sigaction old {};
    sigaction(sig, nullptr, &old);
    if (old.sa_handler == SIG_IGN) return;
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
}

void on_signal(int sig) {
    give_back(true);
    std::signal(sig, SIG_DFL);
    std::raise(sig);  // delivered with the default action once this handler returns
}

void at_exit() {
    give_back(false);
}

}  // namespace

void lease_begin(const lease_steps& s) {
    static bool registered = false;
    steps = s;
    if (!registered) {
        registered = true;
        std::atexit(at_exit);
        for (int sig : kSignals) install(sig, on_signal);
        install(SIGCONT, on_continue);
    }
    install(SIGTSTP, on_stop);
    std::fflush(stdout);
    std::fflush(stderr);
    for (kept_stream& k : kept) keep_aside(k);
    taken = 1;
}

void lease_end() {
    give_back(false);
}

void lease_stop_if_asked() {
    if (stop_asked != 0 && taken != 0) {
        stop_asked = 0;
        steps.suspend();
        // Stop as SIGTSTP's default action does: the shell sees the job stopped.
        struct sigaction dfl {
        }, mine{};
        dfl.sa_handler = SIG_DFL;
        sigemptyset(&dfl.sa_mask);
        sigaction(SIGTSTP, &dfl, &mine);
        sigset_t tstp, old;
        sigemptyset(&tstp);
        sigaddset(&tstp, SIGTSTP);
        sigprocmask(SIG_UNBLOCK, &tstp, &old);
        std::raise(SIGTSTP);
        sigprocmask(SIG_SETMASK, &old, nullptr);
        // Continued (or the final give back began meanwhile: then stay as it left things).
        if (taken == 0) return;
        sigaction(SIGTSTP, &mine, nullptr);
        continued = 1;
    }
    if (continued != 0) {
        continued = 0;
        if (taken != 0) steps.resume();
    }
}

}  // namespace pc::term
