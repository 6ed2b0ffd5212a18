/*
 * Answers --help and --version, and checks that standard output was really written. Both answers
 * go through printandend to endstdout, which turns a failed write into the caller's failing
 * status.
 */
#include "cli/standard.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace cli {

const char* version() {
    return KORVA_VERSION;
}

asked standardoption(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        // What follows -- is not looked at: "thbooks -- --help" gives run.
        if (a == "--") break;
        if (a == "--help") return asked::help;
        if (a == "--version") return asked::version;
    }
    return asked::run;
}

std::string versionline(const char* program, const char* package) {
    return std::string(program) + " (" + package + ") " + version() + "\n";
}

bool answered(int argc, char** argv, const char* program, const char* package,
              const std::string& usage, int failstatus, int* status) {
    switch (standardoption(argc, argv)) {
        case asked::help:
            *status = printandend(program, usage, failstatus);
            return true;
        case asked::version:
            *status = printandend(program, versionline(program, package), failstatus);
            return true;
        case asked::run:
            break;
    }
    return false;
}

int printandend(const char* program, const std::string& text, int failstatus) {
    // The count is not needed here: a failed write sets the stream's error flag, which endstdout
    // tests.
    std::fwrite(text.data(), 1, text.size(), stdout);
    return endstdout(program, 0, failstatus);
}

int endstdout(const char* program, int status, int failstatus) {
    // fflush can succeed though an earlier write failed; ferror still tells, but with errno left
    // at 0 the message falls back to EIO.
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    const int err = errno;
    if (flushed && !std::ferror(stdout)) return status;
    std::fprintf(stderr, "%s: standard output: %s\n", program, std::strerror(err != 0 ? err : EIO));
    return failstatus;
}

}  // namespace cli
