// The Usage Report of Book Reports over a million transactions beside a million books: from
// the period taken to the text the viewer shows, as bookapp's usage screen makes it (the
// store's report of the last 90 days, its text and CSV by thbooks's writer, the viewer's
// lines); the mark is a second. The store and its transactions are made once, in a
// folder of the benchmark's own, and removed at its end.
//
//   usage_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/storage/bookgen.h"
#include "storage/dbtable.h"
#include "tomehold/reportfiles.h"
#include "tomehold/reportscreen.h"
#include "tomehold/store/bookstore.h"
#include "tomehold/store/translog.h"
#include "tomehold/store/usage.h"
#include "tomehold/thbooks/outfile.h"
#include "tomehold/thbooks/usagetext.h"

namespace {

constexpr uint64_t kBooks = 1000000, kSoldBooks = 100000;
constexpr int64_t kTransactions = 1000000;

// A million books and, in the last 90 days, a million transactions of a hundred thousand of
// them: sales most, returns, deliveries and counts among them. Kept open, as tomehold keeps
// its store.
struct shop {
    std::filesystem::path dir, old;
    bookstore store;
    shop() {
        std::string t = (std::filesystem::temp_directory_path() / "usage_bench-XXXXXX").string();
        if (mkdtemp(t.data()) == nullptr) std::abort();
        dir = t;
        old = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        if (!benchbooks::makestore(kBooks)) std::abort();
        std::filesystem::remove(kLogFile);
        int err = 0;
        if (!makelogtable(&err)) std::abort();
        {
            const int32_t today = todaydate();
            dbtable log(kLogName, 0, 8192);
            for (int64_t g = 0; g < kTransactions; ++g) {
                const std::string isbn =
                    benchbooks::isbn((uint64_t(g) % kSoldBooks * 7919 + 13) % kBooks);
                const int kinds = int(g % 20);
                const txkind k = kinds < 16   ? txkind::sale
                                 : kinds < 18 ? txkind::customerreturn
                                 : kinds < 19 ? txkind::receipt
                                              : txkind::count;
                const logrecord rec =
                    makelog({dayofnumber(daynumber(today) - int32_t(g % 90)), 36000}, isbn.c_str(),
                            k, 10, "9.99", {false, 50}, {true, 0});
                if (log.appendrec(rec.bytes) < 0) std::abort();
            }
            log.sync();
        }
        if (!store.open().ok) std::abort();
    }
    ~shop() {
        store.close();
        std::filesystem::current_path(old);
        std::filesystem::remove_all(dir);
    }
};

shop& theshop() {
    static shop s;
    return s;
}

// The whole road from OK to the viewer's text.
void BM_usage_screen_text(benchmark::State& state) {
    bookstore& s = theshop().store;
    size_t books = 0, lines = 0;
    for (auto _ : state) {
        std::vector<usagerow> rows;
        int64_t damaged = 0;
        std::string why;
        const usageperiod p = lastdays(kUsageDays, todaydate());
        if (!s.usage(p, &rows, &damaged, &why) || damaged != 0) state.SkipWithError(why.c_str());
        outfile text, csv;
        text.keep();
        csv.keep();
        writeusage(outformat::table, text, p, rows);
        writeusage(outformat::csv, csv, p, rows);
        reportlines shown(text.buffer());
        books = rows.size();
        lines = size_t(shown.linecount());
        benchmark::DoNotOptimize(csv.buffer().data());
    }
    state.counters["books"] = double(books);
    state.counters["lines"] = double(lines);
    state.counters["transactions"] = double(kTransactions);
}
BENCHMARK(BM_usage_screen_text)->Unit(benchmark::kMillisecond)->Iterations(5);

// The store's report alone (the transactions read, each book sold found), for the share of
// the text making in the above.
void BM_usage_rows(benchmark::State& state) {
    bookstore& s = theshop().store;
    for (auto _ : state) {
        std::vector<usagerow> rows;
        int64_t damaged = 0;
        std::string why;
        if (!s.usage(lastdays(kUsageDays, todaydate()), &rows, &damaged, &why))
            state.SkipWithError(why.c_str());
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_usage_rows)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
