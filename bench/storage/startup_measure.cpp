// Measures tomehold's start on stores of many books: the time from starting it in a
// pseudo-terminal to its main menu on the screen, and its peak resident memory (VmHWM) once
// the menu is up, then leaves it with the keyboard. Stores are made by the generator.
// Sealed, the store is as tomehold's clean close left it (the start trusts what the seals
// say); with --unsealed, the table's modification time is renewed before each start, as
// another program's edit leaves it (a price changed in a spreadsheet), so the start checks
// every index entry against its record.
//
//   startup_measure [--unsealed] [books ...]   (default: 0 10000 100000 1000000; 5 starts each)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/storage/bookgen.h"
#include "tests/e2e/harness/process_clock.h"
#include "tests/e2e/harness/pty_session.h"

namespace {

long peakkb(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(f, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

using e2e::now_ms;

}  // namespace

int main(int argc, char** argv) {
    std::vector<long> sizes;
    bool unsealed = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--unsealed") {
            unsealed = true;
        } else {
            sizes.push_back(std::atol(argv[i]));
        }
    }
    if (sizes.empty()) sizes = {0, 10000, 100000, 1000000};
    std::printf("%s store\n", unsealed ? "unsealed" : "sealed");
    std::printf("%10s %12s %12s %12s\n", "books", "start, ms", "(median)", "peak RSS, MB");
    for (long n : sizes) {
        char tmpl[] = "/tmp/startup-XXXXXX";
        std::filesystem::path dir = mkdtemp(tmpl);
        std::filesystem::path old = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        if (n > 0 && !benchbooks::makestore(static_cast<uint64_t>(n))) return 1;
        std::vector<double> ms;
        long peak = 0;
        for (int run = 0; run < 5; ++run) {
            if (unsealed && n > 0) utimensat(AT_FDCWD, "TH.DBF", nullptr, 0);
            double t0 = now_ms();
            e2e::pty_session s(TOMEHOLD_PATH, {}, {});
            if (!s.wait_for_text("Main Menu", 60000)) {
                std::fprintf(stderr, "no main menu at %ld books\n", n);
                return 1;
            }
            ms.push_back(now_ms() - t0);
            peak = std::max(peak, peakkb(s.pid()));
            s.key("x");
            s.wait_for_text("Confirm Exit");
            s.key("Enter");
            s.wait_exit();
        }
        std::sort(ms.begin(), ms.end());
        std::printf("%10ld %12.1f %12.1f %12.1f\n", n, ms.front(), ms[ms.size() / 2],
                    peak / 1024.0);
        std::filesystem::current_path(old);
        std::filesystem::remove_all(dir);
    }
    return 0;
}
