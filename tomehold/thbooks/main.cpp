// thbooks: the shop's command-line tools over tomehold's book store (TH.DBF, Th.001, Th.002
// in the current folder, or in the folder of -C): find, list, show, report, export and
// import books, safely beside a running tomehold. `thbooks --help` lists the commands; the
// manual page thbooks(1) tells the rest.
#include <csignal>

#include "tomehold/thbooks/commands.h"

int main(int argc, char** argv) {
    // A write past the file-size limit fails like one on a full disk, and is said as one.
    std::signal(SIGXFSZ, SIG_IGN);
    return thbooks(argc, argv);
}
