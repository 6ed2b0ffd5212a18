// The scrolling list and the viewer over a thousand and over a million rows: opening one
// (frame, rows, scroll bar), a key step (Down at the bottom of the view, which scrolls it by
// a row; PgDn), a wheel step and a typed search, each drawn into the display; the heap each
// holds while shown. The times and the heap should not depend on the number of rows.
//
//   list_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/support/heapcount.h"
#include "bench/support/scripted_machine.h"
#include "korva/olist.h"
#include "korva/oview.h"
#include "korva/video.h"
#include "platform/scripted/scripted_host.h"

namespace {

using benchsupport::machine;

// Rows "Title 0000001" on, searched by number (as a caller's index would find them).
struct numbered : korva::listsource {
    int32_t count;
    char text[32];
    explicit numbered(int32_t n) : count(n) {}
    int32_t rowcount() override { return count; }
    const char* rowtext(int32_t n) override {
        std::snprintf(text, sizeof text, "Title %07ld", long(n));
        return text;
    }
    int32_t findrow(const char* typed, int32_t) override {
        long n = std::atol(typed);
        return n >= 1 && n <= count ? int32_t(n) : 0;
    }
};

// Lines of a report, one in seven wider than the screen, a run on each line's number.
struct lines : korva::viewsource {
    int32_t count;
    char text[160];
    korva::viewrun number{1, 7, 11, 1};
    explicit lines(int32_t n) : count(n) {}
    int32_t linecount() override { return count; }
    korva::viewline line(int32_t n) override {
        int w = std::snprintf(text, sizeof text, "%7ld  %s", long(n),
                              n % 7 ? "stock order shelf copies"
                                    : "stock order shelf copies price reorder source comment "
                                      "stock order shelf copies price reorder source comment");
        korva::viewline l;
        l.text = text;
        l.length = w;
        l.runs = &number;
        l.nruns = 1;
        return l;
    }
};

// A list whose handlers the benchmark calls with a key or a wheel step of its choosing.
struct benchlist : korva::oList {
    benchlist() { setlist(18, 3, 44, 19, 15, 1, 15, 0, 3, 0); }
    int press(int k) {
        keycode = int16_t(k);
        return handle_key_event();
    }
    int turn(int steps) {
        mousew = int16_t(steps);
        return handle_wheel_event();
    }
};

struct benchview : korva::oView {
    benchview() { setview(11, 5, 60, 16, 15, 1, 7, 1); }
    int press(int k) {
        keycode = int16_t(k);
        return handle_key_event();
    }
    int turn(int steps) {
        mousew = int16_t(steps);
        return handle_wheel_event();
    }
};

void BM_list_open(benchmark::State& state) {
    machine();
    numbered rows(int32_t(state.range(0)));
    benchlist l;
    l.setsource(&rows);
    long heap = 0;
    for (auto _ : state) {
        const long before = benchsupport::heapinuse();
        l.openlist();
        heap = benchsupport::heapinuse() - before;
        l.closelist();
    }
    state.counters["heap_while_shown"] = double(heap);
    state.counters["object_bytes"] = double(sizeof(benchlist));
}
BENCHMARK(BM_list_open)->Arg(1000)->Arg(1000000);

// Down with the bar on the last row in view: the view scrolls a row, every row is drawn.
void BM_list_down_scrolling(benchmark::State& state) {
    machine();
    numbered rows(int32_t(state.range(0)));
    benchlist l;
    l.setsource(&rows);
    l.openlist();
    l.press(korva::keys::pgdn);
    for (auto _ : state) {
        if (l.getcurrent() == rows.count) l.press(korva::keys::home);
        l.press(korva::keys::down);
    }
    l.closelist();
}
BENCHMARK(BM_list_down_scrolling)->Arg(1000)->Arg(1000000);

void BM_list_pgdn(benchmark::State& state) {
    machine();
    numbered rows(int32_t(state.range(0)));
    benchlist l;
    l.setsource(&rows);
    l.openlist();
    for (auto _ : state) {
        if (l.getcurrent() == rows.count) l.press(korva::keys::home);
        l.press(korva::keys::pgdn);
    }
    l.closelist();
}
BENCHMARK(BM_list_pgdn)->Arg(1000)->Arg(1000000);

void BM_list_wheel_step(benchmark::State& state) {
    machine();
    numbered rows(int32_t(state.range(0)));
    benchlist l;
    l.setsource(&rows);
    l.openlist();
    int dir = 1;
    long heap_before = benchsupport::heapinuse(), heap_growth = 0;
    for (auto _ : state) {
        if (l.turn(dir) == korva::command::none) dir = -dir;
        heap_growth = std::max(heap_growth, benchsupport::heapinuse() - heap_before);
    }
    state.counters["heap_growth"] = double(heap_growth);
    l.closelist();
}
BENCHMARK(BM_list_wheel_step)->Arg(1000)->Arg(1000000);

// A typed search that jumps far: the row out of view comes to the top.
void BM_list_typed_search(benchmark::State& state) {
    machine();
    numbered rows(int32_t(state.range(0)));
    benchlist l;
    l.setsource(&rows);
    l.openlist();
    bool far = true;
    for (auto _ : state) {
        l.cleartyped();
        for (const char* c = far ? "900" : "1"; *c != '\0'; ++c) l.press(uchar(*c));
        far = !far;
    }
    l.closelist();
}
BENCHMARK(BM_list_typed_search)->Arg(1000)->Arg(1000000);

void BM_view_open(benchmark::State& state) {
    machine();
    lines text(int32_t(state.range(0)));
    benchview v;
    v.setsource(&text);
    long heap = 0;
    for (auto _ : state) {
        const long before = benchsupport::heapinuse();
        v.openview();
        heap = benchsupport::heapinuse() - before;
        v.closeview();
    }
    state.counters["heap_while_shown"] = double(heap);
    state.counters["object_bytes"] = double(sizeof(benchview));
}
BENCHMARK(BM_view_open)->Arg(1000)->Arg(1000000);

void BM_view_wheel_step(benchmark::State& state) {
    machine();
    lines text(int32_t(state.range(0)));
    benchview v;
    v.setsource(&text);
    v.openview();
    int dir = 1;
    for (auto _ : state)
        if (v.turn(dir) == korva::command::none) dir = -dir;
    v.closeview();
}
BENCHMARK(BM_view_wheel_step)->Arg(1000)->Arg(1000000);

void BM_view_pgdn(benchmark::State& state) {
    machine();
    lines text(int32_t(state.range(0)));
    benchview v;
    v.setsource(&text);
    v.openview();
    for (auto _ : state)
        if (v.press(korva::keys::pgdn) == korva::command::none) v.press(korva::keys::home);
    v.closeview();
}
BENCHMARK(BM_view_pgdn)->Arg(1000)->Arg(1000000);

}  // namespace
