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

// Takes the lease; `give_back` restores the terminal and is called at most once.
void lease_begin(void (*give_back)());
// Gives the terminal back now (the host going away); later calls do nothing.
void lease_end();

}  // namespace pc::term
