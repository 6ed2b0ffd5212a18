// One step of dragging a window, against one memcpy of the screen: the step puts the
// background back where the window was, saves the background at the new place, shows the
// window image there (all in the virtual screen) and copies the virtual screen to the
// display. The 30 x 8 window alternates between two places 10 columns apart.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/support/scripted_machine.h"
#include "korva/oscreen.h"
#include "korva/video.h"
#include "platform/memory.h"
#include "platform/scripted/scripted_host.h"

namespace {

constexpr int kBytes = 80 * 25 * 2;

using benchsupport::machine;

void BM_memcpy_screen(benchmark::State& state) {
    machine();
    static uint8_t src[kBytes];
    uint8_t* dst = pc::display_memory();
    for (auto _ : state) {
        std::memcpy(dst, src, kBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_memcpy_screen);

// restore background, show the window image, copy the virtual screen to the display
void BM_drag_step(benchmark::State& state) {
    machine();
    oScreen s;
    s.absfillscreen(7, 1, 0xB1);
    s.absdrawbox(10, 5, 39, 12, 15, 1, 1);
    image window, under;
    s.save_image(10, 5, 39, 12, window);
    s.activate_virtual();
    s.absfillscreen(7, 1, 0xB1);
    s.save_image(10, 5, 39, 12, under);
    int x = 10;
    for (auto _ : state) {
        s.show_image(x, 5, under);
        const int nx = x == 10 ? 20 : 10;
        delete[] under.cells;
        s.save_image(nx, 5, nx + 29, 12, under);
        s.show_image(nx, 5, window);
        s.display_virtual();
        x = nx;
        benchmark::ClobberMemory();
    }
    s.deactivate_virtual();
    delete[] window.cells;
    delete[] under.cells;
}
BENCHMARK(BM_drag_step);

// The same step without saving the new background: the three transfers alone.
void BM_drag_step_transfers_only(benchmark::State& state) {
    machine();
    oScreen s;
    image window, under;
    s.save_image(10, 5, 39, 12, window);
    s.activate_virtual();
    s.save_image(20, 5, 49, 12, under);
    for (auto _ : state) {
        s.show_image(20, 5, under);
        s.show_image(10, 5, window);
        s.display_virtual();
        benchmark::ClobberMemory();
    }
    s.deactivate_virtual();
    delete[] window.cells;
    delete[] under.cells;
}
BENCHMARK(BM_drag_step_transfers_only);

}  // namespace
