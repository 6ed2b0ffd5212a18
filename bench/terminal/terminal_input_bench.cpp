// What decoding the terminal's input costs, the way the host reads it: 100,000 mouse motion
// reports (SGR and X10) fed a byte at a time, and a 1 MiB OSC string skipped in blocks.
// The end-to-end figures (through a pseudo-terminal into a program) are e2e_terminal_cost's.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/terminal/key_decoder.h"

namespace {

constexpr int kReports = 100000;

std::string storm(bool sgr) {
    std::string bytes;
    for (int i = 0; i < kReports; ++i) {
        int x = 1 + i % 80, y = 1 + (i / 80) % 24;
        if (sgr)
            bytes += "\x1b[<35;" + std::to_string(x) + ";" + std::to_string(y) + "M";
        else
            bytes += std::string("\x1b[M") + char(32 + 35) + char(32 + x) + char(32 + y);
    }
    return bytes;
}

void decode_storm(benchmark::State& state, bool sgr) {
    const std::string bytes = storm(sgr);
    std::vector<pc::input_event> out;
    out.reserve(kReports);
    for (auto _ : state) {
        pc::term::key_decoder d(true, true);
        out.clear();
        for (char c : bytes) d.feed(static_cast<unsigned char>(c), out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    state.counters["reports"] =
        benchmark::Counter(double(state.iterations()) * kReports, benchmark::Counter::kIsRate);
}

void BM_sgr_storm_100000(benchmark::State& state) {
    decode_storm(state, true);
}
BENCHMARK(BM_sgr_storm_100000)->Unit(benchmark::kMillisecond);

void BM_x10_storm_100000(benchmark::State& state) {
    decode_storm(state, false);
}
BENCHMARK(BM_x10_storm_100000)->Unit(benchmark::kMillisecond);

// A 1 MiB OSC and the key behind it, in the host's 64 KiB blocks: skipped, then the key.
void BM_osc_1mib_then_a_key(benchmark::State& state) {
    const std::string bytes = "\x1b]52;c;" + std::string(1 << 20, 'A') + "\x07k";
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::vector<pc::input_event> out;
    for (auto _ : state) {
        pc::term::key_decoder d(true, true);
        out.clear();
        for (std::size_t block = 0; block < bytes.size(); block += 1 << 16) {
            std::size_t end = std::min(bytes.size(), block + (1 << 16));
            for (std::size_t i = block; i < end;) {
                if (std::size_t k = d.skip_string(p + i, end - i); k > 0) {
                    i += k;
                    continue;
                }
                d.feed(p[i++], out);
            }
        }
        if (out.size() != 1) state.SkipWithError("the key after the string did not come");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_osc_1mib_then_a_key)->Unit(benchmark::kMillisecond);

}  // namespace
