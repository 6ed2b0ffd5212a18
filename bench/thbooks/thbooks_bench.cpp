// thbooks on a store of a million books (bench/storage/bookgen.h): finding a book by its
// ISBN and the books of a title prefix once the store is open, as find does them, and the
// open itself: the reader's first read (the lock, the table looked at, both indexes opened
// for reading), with the files sealed as tomehold's clean close leaves them, and unsealed,
// as while a tomehold adds books (the indexes' key order is then checked as they load).
// The ISBN rule's look-up of every written form, for a book stored and one not, and the walks
// of the indexes that tomehold's start and thcheck make for their notes.
// A listing of every book while a writer adds books: the reader's time, and the longest a
// writer waited behind it. The Usage Report over a million transactions beside them.
// bench/thbooks/measure.sh times the whole commands on such a store.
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
#include "tomehold/store/isbn.h"
#include "tomehold/store/storenotes.h"
#include "tomehold/store/translog.h"
#include "tomehold/store/usage.h"
#include "tomehold/thbooks/storereader.h"
#include "tomehold/thbooks/usageread.h"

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

// The same books through the ISBN rule's look-up, as find, show, edit, delete and every add's
// duplicate test make it: the key as typed, then every written form of its digits (and of the
// other form of a valid ISBN), found through the index alone. Typed with hyphens, the key as
// typed is no key, and the forms find the book.
void BM_FindIsbnEveryForm(benchmark::State& state) {
    shop();
    storereader reader;
    if (!reader.open(storereader::both)) std::abort();
    const bool hyphens = state.range(0) != 0;
    uint64_t i = 0, found = 0;
    for (auto _ : state) {
        std::string typed = trimmed(benchbooks::isbn(nth(i++)));
        if (hyphens)
            typed = typed.substr(0, 3) + "-" + typed.substr(3, 2) + "-" + typed.substr(5, 4) + "-" +
                    typed.substr(9, 3) + "-" + typed.substr(12);
        auto r = reader.isbnmatches(typed);
        found += r.size();
        benchmark::DoNotOptimize(r);
    }
    if (found != i) state.SkipWithError("a book was not found");
    state.SetLabel(hyphens ? "typed with hyphens" : "as stored");
}
BENCHMARK(BM_FindIsbnEveryForm)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// An ISBN the store does not hold, as an add's duplicate test meets every new book: a valid
// ISBN-10 (979 books have none), so both forms are looked for.
void BM_FindIsbnNotStored(benchmark::State& state) {
    shop();
    storereader reader;
    if (!reader.open(storereader::both)) std::abort();
    uint64_t i = 0, found = 0;
    for (auto _ : state) {
        char nine[16];
        std::snprintf(nine, sizeof nine, "%09llu",
                      static_cast<unsigned long long>((nth(i++) * 104729ull) % 1000000000ull));
        const std::string typed = std::string(nine) + isbn10check(nine);
        auto r = reader.isbnmatches(typed);
        found += r.size();
        benchmark::DoNotOptimize(r);
    }
    state.counters["found"] = benchmark::Counter(double(found));
}
BENCHMARK(BM_FindIsbnNotStored)->Unit(benchmark::kMicrosecond);

// What tomehold's start and thcheck say besides repairs: the ISBNs not in digit form (the ISBN
// index read straight through, at every start), and the titles several books share (a walk of
// the title index's list, made only when a settings file says editions was on and is off).
void BM_StoreNotes(benchmark::State& state) {
    shop();
    const int which = int(state.range(0));
    for (auto _ : state) {
        int32_t n = 0;
        if (which == 0) n = int32_t(scanisbns(kIsbnIndexName, kIsbnKeyLen).notindigits.size());
        if (which == 1) {
            keyindex titles(storage::exactpath, kTitleIndexName, kTitleKeyLen, true);
            n = sharedkeycount(titles);
        }
        benchmark::DoNotOptimize(n);
    }
    state.SetLabel(which == 0 ? "ISBNs not in digit form" : "titles shared");
}
BENCHMARK(BM_StoreNotes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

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

// A million transactions in THLOG.DBF beside the million books, made once: sales of a
// hundred thousand of the books over the last 90 days, with returns, deliveries and counts
// among them, every one of them in the report's period.
constexpr int64_t kTransactions = 1000000;
constexpr uint64_t kSoldBooks = 100000;

void maketransactions() {
    static bool made = false;
    if (made) return;
    shop();
    std::filesystem::remove(kLogFile);
    int err = 0;
    if (!makelogtable(&err)) std::abort();
    const int32_t today = logclock().date;
    dbtable log(kLogName, 0, 8192);
    for (int64_t g = 0; g < kTransactions; ++g) {
        const std::string isbn = benchbooks::isbn(nth(uint64_t(g) % kSoldBooks));
        const int kinds = int(g % 20);
        const txkind k = kinds < 16   ? txkind::sale
                         : kinds < 18 ? txkind::customerreturn
                         : kinds < 19 ? txkind::receipt
                                      : txkind::count;
        const logrecord rec = makelog({dayofnumber(daynumber(today) - int32_t(g % 90)), 36000},
                                      isbn.c_str(), k, 10, "9.99", {false, 50}, {true, 0});
        if (log.appendrec(rec.bytes) < 0) std::abort();
    }
    log.sync();
    ::sync();
    made = true;
}

// The Usage Report of the last 90 days over a million transactions and a million books, as
// thbooks report usage reads it (its output aside): the transactions table read once, each of
// the hundred thousand books sold found through the ISBN index and copied out, under one hold
// of the reader's lock; then sorted.
void BM_UsageReport(benchmark::State& state) {
    maketransactions();
    size_t books = 0;
    for (auto _ : state) {
        std::vector<usagerow> rows;
        int64_t damaged = 0;
        std::string why;
        if (!readusage(lastdays(90, logclock().date), &rows, &damaged, &why) || damaged != 0)
            state.SkipWithError(why.c_str());
        books = rows.size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["books"] = double(books);
    state.counters["transactions"] = double(kTransactions);
}
BENCHMARK(BM_UsageReport)->Unit(benchmark::kMillisecond)->Iterations(5);

// The transactions table alone, read once and summed per ISBN.
void BM_UsageTally(benchmark::State& state) {
    maketransactions();
    for (auto _ : state) {
        salestally tally;
        std::string why;
        if (!tallysales(kLogFile, lastdays(90, logclock().date), &tally, &why))
            state.SkipWithError(why.c_str());
        benchmark::DoNotOptimize(tally);
    }
}
BENCHMARK(BM_UsageTally)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
