// The cell writers against a plain memcpy of the same bytes: a full 80 x 25 screen written
// row by row (25 calls of 80 cells), as the drawing operations do.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "korva/cellwriters.h"
#include "korva/video.h"
#include "platform/memory.h"

namespace {

// Two bytes a cell, so a screen is 25 * 80 * 2 = 4000 bytes, the amount each benchmark here counts
// for one iteration.
constexpr int kRows = 25, kCols = 80, kBytes = kRows * kCols * 2;

// Sets the row width in bytes, 2 * 80 = 160. A filter can run one benchmark alone, so each writer
// benchmark sets it before its loop and relies on no other having done so.
void prepare() {
    FWIDTH = 2 * kCols;
}

void BM_memcpy_screen(benchmark::State& state) {
    static uint8_t src[kBytes];
    uint8_t* dst = pc::display_memory();
    for (auto _ : state) {
        std::memcpy(dst, src, kBytes);
        // Makes the compiler take the display as read here; otherwise it could drop the copies as
        // dead stores.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
    // kIsRate divides by the elapsed time, so 2000 cells an iteration come out as cells per
    // second.
    state.counters["cells"] =
        benchmark::Counter(double(state.iterations()) * kRows * kCols, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_memcpy_screen);

void BM_fastwritestr_screen(benchmark::State& state) {
    prepare();
    std::string row(kCols, 'x');
    for (auto _ : state) {
        for (int y = 1; y <= kRows; ++y) fastwritestr(1, y, 15, 1, row.c_str(), pc::kColourSeg, 0);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
    state.counters["cells"] =
        benchmark::Counter(double(state.iterations()) * kRows * kCols, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_fastwritestr_screen);

void BM_plainwritestr_screen(benchmark::State& state) {
    prepare();
    std::string row(kCols, 'y');
    for (auto _ : state) {
        for (int y = 1; y <= kRows; ++y) plainwritestr(1, y, row.c_str(), pc::kColourSeg, 0);
        benchmark::ClobberMemory();
    }
    // No colours are passed to this writer, but both bytes of a cell are counted as in the others,
    // so equal rates mean equal time per screen.
    state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_plainwritestr_screen);

void BM_fastattrib_screen(benchmark::State& state) {
    prepare();
    for (auto _ : state) {
        // The row goes first here, while the string and character writers take the column first.
        for (int y = 1; y <= kRows; ++y) fastattrib(y, 1, kCols, 14, 1, pc::kColourSeg, 0);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_fastattrib_screen);

void BM_fastwritech_screen(benchmark::State& state) {
    prepare();
    for (auto _ : state) {
        // One call a cell makes 2000 calls a screen against 25 for the row writers, so the cost of
        // the call itself weighs most here.
        for (int y = 1; y <= kRows; ++y)
            for (int x = 1; x <= kCols; ++x) fastwritech(x, y, 15, 1, 'z', pc::kColourSeg, 0);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_fastwritech_screen);

void BM_shadowchar_screen(benchmark::State& state) {
    prepare();
    for (auto _ : state) {
        for (int y = 1; y <= kRows; ++y)
            for (int x = 1; x <= kCols; ++x) shadowchar(x, y, pc::kColourSeg, 0);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_shadowchar_screen);

}  // namespace
