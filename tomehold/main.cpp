// tomehold: the book-inventory keeper. Its data files (TH.DBF, Th.001, Th.002) live in the
// current directory; command-line arguments are ignored.
#include "tomehold/bookapp.h"

int main() {
    bookapp app;
    app.run();
    return 0;
}
