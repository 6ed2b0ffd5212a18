// demo_options: --help and --version of the demonstration programs, answered before the
// screen is taken. It needs the standard library alone, so that the demonstrations build on
// the installed library as they stand; KORVA_VERSION comes from the build.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifndef KORVA_VERSION
#define KORVA_VERSION "1.0"
#endif

// Whether the command line asks for --help or --version (before "--"), which is then
// printed on standard output: the exit status in *status, 0, or 1 when standard output could
// not be written (said on standard error).
inline bool demo_answered(int argc, char** argv, const char* program, const char* usage,
                          int* status) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) return false;
        const bool help = std::strcmp(argv[i], "--help") == 0;
        if (!help && std::strcmp(argv[i], "--version") != 0) continue;
        if (help) {
            std::fputs(usage, stdout);
        } else {
            std::printf("%s (KORVA) %s\n", program, KORVA_VERSION);
        }
        *status = 0;
        errno = 0;
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            std::fprintf(stderr, "%s: standard output: %s\n", program,
                         std::strerror(errno != 0 ? errno : EIO));
            *status = 1;
        }
        return true;
    }
    return false;
}

// The end of a demonstration's output on standard output: 0, or 1 when it could not be
// written (said on standard error).
inline int demo_endoutput(const char* program) {
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    std::fprintf(stderr, "%s: standard output: %s\n", program,
                 std::strerror(errno != 0 ? errno : EIO));
    return 1;
}
