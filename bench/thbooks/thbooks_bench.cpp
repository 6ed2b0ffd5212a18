// thbooks on a store of a million books (bench/storage/bookgen.h): finding a book by its
// ISBN and the books of a title prefix once the store is open, as find does them, and the
// open itself: the reader's first read (the lock, the table looked at, both indexes opened
// for reading), with the files sealed as tomehold's clean close leaves them, and unsealed,
// as while a tomehold adds books (the indexes' key order is then checked as they load).
// The ISBN rule's look-up of every written form, for a book stored and one not, and the walks
// of both indexes that tomehold's start and thcheck make for their notes.
// bench/thbooks/measure.sh times the whole commands on such a store.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/storage/bookgen.h"
#include "tomehold/store/bookstore.h"
#include "tomehold/store/isbn.h"
#include "tomehold/store/storenotes.h"
#include "tomehold/thbooks/indexwalk.h"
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
        auto r =
            keymatches(reader.isbnindex(), trimmed(benchbooks::isbn(nth(i++))), true, kIsbnKeyLen);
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
        auto r = findisbn(reader.isbnindex(), typed, kIsbnKeyLen);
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
        auto r = findisbn(reader.isbnindex(), typed, kIsbnKeyLen);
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
        storereader reader;
        if (!reader.open(storereader::both)) std::abort();
        int32_t n = 0;
        if (which == 0) n = int32_t(notindigitrecords(kIsbnIndexName, kIsbnKeyLen).size());
        if (which == 1) n = sharedkeycount(reader.titleindex());
        benchmark::DoNotOptimize(n);
        reader.endfirst();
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
        auto r = keymatches(reader.titleindex(), t, false, kTitleKeyLen);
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

}  // namespace

BENCHMARK_MAIN();
