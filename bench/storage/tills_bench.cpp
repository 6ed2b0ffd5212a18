// Several writers on one store, measured through bookstore as the programs call it:
//   BM_Add/alone, BM_Add/beside: an add (durable, as Add Books makes it; or in a group, as
//     an import does) with no other program on the store, and with another open on it and
//     idle, looking at the store twice a second as tomehold's screens do;
//   BM_FollowOneAdd: bringing a view of a store of N books up to date after another program
//     added one book to it;
//   BM_Writers: W processes adding B books each at once, against one adding W x B (the
//     total time; each writer's throughput is books / time).
// Each runs in a folder of its own under TMPDIR.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/storage/bookgen.h"
#include "tomehold/store/bookstore.h"

namespace {

// A folder of its own, made and entered; left and removed at the end.
struct scratch {
    std::filesystem::path dir, before;
    scratch() {
        before = std::filesystem::current_path();
        std::string t = (std::filesystem::temp_directory_path() / "tills-bench.XXXXXX").string();
        if (mkdtemp(t.data()) == nullptr) std::abort();
        dir = t;
        std::filesystem::current_path(dir);
    }
    ~scratch() {
        std::filesystem::current_path(before);
        std::filesystem::remove_all(dir);
    }
};

bookrecord bookof(uint64_t i) {
    bookrecord r;
    const std::string rec = benchbooks::record(i);
    std::memcpy(r.bytes, rec.data(), kBookRecordLen);
    return r;
}

// Another program on the store, idle: it looks at the store every 500 ms (bookstore::refresh)
// until it is ended.
pid_t idleprogram() {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        bookstore s;
        if (!s.open().ok) _exit(1);
        for (;;) {
            s.refresh();
            usleep(500'000);
        }
    }
    usleep(200'000);
    return pid;
}

void end(pid_t pid) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// state.range(0): 1 with another program idle beside; range(1): 1 for grouped adds.
void BM_Add(benchmark::State& state) {
    scratch here;
    const bool beside = state.range(0) != 0, grouped = state.range(1) != 0;
    {
        bookstore s;
        if (!s.open().ok) std::abort();
    }
    const pid_t other = beside ? idleprogram() : -1;
    bookstore s;
    if (!s.open().ok) std::abort();
    std::string why;
    if (grouped) s.groupsyncs(true, &why);
    uint64_t i = 0;
    for (auto _ : state) {
        bookrecord r = bookof(i++);
        if (s.add(r).stored != 1) state.SkipWithError("not stored");
        if (grouped && i % 4096 == 0) s.commit(&why);
    }
    s.close();
    if (other > 0) end(other);
    state.SetLabel(std::string(beside ? "beside an idle program" : "alone") +
                   (grouped ? ", grouped" : ", durable"));
}
BENCHMARK(BM_Add)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);

// Another program's add, then this one's look: the look alone is timed.
void BM_FollowOneAdd(benchmark::State& state) {
    scratch here;
    const uint64_t books = uint64_t(state.range(0));
    if (!benchbooks::makestore(books)) {
        state.SkipWithError("the store could not be made");
        return;
    }
    bookstore mine, theirs;
    const bookstore::opening a = mine.open(), b = theirs.open();
    if (!a.ok || !b.ok) {
        state.SkipWithError((std::string(a.text) + b.text).c_str());
        return;
    }
    std::string why;
    theirs.groupsyncs(true, &why);
    uint64_t i = books;
    for (auto _ : state) {
        state.PauseTiming();
        bookrecord r = bookof(i++);
        if (theirs.add(r).stored != 1) state.SkipWithError("not stored");
        state.ResumeTiming();
        if (!mine.refresh()) state.SkipWithError("the add was not seen");
    }
    if (mine.count() != theirs.count()) state.SkipWithError("the views differ");
    state.SetLabel(std::to_string(books) + " books");
}
BENCHMARK(BM_FollowOneAdd)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

// range(0) writers adding range(1) books each at once, in processes of their own, grouped
// (an import's adds) or durable (range(2)); the time until the last is done.
void BM_Writers(benchmark::State& state) {
    const int writers = int(state.range(0));
    const uint64_t each = uint64_t(state.range(1));
    const bool grouped = state.range(2) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        scratch here;
        {
            bookstore s;
            if (!s.open().ok) std::abort();
        }
        state.ResumeTiming();
        std::vector<pid_t> kids;
        std::fflush(nullptr);
        for (int w = 0; w < writers; ++w) {
            const pid_t pid = fork();
            if (pid == 0) {
                bookstore s;
                if (!s.open().ok) _exit(1);
                std::string why;
                if (grouped) s.groupsyncs(true, &why);
                for (uint64_t n = 0; n < each; ++n) {
                    bookrecord r = bookof(uint64_t(w) * each + n);
                    if (s.add(r).stored != 1) _exit(2);
                    if (grouped && n % 4096 == 4095) s.commit(&why);
                }
                s.close();
                _exit(0);
            }
            kids.push_back(pid);
        }
        for (pid_t k : kids) {
            int st = 0;
            waitpid(k, &st, 0);
            if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) state.SkipWithError("a writer failed");
        }
        state.PauseTiming();
        {
            bookstore s;
            if (!s.open().ok || uint64_t(s.count()) != each * uint64_t(writers))
                state.SkipWithError("books missing");
        }
        state.ResumeTiming();
    }
    state.counters["books_per_s_each"] =
        benchmark::Counter(double(each), benchmark::Counter::kIsIterationInvariantRate);
    state.SetLabel(std::to_string(writers) + " x " + std::to_string(each) +
                   (grouped ? ", grouped" : ", durable"));
}
BENCHMARK(BM_Writers)
    ->Args({1, 20'000, 1})
    ->Args({2, 10'000, 1})
    ->Args({1, 2'000, 0})
    ->Args({2, 1'000, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
