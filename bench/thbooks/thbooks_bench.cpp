// thbooks on a store of a million books (bench/storage/bookgen.h): finding a book by its
// ISBN and the books of a title prefix once the store is open, as find does them, and the
// open itself: the reader's first read (the lock, the table looked at, both indexes opened
// for reading), with the files sealed as tomehold's clean close leaves them, and unsealed,
// as while a tomehold adds books (the indexes' key order is then checked as they load).
// A listing of every book while a writer adds books: the reader's time, and the longest a
// writer waited behind it. bench/thbooks/measure.sh times the whole commands on such a store.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "bench/storage/bookgen.h"
#include "tomehold/store/bookstore.h"
#include "tomehold/thbooks/storereader.h"

namespace {

constexpr uint64_t kBooks = 1000000;

struct store {
    std::filesystem::path dir, old;
    store() {
        char tmpl[] = "/tmp/thbooks-bench-XXXXXX";
        dir = mkdtemp(tmpl);
        old = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        if (!benchbooks::makestore(kBooks)) std::abort();
        ::sync();
    }
    ~store() {
        std::filesystem::current_path(old);
        std::filesystem::remove_all(dir);
    }
};

store& shop() {
    static store s;
    return s;
}

std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// A book's number from the loop's count, spread over the store.
uint64_t nth(uint64_t i) {
    return (i * 7919 + 13) % kBooks;
}

void BM_FindIsbnOnceOpen(benchmark::State& state) {
    shop();
    storereader reader;
    if (!reader.open(storereader::both)) std::abort();
    uint64_t i = 0, found = 0;
    for (auto _ : state) {
        auto r = reader.keymatches(kIsbnField, trimmed(benchbooks::isbn(nth(i++))), true);
        found += r.size();
        benchmark::DoNotOptimize(r);
    }
    if (found != i) state.SkipWithError("a book was not found");
}
BENCHMARK(BM_FindIsbnOnceOpen)->Unit(benchmark::kMicrosecond);

// The title without its last digit: the book and those whose number continues it.
void BM_FindTitlePrefixOnceOpen(benchmark::State& state) {
    shop();
    storereader reader;
    if (!reader.open(storereader::both)) std::abort();
    uint64_t i = 0, found = 0;
    for (auto _ : state) {
        std::string t = trimmed(benchbooks::title(nth(i++) + 10));
        t.pop_back();
        auto r = reader.keymatches(kTitleField, t, false);
        found += r.size();
        benchmark::DoNotOptimize(r);
    }
    state.counters["books found"] = benchmark::Counter(double(found) / double(i));
}
BENCHMARK(BM_FindTitlePrefixOnceOpen)->Unit(benchmark::kMicrosecond);

void BM_OpenForFinding(benchmark::State& state) {
    shop();
    const bool sealed = state.range(0) != 0;
    for (auto _ : state) {
        if (!sealed) {
            // Any write breaks a seal; a new modification time is one.
            state.PauseTiming();
            for (const char* f : {kIsbnIndexName, kTitleIndexName})
                utimensat(AT_FDCWD, f, nullptr, 0);
            state.ResumeTiming();
        }
        storereader reader;
        if (!reader.open(storereader::both)) std::abort();
        reader.endfirst();
    }
    state.SetLabel(sealed ? "sealed" : "unsealed");
}
BENCHMARK(BM_OpenForFinding)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5);

// Every book listed as list and export read them (one hold of the reader's lock while the
// records are copied out) while a writer, another process as tomehold is, adds books as fast
// as it can (its table synced once at the end, so that an add is a few microseconds and its
// time is its wait): the time of a listing, and the longest add, the longest a writer waited
// behind a reader; with reading:0 the writer alone, for its own longest add.
void BM_WriterWaitBehindListing(benchmark::State& state) {
    shop();
    const bool reading = state.range(0) != 0;
    // New books, never one a run before this one added.
    static uint64_t next = kBooks + 5000000;
    int stop[2], report[2];
    if (pipe(stop) != 0 || pipe(report) != 0) std::abort();
    const pid_t writer = fork();
    if (writer == 0) {
        ::close(stop[1]);
        fcntl(stop[0], F_SETFL, O_NONBLOCK);
        bookstore s;
        if (!s.open(kThbooksProgram).ok) _exit(1);
        std::string why;
        s.groupsyncs(true, &why);
        int64_t counts[2] = {0, 0};  // the longest add in nanoseconds, the adds
        char c;
        if (write(report[1], &c, 1) != 1) _exit(1);  // open: the listings may begin
        for (uint64_t n = next; read(stop[0], &c, 1) < 0; ++n) {
            bookrecord r;
            std::memcpy(r.bytes, benchbooks::record(n).data(), kBookRecordLen);
            const auto t0 = std::chrono::steady_clock::now();
            if (s.add(r).stored != 1) _exit(1);
            const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now() - t0)
                                   .count();
            counts[0] = std::max(counts[0], ns);
            ++counts[1];
        }
        s.close();
        if (write(report[1], counts, sizeof counts) != sizeof counts) _exit(1);
        _exit(0);
    }
    ::close(stop[0]);
    ::close(report[1]);
    char c;
    if (read(report[0], &c, 1) != 1) std::abort();
    size_t books = 0;
    double longest = 0;
    for (auto _ : state) {
        if (!reading) {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            continue;
        }
        const auto t0 = std::chrono::steady_clock::now();
        storereader reader;
        if (!reader.open(storereader::none)) std::abort();
        reader.endfirst();
        books = 0;
        reader.each([&](int32_t, const bookrecord&) {
            ++books;
            return true;
        });
        longest = std::max(longest, std::chrono::duration<double, std::milli>(
                                        std::chrono::steady_clock::now() - t0)
                                        .count());
    }
    ::close(stop[1]);
    int64_t counts[2] = {0, 0};
    if (read(report[0], counts, sizeof counts) != sizeof counts) std::abort();
    ::close(report[0]);
    waitpid(writer, nullptr, 0);
    next += uint64_t(counts[1]);
    state.SetLabel(reading ? "a listing at a time" : "no reader");
    state.counters["books listed"] = double(books);
    state.counters["adds"] = double(counts[1]);
    state.counters["longest add ms"] = double(counts[0]) / 1e6;
    state.counters["longest listing ms"] = longest;
}
BENCHMARK(BM_WriterWaitBehindListing)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("reading")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
