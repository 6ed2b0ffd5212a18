// makestore N [DIR]: a book store of N books in DIR (the current directory by default), for
// measuring the programs on large stores: the files adding N books would leave, made in
// seconds instead of hours.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/storage/bookgen.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: makestore N [DIR]\n");
        return 2;
    }
    if (argc == 3 && chdir(argv[2]) != 0) {
        std::fprintf(stderr, "makestore: %s: %s\n", argv[2], std::strerror(errno));
        return 2;
    }
    if (!benchbooks::makestore(std::strtoull(argv[1], nullptr, 10))) {
        std::fprintf(stderr, "makestore: the store could not be written\n");
        return 1;
    }
    return 0;
}
