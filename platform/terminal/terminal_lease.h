// The terminal is borrowed and always given back.
//
// Once a host takes the terminal, the lease makes sure it is given back however the process
// ends:
// - at exit (an atexit step, so exit() from anywhere works);
// - on SIGINT, SIGTERM and SIGHUP: the handler only notes the signal and wakes the host's
//   wait; the host acts on it where the program waits or pauses next (`lease_act_if_asked`),
//   so that what the program holds these signals off for (a book being stored) is finished
//   first. Then the terminal is given back in full and the signal raised again with its
//   default action, so the process ends as that signal ends it. A second one while the first
//   waits is acted on at once, as a crash is (a program that never waits can still be ended);
// - on SIGQUIT and the crash signals (SEGV, ABRT, BUS, FPE, ILL): the handler calls nothing
//   but async-signal-safe functions, since the crash may have come inside stdio, malloc or
//   ncurses: it writes the restore bytes the host made beforehand with write(2), sets the
//   saved tty modes with tcsetattr and drops pending input with tcflush, then raises the
//   signal again with its default action;
// - when the terminal is gone (`lease_end_by_hangup`): as on SIGHUP, whatever SIGHUP's
//   disposition (a program started under nohup ends too, instead of spinning on a terminal
//   that answers every read with an end).
// Signals the process ignores stay ignored.
//
// While the terminal is taken, what the program writes to standard output or standard error
// on that terminal would land on the program's screen and vanish with it; so it is kept
// aside and written out after the terminal is given back, where the shell shows it.
#pragma once

#include <termios.h>

#include <string>

namespace pc::term {

// A stop (SIGTSTP) gives the terminal back for the time the program is stopped. The signal
// handler only notes it, so that it never interrupts drawing or a signal mask the program
// holds; the host calls `lease_act_if_asked` where it waits or pauses, which gives the
// terminal back with `suspend`, stops the process as SIGTSTP's default action would, and
// when it continues takes the terminal again with `resume`. A continue after a stop from
// elsewhere (SIGSTOP) also calls `resume`: the shell may have changed the terminal. Once the
// final give back has begun, a stop is the default one and nothing is taken again.
struct lease_steps {
    void (*give_back)();  // restores the terminal for good; called at most once
    void (*suspend)();    // gives it back for a stop
    void (*resume)();     // takes it again and redraws
};

// Takes the lease.
void lease_begin(const lease_steps& steps);
// Gives the terminal back now (the host going away); later calls do nothing.
void lease_end();

// What a crash handler restores: `bytes` written to `tty_fd` (at most 1 KiB are kept), then
// the tty set to `modes`. The host sets them once it has the terminal and again when they
// change; the handler uses the last whole set.
void lease_set_restore(int tty_fd, const std::string& bytes, const termios& modes);

// Readable once a signal was noted: the host polls it beside the terminal, so that a wait
// ends at once. -1 before the lease begins.
int lease_wake_fd();
// Acts on what was noted since the last call: an end signal, a stop, a continue.
void lease_act_if_asked();

// Whether a stop can stop the program: SIGTSTP is not ignored, and its process group is a
// job of a shell's job control (not the group of its session's leader, which a stop never
// stops and nothing could continue).
bool lease_can_stop();
// The suspend key (Ctrl+Z): stops the program's process group, as the terminal's own
// suspend character does, at the next `lease_act_if_asked`. Nothing where it cannot stop.
void lease_stop_for_key();

// The terminal is gone: gives back what can be given back and ends the process as SIGHUP
// does, whatever SIGHUP's disposition and mask.
[[noreturn]] void lease_end_by_hangup();

}  // namespace pc::term
