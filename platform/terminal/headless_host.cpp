/*
 * Ends the process when input is awaited, while sleep still pauses for the time asked.
 */
#include "platform/terminal/headless_host.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace pc::term {

void no_input_without_terminal(const std::string& why) {
    std::fprintf(stderr, "%s: waits for keyboard input, but %s\n", program_invocation_short_name,
                 why.c_str());
    std::exit(1);
}

void headless_host::wait(input_sink&, wait_kind) {
    no_input_without_terminal(why_);
}

void headless_host::sleep(int ms) {
    if (ms <= 0) return;
    // For example, 1500 ms gives 1 s and 500000000 ns.
    timespec t{ms / 1000, long(ms % 1000) * 1000000L};
    // A signal leaves the unslept remainder in t, so the retry does not start over.
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

}  // namespace pc::term
