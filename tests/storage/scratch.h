// Helpers for the storage tests: a fresh working directory per test (the table forms its
// file name from a bare name, so files are made in the current directory), whole-file
// reads and writes, and running code in a child under a file size limit.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/temp_workdir.h"

namespace storagetest {

using bytes = std::vector<unsigned char>;

inline bytes readall(const std::string& path) {
    bytes out;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        int c;
        while ((c = std::fgetc(f)) != EOF) out.push_back(static_cast<unsigned char>(c));
        std::fclose(f);
    }
    return out;
}

inline void writeall(const std::string& path, const bytes& data) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (!data.empty()) {
        ASSERT_EQ(std::fwrite(data.data(), 1, data.size(), f), data.size());
    }
    std::fclose(f);
}

inline bool exists(const std::string& path) {
    return std::filesystem::exists(path);
}

inline uint32_t le32(const bytes& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// Runs fn in a child process whose files may not grow past limit bytes (SIGXFSZ ignored, so
// writes fail with EFBIG); returns fn's result, or -1000 when the child died.
inline int underlimit(rlim_t limit, const std::function<int()>& fn) {
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit rl{limit, limit};
        setrlimit(RLIMIT_FSIZE, &rl);
        _exit(fn() & 0xFF);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1000;
}

// Runs fn in a child process as a user without privileges (nobody, when the tests run as
// root, which may write any file), so that file permissions hold; returns fn's result, or
// -1000 when the child died.
inline int asplainuser(const std::function<int()>& fn) {
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        if (geteuid() == 0) {
            chmod(".", 0755);
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(0xFF);
        }
        _exit(fn() & 0xFF);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1000;
}

// Each test runs in a fresh, empty working directory.
using scratch = test_support::temp_workdir;

}  // namespace storagetest
