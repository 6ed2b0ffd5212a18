// The find window of Edit Books and Delete Books over stores of a thousand and a million
// books: opening it (frame, every row in view, the scroll bar), a key step (Down at the
// bottom of the view, which scrolls it; PgDn; End), a thumb's drag step (the bar to a far
// place), a typed title's start and a scanned ISBN (a key each, a search each); and the heap
// the window holds while shown. Each should take well under a frame (16 ms), and neither the
// times nor the heap should grow with the store. The stores are made once, in a folder of
// the benchmark's own, and removed at its end. The first opening after the store's open is
// measured apart: it is the first question of places the index's view answers.
//
//   find_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "bench/storage/bookgen.h"
#include "bench/support/heapcount.h"
#include "bench/support/scripted_machine.h"
#include "korva/key.h"
#include "korva/video.h"
#include "platform/scripted/scripted_host.h"
#include "tomehold/findwindow.h"
#include "tomehold/store/bookstore.h"

namespace {

using benchsupport::machine;

// The benchmark's folder, removed when the program ends.
struct scratch {
    std::string dir;
    scratch() {
        std::string t = (std::filesystem::temp_directory_path() / "find_bench-XXXXXX").string();
        if (mkdtemp(t.data()) != nullptr) dir = t;
    }
    ~scratch() {
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
};

// The store of n books, made once and kept open (as tomehold keeps its store).
bookstore& books(int64_t n) {
    static scratch top;
    static std::map<int64_t, std::unique_ptr<bookstore>> open;
    auto& s = open[n];
    if (!s) {
        const std::string dir = top.dir + "/" + std::to_string(n);
        std::filesystem::create_directory(dir);
        const std::string here = std::filesystem::current_path().string();
        if (chdir(dir.c_str()) != 0 || !benchbooks::makestore(uint64_t(n))) std::abort();
        s = std::make_unique<bookstore>();
        if (!s->open().ok) std::abort();
        if (chdir(here.c_str()) != 0) std::abort();
    }
    return *s;
}

// The folder of a store of n books made once, apart from the one kept open.
std::string storefolder(int64_t n) {
    static scratch top;
    static std::map<int64_t, std::string> made;
    std::string& dir = made[n];
    if (dir.empty()) {
        dir = top.dir + "/" + std::to_string(n);
        std::filesystem::create_directory(dir);
        const std::string here = std::filesystem::current_path().string();
        if (chdir(dir.c_str()) != 0 || !benchbooks::makestore(uint64_t(n))) std::abort();
        if (chdir(here.c_str()) != 0) std::abort();
    }
    return dir;
}

// A find window whose handler the benchmark calls with a key of its choosing.
struct benchfind : findwindow {
    explicit benchfind(bookstore& s) : findwindow(s, " Edit Books ", "Enter: edit the book") {}
    int press(int k) {
        keycode = int16_t(k);
        return handle_key_event();
    }
    void type(const std::string& s) {
        cleartyped();
        for (char c : s) press(uchar(c));
    }
};

void BM_find_open(benchmark::State& state) {
    machine();
    bookstore& s = books(state.range(0));
    long heap = 0;
    for (auto _ : state) {
        const long before = benchsupport::heapinuse();
        benchfind f(s);
        f.openlist();
        heap = benchsupport::heapinuse() - before;
        f.close();
    }
    state.counters["heap_while_shown"] = double(heap);
    state.counters["object_bytes"] = double(sizeof(benchfind));
    state.counters["books"] = double(s.count());
}
BENCHMARK(BM_find_open)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// The first opening after the store's open (which is not timed): the first question of
// places the index's view answers, from the key order the store's last close wrote.
void BM_find_first_open(benchmark::State& state) {
    machine();
    const std::string dir = storefolder(state.range(0));
    const std::string here = std::filesystem::current_path().string();
    if (chdir(dir.c_str()) != 0) std::abort();
    for (auto _ : state) {
        state.PauseTiming();
        auto s = std::make_unique<bookstore>();
        if (!s->open().ok) std::abort();
        state.ResumeTiming();
        {
            benchfind f(*s);
            f.openlist();
            f.close();
        }
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
    }
    if (chdir(here.c_str()) != 0) std::abort();
}
BENCHMARK(BM_find_first_open)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Down with the bar on the last row in view: the view scrolls a row, every row is drawn.
void BM_find_down_scrolling(benchmark::State& state) {
    machine();
    benchfind f(books(state.range(0)));
    f.openlist();
    f.press(korva::keys::pgdn);
    long heap_before = benchsupport::heapinuse(), heap_growth = 0;
    for (auto _ : state) {
        if (f.getcurrent() == f.getcount()) f.press(korva::keys::home);
        f.press(korva::keys::down);
        heap_growth = std::max(heap_growth, benchsupport::heapinuse() - heap_before);
    }
    state.counters["heap_growth"] = double(heap_growth);
    f.close();
}
BENCHMARK(BM_find_down_scrolling)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void BM_find_pgdn(benchmark::State& state) {
    machine();
    benchfind f(books(state.range(0)));
    f.openlist();
    for (auto _ : state) {
        if (f.getcurrent() == f.getcount()) f.press(korva::keys::home);
        f.press(korva::keys::pgdn);
    }
    f.close();
}
BENCHMARK(BM_find_pgdn)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void BM_find_end_home(benchmark::State& state) {
    machine();
    benchfind f(books(state.range(0)));
    f.openlist();
    bool end = true;
    for (auto _ : state) {
        f.press(end ? korva::keys::end : korva::keys::home);
        end = !end;
    }
    f.close();
}
BENCHMARK(BM_find_end_home)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// The thumb dragged: each step puts the view at another far place, drawn whole.
void BM_find_thumb_step(benchmark::State& state) {
    machine();
    benchfind f(books(state.range(0)));
    f.openlist();
    uint32_t at = 1;
    for (auto _ : state) {
        at = at * 1103515245u + 12345u;
        f.setcurrent(int32_t(at % uint32_t(f.getcount())) + 1);
    }
    f.close();
}
BENCHMARK(BM_find_thumb_step)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// A title's start typed, a key a search: "the s" (the capitals found as titles have them).
void BM_find_typed_title(benchmark::State& state) {
    machine();
    benchfind f(books(state.range(0)));
    f.openlist();
    for (auto _ : state) f.type("the s");
    state.counters["keys"] =
        benchmark::Counter(5.0 * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    f.close();
}
BENCHMARK(BM_find_typed_title)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// A scanned ISBN, thirteen digits, a key a search; the last finds the book anywhere.
void BM_find_scanned_isbn(benchmark::State& state) {
    machine();
    bookstore& s = books(state.range(0));
    benchfind f(s);
    f.openlist();
    uint64_t i = 0;
    for (auto _ : state) {
        std::string isbn = benchbooks::isbn(i++ * 7919 % uint64_t(state.range(0)));
        isbn.resize(13);
        f.type(isbn);
    }
    state.counters["keys"] =
        benchmark::Counter(13.0 * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    f.close();
}
BENCHMARK(BM_find_scanned_isbn)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

}  // namespace
