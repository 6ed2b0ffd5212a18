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
// records are copied out) while a writer adds books as fast as it can (its table synced once
// at the end, so that an add is a few microseconds and its time is its wait): the time of a
// listing, and the longest add, the longest a writer waited behind a reader.
void BM_WriterWaitBehindListing(benchmark::State& state) {
    shop();
    bookstore writer;
    if (!writer.open(kThbooksProgram).ok) std::abort();
    std::string why;
    writer.groupsyncs(true, &why);
    std::atomic<bool> stop{false};
    std::atomic<int64_t> longest{0}, adds{0};
    std::thread adding([&] {
        for (uint64_t n = kBooks + 5000000; !stop; ++n) {
            bookrecord r;
            std::memcpy(r.bytes, benchbooks::record(n).data(), kBookRecordLen);
            const auto t0 = std::chrono::steady_clock::now();
            if (writer.add(r).stored != 1) std::abort();
            const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now() - t0)
                                   .count();
            longest = std::max<int64_t>(longest, ns);
            ++adds;
        }
    });
    size_t books = 0;
    for (auto _ : state) {
        storereader reader;
        if (!reader.open(storereader::none)) std::abort();
        reader.endfirst();
        books = 0;
        reader.each([&](int32_t, const bookrecord&) {
            ++books;
            return true;
        });
    }
    stop = true;
    adding.join();
    writer.close();
    state.counters["books listed"] = double(books);
    state.counters["adds"] = double(adds);
    state.counters["longest add ms"] = double(longest) / 1e6;
}
BENCHMARK(BM_WriterWaitBehindListing)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
