// tomehold: the book-inventory keeper. Its data files (TH.DBF, Th.001, Th.002) live in the
// current directory; command-line arguments are ignored.
#include <csignal>

#include "tomehold/bookapp.h"

int main() {
    // A write past the file-size limit fails like one on a full disk, and is said as one,
    // instead of ending the program in the middle of storing a book.
    std::signal(SIGXFSZ, SIG_IGN);
    bookapp app;
    app.run();
    return 0;
}
