// tomehold: the book-inventory keeper. Its data files (TH.DBF, Th.001, Th.002) live in the
// current folder, or in the one -C DIR or TOMEHOLD_DIR names; in a folder without them it
// asks before it makes them.
#include <csignal>
#include <cstdio>
#include <string>

#include "cli/folder.h"
#include "cli/standard.h"
#include "tomehold/bookapp.h"

namespace {

constexpr const char* kSynopsis =
    "usage: tomehold [-C DIR]\n"
    "       tomehold --help | --version\n";
constexpr const char* kDescription =
    "Keeps a bookshop's inventory, full-screen in the terminal: the books in TH.DBF, with\n"
    "the indexes Th.001 (ISBN) and Th.002 (title), in the current folder. -C DIR works as\n"
    "if started in DIR; without -C, TOMEHOLD_DIR names the folder. In a folder without\n"
    "books it asks before it makes them.\n";

int refused(const std::string& why) {
    std::fprintf(stderr, "tomehold: %s\n%s", why.c_str(), kSynopsis);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (int status; cli::answered(argc, argv, "tomehold", "tomehold",
                                  std::string(kSynopsis) + "\n" + kDescription, 1, &status))
        return status;
    cli::folder folder;
    for (int i = 1; i < argc; ++i) {
        if (!folder.take(argc, argv, i)) return refused(std::string("unknown argument ") + argv[i]);
        if (folder.missing()) return refused("-C needs a folder");
    }
    std::string why;
    if (!folder.enter(&why)) {
        std::fprintf(stderr, "tomehold: %s\n", why.c_str());
        return 1;
    }
    // A write past the file-size limit fails like one on a full disk, and is said as one,
    // instead of ending the program in the middle of storing a book.
    std::signal(SIGXFSZ, SIG_IGN);
    bookapp app(bookapp::newstore::ask);
    app.run();
    return 0;
}
