// What the tests of the store's programs share: thcheck run as a user runs it, with its exit
// status and what it printed; books added through the store as tomehold adds them; programs
// started to run beside the test, and whether a reader waits for a change of the store.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "storage/storelock.h"
#include "tests/support/run_command.h"
#include "tests/tomehold/crash_books.h"
#include "tomehold/store/bookstore.h"

extern char** environ;

namespace store_programs {

struct result {
    int status;
    std::string out;
    bool operator==(const result&) const = default;
};

inline std::ostream& operator<<(std::ostream& o, const result& r) {
    return o << "status " << r.status << ", \"" << r.out << "\"";
}

// thcheck with these arguments in the current directory; its standard output and error.
inline result thcheck(const std::string& args = "") {
    result r;
    r.out =
        test_support::command_output(std::string(THCHECK_PATH) + " " + args + " 2>&1", &r.status);
    return r;
}

// Books from to to - 1 of a run, added to the open store s.
inline void addbooks(bookstore& s, int run, int from, int to) {
    for (int n = from; n < to; ++n) {
        bookrecord r = crash_test::recordof(crash_test::nthbook(run, n));
        ASSERT_EQ(s.add(r).stored, 1) << "book " << n << " of run " << run;
    }
}

// Books 0 to n - 1 of a run, added to the store in the current directory.
inline void addbooks(int run, int n) {
    bookstore s;
    ASSERT_TRUE(s.open().ok);
    addbooks(s, run, 0, n);
}

// Runs a program with its standard output and error in the file out; its process id.
inline pid_t spawn(const std::vector<std::string>& argv, const char* out) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, STDOUT_FILENO, STDERR_FILENO);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    std::fflush(nullptr);
    EXPECT_EQ(posix_spawn(&pid, args[0], &fa, nullptr, args.data(), environ), 0);
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

// The exit status of a program spawned, once it ends; -1 when a signal ended it.
inline int waitstatus(pid_t pid) {
    int st = 0;
    EXPECT_EQ(waitpid(pid, &st, 0), pid);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// Whether a reader waits for the store's change to end: it holds the turn byte meanwhile.
inline bool readerwaiting() {
    int fd = ::open(kTableFile, O_RDONLY | O_CLOEXEC);
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = storage::kTurnByte;
    fl.l_len = 1;
    bool waiting = fd >= 0 && fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type == F_RDLCK;
    if (fd >= 0) ::close(fd);
    return waiting;
}

}  // namespace store_programs
