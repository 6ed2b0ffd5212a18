// The book store's cost per book as the shop grows: index insertion and search at 10k, 100k
// and 1M keys shaped like ISBNs (all beginning 978) and titles, the whole "add a book" path
// (table append, both duplicate searches, both insertions), and the same book added to SQLite
// (two UNIQUE indexes, one insert per statement) as a yardstick.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "storage/dbtable.h"
#include "storage/keyindex.h"

namespace {

// A unique 13-digit ISBN for every i < 10^10, in scattered order, padded to 15.
std::string isbn(uint64_t i) {
    uint64_t n = (i * 7919ull * 104729ull + 12345ull) % 10000000000ull;
    char buf[16];
    std::snprintf(buf, sizeof buf, "978%010llu  ", static_cast<unsigned long long>(n));
    return buf;
}

// A unique title for every i, padded to 60.
std::string title(uint64_t i) {
    static const char* words[] = {"Night",  "River", "Stone", "Garden", "Winter", "Glass",
                                  "Silent", "Iron",  "Salt",  "Paper",  "Crown",  "Ember"};
    uint64_t h = i * 2654435761ull;
    std::string t = std::string("The ") + words[h % 12] + " of " + words[(h / 12) % 12] + " " +
                    std::to_string(i);
    t.resize(60, ' ');
    return t;
}

std::string record(uint64_t i) {
    std::string r = isbn(i) + title(i);
    r.resize(337, ' ');
    return r;
}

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

// One book store per size, filled once and shared by the benchmarks of that size.
struct store {
    tempdir dir;
    std::unique_ptr<dbtable> table;
    std::unique_ptr<keyindex> isbns, titles;
    uint64_t books = 0;

    explicit store(uint64_t n) {
        std::filesystem::path old = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
        table = std::make_unique<dbtable>("th", 0, 8192);
        table->create();
        const char* names[] = {"ISBN",   "TITLE",   "AUTHOR",  "PUBLISHER", "PRICE",
                               "ONHAND", "ONORDER", "REORDER", "SOURCE",    "COMMENT"};
        const uint8_t widths[] = {15, 60, 60, 60, 7, 5, 5, 5, 60, 60};
        for (int f = 0; f < 10; ++f)
            table->addfield(names[f], f < 5 ? 'C' : 'N', widths[f], f < 5 ? 0 : 1, 0);
        table = std::make_unique<dbtable>("th", 0, 8192);
        isbns = std::make_unique<keyindex>("Th.001", 15);
        isbns->create();
        titles = std::make_unique<keyindex>("Th.002", 60);
        titles->create();
        std::filesystem::current_path(old);
        while (books < n) addbook();
    }
    // The book store's add path: two duplicate searches, append, two insertions.
    bool addbook() {
        std::string r = record(books);
        idxnode none;
        isbns->find(r.c_str(), none, 0, 0);
        if (isbns->getstatus() <= 1) return false;
        titles->find(r.c_str() + 15, none, 0, 0);
        if (titles->getstatus() <= 1) return false;
        int32_t recno = table->appendrec(r.c_str());
        isbns->insert(r.c_str(), recno);
        titles->insert(r.c_str() + 15, recno);
        ++books;
        return true;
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

void IndexInsert(benchmark::State& state, bool titles) {
    store& s = storeof(state.range(0));
    keyindex& k = titles ? *s.titles : *s.isbns;
    uint64_t i = 5000000000ull + s.books;
    for (auto _ : state) {
        std::string key = titles ? title(i) : isbn(i);
        ++i;
        k.insert(key.c_str(), 1);
    }
    // Keep the two indexes and the table the same size for the other benchmarks.
    s.books = s.books;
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
        if (k.getstatus() > 1) state.SkipWithError("key not found");
    }
}

void BM_IsbnInsert(benchmark::State& state) {
    IndexInsert(state, false);
}
void BM_TitleInsert(benchmark::State& state) {
    IndexInsert(state, true);
}
void BM_IsbnFind(benchmark::State& state) {
    IndexFind(state, false);
}
void BM_TitleFind(benchmark::State& state) {
    IndexFind(state, true);
}

void BM_Book(benchmark::State& state) {
    store& s = storeof(state.range(0));
    for (auto _ : state) {
        if (!s.addbook()) state.SkipWithError("duplicate");
    }
}

// The table's share of a book: one guarded append.
void BM_TableAppend(benchmark::State& state) {
    store& s = storeof(state.range(0));
    std::string r = record(s.books);
    for (auto _ : state) {
        if (s.table->appendrec(r.c_str()) < 0) state.SkipWithError("append failed");
    }
}

void BM_SqliteBook(benchmark::State& state) {
    tempdir dir;
    sqlite3* db = nullptr;
    sqlite3_open((dir.path() / "books.db").c_str(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=MEMORY; PRAGMA synchronous=OFF;"
                 "CREATE TABLE books(isbn TEXT UNIQUE, title TEXT UNIQUE, rest BLOB);",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO books VALUES(?, ?, ?)", -1, &ins, nullptr);
    auto add = [&](uint64_t i) {
        std::string r = record(i);
        sqlite3_bind_text(ins, 1, r.c_str(), 15, SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 2, r.c_str() + 15, 60, SQLITE_TRANSIENT);
        sqlite3_bind_blob(ins, 3, r.c_str() + 75, 262, SQLITE_TRANSIENT);
        int rc = sqlite3_step(ins);
        sqlite3_reset(ins);
        return rc == SQLITE_DONE;
    };
    uint64_t n = static_cast<uint64_t>(state.range(0));
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (uint64_t i = 0; i < n; ++i) add(i);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    uint64_t i = n;
    for (auto _ : state) {
        if (!add(i++)) state.SkipWithError("insert failed");
    }
    sqlite3_finalize(ins);
    sqlite3_close(db);
}

}  // namespace

// Each size is filled once: the benchmarks of one size run together, smallest size first.
int main(int argc, char** argv) {
    const struct {
        const char* name;
        void (*fn)(benchmark::State&);
    } runs[] = {{"BM_Book", BM_Book},
                {"BM_IsbnFind", BM_IsbnFind},
                {"BM_TitleFind", BM_TitleFind},
                {"BM_IsbnInsert", BM_IsbnInsert},
                {"BM_TitleInsert", BM_TitleInsert},
                {"BM_TableAppend", BM_TableAppend},
                {"BM_SqliteBook", BM_SqliteBook}};
    for (int64_t n : {10000, 100000, 1000000}) {
        for (const auto& r : runs) {
            benchmark::RegisterBenchmark(r.name, r.fn)->Arg(n)->Unit(benchmark::kMicrosecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
