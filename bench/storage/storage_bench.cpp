// The book store's cost per book as the shop grows, at 10k, 100k and 1M books, against SQLite
// on equal footing: the same rows, two unique keys checked and inserted per book, one
// transaction per book (SQLite runs in EXCLUSIVE locking mode). Both of the store's runs go
// through bookstore::add as the programs call it: the book's checks, its change lock (which
// lets a reader in between books; its cost alone is BM_ChangeLock) and the signals held
// while it is under way.
//
//   a book, no sync: the add in a group of adds, as thbooks import makes it (the table synced
//     once, at the group's commit, here after the timing); against SQLite with
//     journal_mode=MEMORY, synchronous=OFF
//   a book made durable: the add as tomehold makes it, which syncs the table before the book
//     counts as stored; against SQLite with journal_mode=WAL, synchronous=FULL, the two taken
//     in turns
//
// Then the searches, insertions and the table's append on their own, and the ordered view's
// memory per key. A table of the figures and the ratios follows the benchmarks' own output.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/storage/bookgen.h"
#include "storage/dbtable.h"
#include "storage/keyindex.h"
#include "storage/storelock.h"
#include "tomehold/store/bookstore.h"

namespace {

using benchbooks::isbn;
using benchbooks::record;
using benchbooks::title;

class tempdir {
  public:
    tempdir() {
        char tmpl[] = "/tmp/storage-bench-XXXXXX";
        path_ = mkdtemp(tmpl);
    }
    ~tempdir() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Runs in a folder and goes back.
struct within {
    std::filesystem::path old = std::filesystem::current_path();
    explicit within(const std::filesystem::path& p) { std::filesystem::current_path(p); }
    ~within() { std::filesystem::current_path(old); }
};

// A whole-key search's statuses for a key found.
bool found(const keyindex& k) {
    return k.getstatus() == keyindex::kStatusOk || k.getstatus() == keyindex::kStatusEnd;
}

// One book store per size, made once and shared by the benchmarks of that size.
struct store {
    tempdir dir;
    std::unique_ptr<dbtable> table;
    std::unique_ptr<keyindex> isbns, titles;
    uint64_t books = 0;

    explicit store(uint64_t n) : books(n) {
        within here(dir.path());
        if (!benchbooks::makestore(n)) std::abort();
        ::sync();  // the made store on the disk first: its write-back is no book's cost
        open();
    }
    void open() {
        within here(dir.path());
        table = std::make_unique<dbtable>(kTableName, 0, 8192);
        isbns = std::make_unique<keyindex>(kIsbnIndexName, kIsbnKeyLen);
        titles = std::make_unique<keyindex>(kTitleIndexName, kTitleKeyLen);
    }
    void close() {
        titles.reset();
        isbns.reset();
        table.reset();
    }
};

store& storeof(int64_t n) {
    static std::map<int64_t, std::unique_ptr<store>> stores;
    auto& s = stores[n];
    if (!s) {
        stores.clear();  // one size at a time on disk and in memory
        auto& fresh = stores[n];
        fresh = std::make_unique<store>(static_cast<uint64_t>(n));
        return *fresh;
    }
    return *s;
}

// The store's own add without a sync: bookstore::add in a group, whose commit (the table's
// one sync) comes after the timing.
void BM_Book(benchmark::State& state) {
    store& s = storeof(state.range(0));
    s.close();
    {
        within here(s.dir.path());
        bookstore b;
        if (!b.open().ok) state.SkipWithError("the store did not open");
        std::string why;
        if (!b.groupsyncs(true, &why)) state.SkipWithError("no group");
        for (auto _ : state) {
            bookrecord rec;
            std::string r = record(s.books++);
            std::copy(r.begin(), r.end(), rec.bytes);
            if (b.add(rec).stored != 1) state.SkipWithError("not stored");
        }
    }
    s.open();
}

void IndexFind(benchmark::State& state, bool titles) {
    store& s = storeof(state.range(0));
    keyindex& k = titles ? *s.titles : *s.isbns;
    uint64_t i = 0;
    idxnode none;
    for (auto _ : state) {
        std::string key = titles ? title(i * 7 % s.books) : isbn(i * 7 % s.books);
        ++i;
        benchmark::DoNotOptimize(k.find(key.c_str(), none, 0, 0));
        if (!found(k)) state.SkipWithError("key not found");
    }
}

void IndexInsert(benchmark::State& state, bool titles) {
    store& s = storeof(state.range(0));
    keyindex& k = titles ? *s.titles : *s.isbns;
    uint64_t i = 5000000000ull + s.books;
    for (auto _ : state) {
        std::string key = titles ? title(i) : isbn(i);
        ++i;
        k.insert(key.c_str(), 1);
    }
}

void BM_IsbnFind(benchmark::State& state) {
    IndexFind(state, false);
}
void BM_TitleFind(benchmark::State& state) {
    IndexFind(state, true);
}
void BM_IsbnInsert(benchmark::State& state) {
    IndexInsert(state, false);
}
void BM_TitleInsert(benchmark::State& state) {
    IndexInsert(state, true);
}

// The table's share of a book: one guarded append.
void BM_TableAppend(benchmark::State& state) {
    store& s = storeof(state.range(0));
    std::string r = record(s.books);
    for (auto _ : state) {
        if (s.table->appendrec(r.c_str()) < 0) state.SkipWithError("append failed");
    }
}

// The ordered views' memory, in bytes per key and against the index files' size.
void BM_ViewMemory(benchmark::State& state) {
    store& s = storeof(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(s.isbns->viewbytes());
    double keys = double(s.isbns->keycount()) + double(s.titles->keycount());
    double view = double(s.isbns->viewbytes() + s.titles->viewbytes());
    double files = double(s.isbns->nodeoffset(s.isbns->slotcount()) +
                          s.titles->nodeoffset(s.titles->slotcount()));
    state.counters["bytes_per_key"] = view / keys;
    state.counters["of_index_files"] = view / files;
}

constexpr const char* kSqliteNoSync =
    "PRAGMA locking_mode=EXCLUSIVE; PRAGMA journal_mode=MEMORY; PRAGMA synchronous=OFF;";
constexpr const char* kSqliteDurable =
    "PRAGMA locking_mode=EXCLUSIVE; PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;";

// SQLite's side: one table with both keys unique, filled with n rows in one transaction.
class sqlitebooks {
  public:
    sqlitebooks(uint64_t n, const char* settings) : next_(n) {
        sqlite3_open((dir_.path() / "books.db").c_str(), &db_);
        sqlite3_exec(db_, settings, nullptr, nullptr, nullptr);
        sqlite3_exec(db_, "CREATE TABLE books(isbn TEXT UNIQUE, title TEXT UNIQUE, rest BLOB);",
                     nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db_, "INSERT INTO books VALUES(?, ?, ?)", -1, &ins_, nullptr);
        sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
        for (uint64_t i = 0; i < n; ++i) add(i);
        sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        ::sync();  // as for the store: the rows made beforehand are on the disk before the timing
    }
    ~sqlitebooks() {
        sqlite3_finalize(ins_);
        sqlite3_close(db_);
    }
    bool addnext() { return add(next_++); }

  private:
    bool add(uint64_t i) {
        std::string r = record(i);
        sqlite3_bind_text(ins_, 1, r.c_str(), 15, SQLITE_TRANSIENT);
        sqlite3_bind_text(ins_, 2, r.c_str() + 15, 60, SQLITE_TRANSIENT);
        sqlite3_bind_blob(ins_, 3, r.c_str() + 75, 262, SQLITE_TRANSIENT);
        int rc = sqlite3_step(ins_);
        sqlite3_reset(ins_);
        return rc == SQLITE_DONE;
    }
    tempdir dir_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* ins_ = nullptr;
    uint64_t next_;
};

void BM_SqliteBook(benchmark::State& state) {
    sqlitebooks db(static_cast<uint64_t>(state.range(0)), kSqliteNoSync);
    for (auto _ : state) {
        if (!db.addnext()) state.SkipWithError("insert failed");
    }
}

// A book made durable on both sides, taken in turns: the store's own add (the table synced
// before the book counts as stored), then one SQLite insert with WAL and synchronous=FULL.
// A sync's time on a shared disk drifts by tens of percent over seconds; in turns, both
// sides meet the same drift. Each side's mean is a counter, in microseconds.
void BM_Durable(benchmark::State& state) {
    store& s = storeof(state.range(0));
    sqlitebooks db(static_cast<uint64_t>(state.range(0)), kSqliteDurable);
    s.close();
    {
        within here(s.dir.path());
        bookstore b;
        if (!b.open().ok) state.SkipWithError("the store did not open");
        using clock = std::chrono::steady_clock;
        clock::duration ours{}, theirs{};
        for (auto _ : state) {
            bookrecord rec;
            std::string r = record(s.books++);
            std::copy(r.begin(), r.end(), rec.bytes);
            clock::time_point t0 = clock::now();
            if (b.add(rec).stored != 1) state.SkipWithError("not stored");
            clock::time_point t1 = clock::now();
            if (!db.addnext()) state.SkipWithError("insert failed");
            theirs += clock::now() - t1;
            ours += t1 - t0;
        }
        auto mean = [&](clock::duration d) {
            return std::chrono::duration<double, std::micro>(d).count() /
                   double(state.iterations());
        };
        state.counters["store_us"] = mean(ours);
        state.counters["sqlite_us"] = mean(theirs);
    }
    s.open();
}

// A transaction of the counter against an add, both made durable, taken in turns so that
// both meet the same drift of the disk: the store's add, then a sale of one copy of a stored
// book through transact (its book found before the clock starts, as the screen finds it when
// the ISBN is scanned, before Accept). Each side's mean is a counter, in microseconds.
void BM_DurableTransaction(benchmark::State& state) {
    store& s = storeof(state.range(0));
    s.close();
    {
        within here(s.dir.path());
        bookstore b;
        if (!b.open().ok) state.SkipWithError("the store did not open");
        using clock = std::chrono::steady_clock;
        clock::duration adds{}, sales{};
        uint64_t i = 0;
        for (auto _ : state) {
            bookrecord rec;
            std::string r = record(s.books++);
            std::copy(r.begin(), r.end(), rec.bytes);
            clock::time_point t0 = clock::now();
            if (b.add(rec).stored != 1) state.SkipWithError("not stored");
            adds += clock::now() - t0;
            bookrecord sold;
            const std::string key = record(i++ * 7919 % s.books);
            std::copy(key.begin(), key.end(), sold.bytes);
            const int32_t recno = b.find(kIsbnField, sold);
            bookstore::transaction t;
            t.confirmed = true;
            clock::time_point t1 = clock::now();
            if (b.transact(recno, key.substr(0, 13), t).done != 1) state.SkipWithError("not sold");
            sales += clock::now() - t1;
        }
        auto mean = [&](clock::duration d) {
            return std::chrono::duration<double, std::micro>(d).count() /
                   double(state.iterations());
        };
        state.counters["add_us"] = mean(adds);
        state.counters["transaction_us"] = mean(sales);
    }
    s.open();
}

// The change lock every add takes and gives back (storage/storelock.h), on a table's file.
void BM_ChangeLock(benchmark::State& state) {
    tempdir dir;
    within here(dir.path());
    std::fclose(std::fopen(kTableFile, "w"));
    storage::writerlock lock;
    if (lock.take(kTableFile, 0) != storage::lockresult::ok) state.SkipWithError("not held");
    for (auto _ : state) {
        if (!lock.beginchange(0)) state.SkipWithError("no change");
        lock.endchange();
    }
}

// Keeps each run's time per iteration (in microseconds) for the table at the end.
class collecting : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> us;
    std::map<std::string, std::map<std::string, double>> counters;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred || r.iterations == 0) continue;
            // "BM_Durable/10000/iterations:2000" is kept as "BM_Durable/10000".
            std::string name = r.benchmark_name();
            if (size_t cut = name.find("/iterations:"); cut != std::string::npos) name.resize(cut);
            us[name] = r.GetAdjustedRealTime();
            for (const auto& [counter, c] : r.counters) counters[name][counter] = c.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

void summary(const collecting& r, const std::vector<int64_t>& sizes) {
    auto get = [&](const std::string& name, int64_t n) {
        auto it = r.us.find(name + "/" + std::to_string(n));
        return it == r.us.end() ? 0.0 : it->second;
    };
    std::printf("\n%-34s %9s %9s %9s\n", "per book, microseconds", "10k", "100k", "1M");
    struct row {
        const char *label, *name;
    } rows[] = {
        {"store's add, no sync (a group)", "BM_Book"},
        {"SQLite, no sync (*)", "BM_SqliteBook"},
    };
    for (const row& w : rows) {
        std::printf("%-34s", w.label);
        for (int64_t n : sizes) std::printf(" %9.2f", get(w.name, n));
        std::printf("\n");
    }
    auto durable = [&](const char* side, int64_t n) {
        auto it = r.counters.find("BM_Durable/" + std::to_string(n));
        return it == r.counters.end() ? 0.0 : it->second.at(side);
    };
    for (const auto& [label, side] : {std::pair{"store's add, table synced", "store_us"},
                                      std::pair{"SQLite, durable (**)", "sqlite_us"}}) {
        std::printf("%-34s", label);
        for (int64_t n : sizes) std::printf(" %9.2f", durable(side, n));
        std::printf("\n");
    }
    auto turns = [&](const char* side, int64_t n) {
        auto it = r.counters.find("BM_DurableTransaction/" + std::to_string(n));
        return it == r.counters.end() ? 0.0 : it->second.at(side);
    };
    for (const auto& [label, side] :
         {std::pair{"store, add (in turns)", "add_us"},
          std::pair{"store, transaction (in turns)", "transaction_us"}}) {
        std::printf("%-34s", label);
        for (int64_t n : sizes) std::printf(" %9.2f", turns(side, n));
        std::printf("\n");
    }
    std::printf("%-34s", "ratio transaction / add");
    for (int64_t n : sizes) std::printf(" %9.2f", turns("transaction_us", n) / turns("add_us", n));
    std::printf("\n");
    std::printf("%-34s", "ratio store / SQLite, no sync");
    for (int64_t n : sizes) std::printf(" %9.2f", get("BM_Book", n) / get("BM_SqliteBook", n));
    std::printf("\n%-34s", "ratio store / SQLite, durable");
    for (int64_t n : sizes) {
        std::printf(" %9.2f", durable("store_us", n) / durable("sqlite_us", n));
    }
    std::printf("\n%-34s %9.2f (1M against 10k)\n", "flatness, store no sync",
                get("BM_Book", sizes.back()) / get("BM_Book", sizes.front()));
    for (int64_t n : sizes) {
        auto it = r.counters.find("BM_ViewMemory/" + std::to_string(n));
        if (it == r.counters.end()) continue;
        std::printf("ordered view at %7lld keys: %.2f bytes a key, %.3f of the index files\n",
                    static_cast<long long>(n), it->second.at("bytes_per_key"),
                    it->second.at("of_index_files"));
    }
    std::printf("(*)  %s\n(**) %s\n", kSqliteNoSync, kSqliteDurable);
}

}  // namespace

// Each size is made once: the benchmarks of one size run together, smallest size first.
int main(int argc, char** argv) {
    const struct {
        const char* name;
        void (*fn)(benchmark::State&);
        bool durable;
    } runs[] = {{"BM_Book", BM_Book, false},
                {"BM_SqliteBook", BM_SqliteBook, false},
                {"BM_Durable", BM_Durable, true},
                {"BM_DurableTransaction", BM_DurableTransaction, true},
                {"BM_IsbnFind", BM_IsbnFind, false},
                {"BM_TitleFind", BM_TitleFind, false},
                {"BM_TableAppend", BM_TableAppend, false},
                {"BM_ViewMemory", BM_ViewMemory, false},
                {"BM_IsbnInsert", BM_IsbnInsert, false},
                {"BM_TitleInsert", BM_TitleInsert, false}};
    const std::vector<int64_t> sizes = {10000, 100000, 1000000};
    benchmark::RegisterBenchmark("BM_ChangeLock", BM_ChangeLock)->Unit(benchmark::kMicrosecond);
    for (int64_t n : sizes) {
        for (const auto& r : runs) {
            auto* b =
                benchmark::RegisterBenchmark(r.name, r.fn)->Arg(n)->Unit(benchmark::kMicrosecond);
            if (r.durable) b->Iterations(2000);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    collecting reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    summary(reporter, sizes);
    benchmark::Shutdown();
    return 0;
}
