// The host of every program that links the terminal host: the controlling terminal, or the
// headless host when there is none, or its description is unknown or cannot place the
// cursor (TERM=dumb): such a program ends as it waits for input, with one line.
#include <fcntl.h>
#include <unistd.h>

#include "platform/host.h"
#include "platform/terminal/headless_host.h"
#include "platform/terminal/terminal_host.h"

namespace pc {

host* make_default_host() {
    static host* the_host = []() -> host* {
        int fd = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            static term::headless_host h("there is no terminal");
            return &h;
        }
        term::terminal_facts facts = term::read_terminal_facts(fd);
        if (!facts.known || !facts.addressable) {
            // A description without cursor addressing (dumb) cannot show a screen.
            close(fd);
            static term::headless_host h("the terminal type '" + facts.type + "' is " +
                                         (facts.known ? "not a full-screen terminal" : "unknown"));
            return &h;
        }
        static term::terminal_host t(fd, facts);
        return &t;
    }();
    return the_host;
}

}  // namespace pc
