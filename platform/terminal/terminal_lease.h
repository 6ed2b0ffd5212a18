// The terminal is borrowed and always given back.
//
// Once a host takes the terminal, the lease makes sure it is given back however the process
// ends: at exit (an atexit step, so exit() from anywhere works), on SIGINT, SIGTERM, SIGHUP,
// SIGQUIT and on the crash signals (SEGV, ABRT, BUS, FPE, ILL), after which the signal is
// raised again with its default action. Signals the process ignores stay ignored.
//
// While the terminal is taken, what the program writes to standard output or standard error
// on that terminal would land on the program's screen and vanish with it; so it is kept
// aside and written out after the terminal is given back, where the shell shows it.
#pragma once

namespace pc::term {

// A stop (SIGTSTP) gives the terminal back for the time the program is stopped. The signal
// handler only notes it, so that it never interrupts drawing or a signal mask the program
// holds; the host calls `lease_stop_if_asked` where it waits or pauses, which gives the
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
// Acts on a stop or continue noted since the last call.
void lease_stop_if_asked();

}  // namespace pc::term
