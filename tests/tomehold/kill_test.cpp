// A kill at any instant loses no stored book. A program adds books through the book store in
// a loop (bookadder) and is killed at a random instant, again and again, on the same files;
// after a restart (the store's start-up check and repair, half of the time on files sealed
// as they are) every book whose add had returned is in the table and in both indexes, the
// checker finds nothing, and more books are taken.
//
// KORVA_KILLS sets the number of kills (a bounded round by default); the figures of a round
// are printed at its end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/temp_workdir.h"
#include "tests/tomehold/crash_support.h"

namespace {

class Kill : public test_support::temp_workdir {};

int kills() {
    const char* n = std::getenv("KORVA_KILLS");
    return n != nullptr && std::atoi(n) > 0 ? std::atoi(n) : 200;
}

struct child {
    pid_t pid;
    int out;
};

child startadder(int run) {
    int p[2];
    EXPECT_EQ(pipe(p), 0);
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(p[1], STDOUT_FILENO);
        int err = open("adder.log", O_WRONLY | O_CREAT | O_APPEND, 0644);
        dup2(err, STDERR_FILENO);
        close(p[0]);
        std::string r = std::to_string(run);
        execl(BOOKADDER_PATH, "bookadder", r.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(p[1]);
    return {pid, p[0]};
}

TEST_F(Kill, NoStoredBookIsLostWhateverInstantTheProcessDies) {
    std::set<std::pair<std::string, std::string>> stored;
    {
        bookstore s;
        ASSERT_TRUE(s.open().ok);
        for (int n = 0; n < 1000; ++n) {
            bookrecord r = crash_test::recordof(crash_test::nthbook(0, n));
            ASSERT_EQ(s.add(r).stored, 1);
            stored.insert(crash_test::nthbook(0, n));
        }
    }
    std::mt19937 rng(20261221u);
    std::map<std::string, int> repaired;
    int checked = 0, refused = 0;
    const int rounds = kills();
    for (int k = 1; k <= rounds; ++k) {
        child c = startadder(k);
        std::this_thread::sleep_for(std::chrono::microseconds(1000 + rng() % 29000));
        kill(c.pid, SIGKILL);
        int st = 0;
        waitpid(c.pid, &st, 0);
        std::string out;
        char buf[4096];
        ssize_t n;
        while ((n = read(c.out, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
        close(c.out);
        std::istringstream lines(out);
        std::string line;
        while (std::getline(lines, line)) stored.insert(crash_test::nthbook(k, std::stoi(line)));
        if (!(WIFSIGNALED(st) && WTERMSIG(st) == SIGKILL)) {
            ++refused;
            ADD_FAILURE() << "run " << k << " ended by itself: see adder.log";
        }
        // Half the time the next run's own start-up meets what the kill left. Of the
        // restarts checked here, half find the files with the seals a clean close would
        // have given them, so that the start-up's trusted path meets the same damage.
        if (rng() % 2 == 0 && k != rounds) continue;
        ++checked;
        const bool sealed = rng() % 2 == 0;
        for (const std::string& said : crash_test::restartandcheck(stored, k, sealed)) {
            for (const std::string& kind : crash_test::repairkinds(said)) {
                ++repaired[kind + (sealed ? " (sealed)" : "")];
            }
        }
        stored.insert(crash_test::nthbook(k, 99999999));
        if (HasFailure()) break;
    }
    std::ifstream log("adder.log");
    for (std::string line; std::getline(log, line);) {
        if (line.rfind("tomehold: ", 0) != 0) continue;
        for (const std::string& kind : crash_test::repairkinds(line)) ++repaired[kind];
    }
    std::printf(
        "kills %d, restarts checked %d, books that must survive %zu, lost 0 unless "
        "reported above, refused %d\n",
        rounds, checked, stored.size(), refused);
    for (const auto& [kind, n] : repaired) std::printf("  %5d  %s\n", n, kind.c_str());
}

}  // namespace
