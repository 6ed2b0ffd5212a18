// The programs measured as a shop runs them, each beside sqlite3 doing the same job on the
// same books in the same run.
//
// For each size, a folder of the work folder holds the stocked books as CSV (every field
// filled, stockbooks.h), the store made from them by `thbooks import` in an empty folder,
// its export, and the SQLite twin built from that export by sqlite_twin.sh. Both are kept
// and reused by the next run with the same work folder (they take minutes to make at 3M).
// Then each job is run in pairs, ours and sqlite3's in turn (the order alternating, so that
// both meet the same drift of a shared machine), warm (after a run that fills the cache)
// and cold (the job's own files dropped from the page cache with posix_fadvise before each
// run; nothing else is dropped), and once more each for its memory: the peak resident set
// and the peak of anonymous memory, read from /proc while it runs. The table gives the
// medians and the median of the pairs' ratios (ours / sqlite3's).
//
//   thbooks_peer [--work DIR] [--sizes 100000,1000000,3000000] [--runs 5] [--cold 3]
//                [--jobs find,show,...] [--import-runs N] [--bin DIR]
//
// Without --work the folder is a new temporary one, removed at the end. --bin takes thbooks,
// thcheck and tomehold from another folder (a build kept aside: the "before" of a change). Without
// sqlite3 on the PATH, ours alone are measured and a line says so.
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/thbooks/stockbooks.h"
#include "tests/e2e/harness/pty_session.h"

namespace fs = std::filesystem;

namespace {

using argv_t = std::vector<std::string>;

// One run of a command: its wall time, its peak resident set (ru_maxrss) and, when polled,
// its peak of anonymous memory.
struct outcome {
    double ms = 0;
    long peakkb = 0;
    long anonkb = -1;
    int status = -1;
};

std::string sqlite3path() {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "");
    for (std::string d; std::getline(dirs, d, ':');) {
        std::string p = d + "/sqlite3";
        if (!d.empty() && access(p.c_str(), X_OK) == 0) return p;
    }
    return {};
}

long statuskb(pid_t pid, const char* field) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    const size_t n = std::strlen(field);
    for (std::string line; std::getline(f, line);) {
        if (line.compare(0, n, field) == 0) return std::atol(line.c_str() + n);
    }
    return -1;
}

// Runs argv in dir, its input an empty file and its output into files of the work folder;
// with poll, reads its anonymous memory every millisecond while it runs.
outcome run(const argv_t& argv, const fs::path& dir, const fs::path& scratch, bool poll = false) {
    const std::string in = (scratch / "empty").string();
    const std::string out = (scratch / "out").string(), err = (scratch / "err").string();
    std::fclose(std::fopen(in.c_str(), "w"));
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        int i = open(in.c_str(), O_RDONLY);
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (i < 0 || o < 0 || e < 0) _exit(126);
        dup2(i, 0);
        dup2(o, 1);
        dup2(e, 2);
        std::vector<char*> a;
        for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
        a.push_back(nullptr);
        execv(a[0], a.data());
        _exit(127);
    }
    outcome r;
    int st = 0;
    struct rusage ru {};
    if (poll) {
        while (wait4(pid, &st, WNOHANG, &ru) == 0) {
            r.anonkb = std::max(r.anonkb, statuskb(pid, "RssAnon:"));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    } else {
        wait4(pid, &st, 0, &ru);
    }
    r.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    r.peakkb = ru.ru_maxrss;
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return r;
}

// The files of a folder (or one file) out of the page cache: written back first (only
// clean pages can be dropped), then dropped with posix_fadvise. Only these files.
void dropcache(const fs::path& p) {
    std::vector<fs::path> files;
    if (fs::is_directory(p)) {
        for (const auto& e : fs::directory_iterator(p))
            if (e.is_regular_file()) files.push_back(e.path());
    } else if (fs::exists(p)) {
        files.push_back(p);
    }
    for (const fs::path& f : files) {
        int fd = open(f.c_str(), O_RDONLY);
        if (fd < 0) continue;
        fdatasync(fd);
        posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        close(fd);
    }
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string sqlquote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'') q += '\'';
        q += c;
    }
    return q + "'";
}

// The figures of one job at one size.
struct figures {
    std::string job;
    uint64_t books = 0;
    double ours = 0, theirs = 0, ratio = 0;              // warm medians, median pair ratio
    double ourscold = 0, theirscold = 0, ratiocold = 0;  // cold
    long ourspeak = -1, oursanon = -1, theirspeak = -1, theirsanon = -1;  // KiB; -1 not measured
    bool cold = false, peer = false, failed = false;
};

// What a job runs: ours and sqlite3's argv for its k-th run (k counts every run of the job,
// so that a find looks for another book each time); before each run (not timed); and the
// files whose cache a cold run drops.
struct job {
    job(std::string n, std::function<argv_t(int)> o, std::function<argv_t(int)> t)
        : name(std::move(n)), ours(std::move(o)), theirs(std::move(t)) {}
    std::string name;
    std::function<argv_t(int k)> ours, theirs;
    bool cold = true;
    std::function<void(int k)> before;  // before ours' run k
    std::function<void()> after;        // once the job's runs are done
};

class measure {
  public:
    measure(fs::path work, fs::path bin, std::string sqlite, int runs, int coldruns)
        : work_(std::move(work)),
          bin_(std::move(bin)),
          tomehold_((bin_ / "tomehold").string()),
          sqlite_(std::move(sqlite)),
          runs_(runs),
          coldruns_(coldruns) {}

    bool prepare(uint64_t n);
    std::vector<job> jobs(uint64_t n);
    figures time(const job& j, uint64_t n);
    figures importjob(uint64_t n, int runs);
    figures startup(uint64_t n, bool sealed, int runs);
    figures besidetomehold(uint64_t n, int runs);

  private:
    fs::path sizedir(uint64_t n) const { return work_ / std::to_string(n); }
    fs::path shop(uint64_t n) const { return sizedir(n) / "shop"; }
    fs::path twin(uint64_t n) const { return sizedir(n) / "twin.db"; }
    std::string thbooks() const { return (bin_ / "thbooks").string(); }
    // sqlite3 on the twin, durable as SQLite is by default (synchronous=FULL), running
    // each command in turn (SQL, or a dot command of the shell).
    argv_t sql(uint64_t n, std::initializer_list<std::string> commands, bool csv = false) const {
        argv_t a{sqlite_};
        if (csv) a.insert(a.end(), {"-csv", "-header"});
        a.insert(a.end(), {"-cmd", "PRAGMA synchronous=FULL", twin(n).string()});
        a.insert(a.end(), commands);
        return a;
    }
    argv_t sql(uint64_t n, const std::string& text, bool csv = false) const {
        return sql(n, {text}, csv);
    }
    void droptwin(uint64_t n) const {
        for (const char* s : {"", "-wal", "-shm"}) dropcache(twin(n).string() + s);
    }
    bool restorebooks(uint64_t n, const std::vector<uint64_t>& books);

    fs::path work_, bin_;
    std::string tomehold_;
    std::string sqlite_;
    int runs_, coldruns_;
    std::vector<uint64_t> deleted_;
};

// A book of the store for run k of a job: spread over the store, another for each k.
uint64_t nth(uint64_t n, int k, uint64_t salt) {
    return (uint64_t(k) * 7919ull + salt * 104729ull + 13) % n;
}

bool measure::prepare(uint64_t n) {
    fs::create_directories(shop(n));
    const fs::path csv = sizedir(n) / "books.csv";
    if (!fs::exists(csv)) {
        std::printf("  making %llu stocked books as CSV\n", static_cast<unsigned long long>(n));
        std::FILE* f = std::fopen((csv.string() + ".part").c_str(), "wb");
        if (f == nullptr || !stockbooks::writecsv(n, f) || std::fclose(f) != 0) return false;
        fs::rename(csv.string() + ".part", csv);
    }
    if (!fs::exists(shop(n) / "TH.DBF") || fs::exists(sizedir(n) / "making")) {
        std::printf("  making the store: thbooks import of the CSV into an empty folder\n");
        std::fclose(std::fopen((sizedir(n) / "making").c_str(), "w"));
        fs::remove_all(shop(n));
        fs::create_directories(shop(n));
        outcome o = run({thbooks(), "import", csv.string()}, shop(n), sizedir(n));
        std::printf("  (%.1f s)\n", o.ms / 1000);
        if (o.status != 0) return false;
        fs::remove(sizedir(n) / "making");
        fs::remove(sizedir(n) / "export.csv");
    }
    const fs::path exported = sizedir(n) / "export.csv";
    if (!fs::exists(exported)) {
        outcome o = run({thbooks(), "export", exported.string()}, shop(n), sizedir(n));
        if (o.status != 0) return false;
        fs::remove(twin(n));
    }
    if (!sqlite_.empty() && !fs::exists(twin(n))) {
        std::printf("  making the SQLite twin from the store's export\n");
        outcome o = run({"/bin/sh", SQLITE_TWIN, exported.string(), twin(n).string()}, sizedir(n),
                        sizedir(n));
        if (o.status != 0) return false;
    }
    return true;
}

// Puts back the books a job deleted, in the store and in the twin, so that the kept store
// holds every book for the next run.
bool measure::restorebooks(uint64_t n, const std::vector<uint64_t>& books) {
    if (books.empty()) return true;
    const fs::path csv = sizedir(n) / "restore.csv";
    {
        std::FILE* f = std::fopen(csv.c_str(), "wb");
        std::fprintf(f,
                     "ISBN,TITLE,AUTHOR,PUBLISHER,PRICE,ONHAND,ONORDER,REORDER,SOURCE,COMMENT\r\n");
        std::string inserts = "BEGIN;";
        for (uint64_t i : books) {
            stockbooks::book b = stockbooks::make(i);
            const std::string* fld[10] = {&b.isbn,   &b.title,  &b.author,  &b.publisher,
                                          &b.price,  &b.onhand, &b.onorder, &b.reorder,
                                          &b.source, &b.comment};
            std::string row, values;
            for (int k = 0; k < 10; ++k) {
                std::string q = "\"";
                for (char c : *fld[k]) q += c == '"' ? std::string("\"\"") : std::string(1, c);
                row += (k ? "," : "") + q + "\"";
                values += (k ? "," : "") + sqlquote(*fld[k]);
            }
            std::fprintf(f, "%s\r\n", row.c_str());
            inserts += "INSERT INTO books VALUES(" + values + ");";
        }
        std::fclose(f);
        if (!sqlite_.empty()) {
            outcome o = run(sql(n, inserts + "COMMIT;"), sizedir(n), sizedir(n));
            if (o.status != 0) return false;
        }
    }
    return run({thbooks(), "import", csv.string()}, shop(n), sizedir(n)).status == 0;
}

std::vector<job> measure::jobs(uint64_t n) {
    const std::string tb = thbooks();
    std::vector<job> js;
    auto isbnof = [n](int k, uint64_t salt) { return stockbooks::isbn(nth(n, k, salt)); };
    js.push_back({"find ISBN",
                  [=, this](int k) {
                      return argv_t{tb, "find", isbnof(k, 1)};
                  },
                  [=, this](int k) {
                      return sql(n, "SELECT * FROM books WHERE isbn = " + sqlquote(isbnof(k, 1)) +
                                        " OR (title >= " + sqlquote(isbnof(k, 1)) +
                                        " AND title < " + sqlquote(isbnof(k, 1)) +
                                        " || char(1114111));");
                  }});
    auto prefix = [n](int k) {
        std::string t = stockbooks::title(nth(n, k, 2));
        return t.substr(0, t.size() - 2);
    };
    js.push_back({"find TITLE-PREFIX",
                  [=, this](int k) {
                      return argv_t{tb, "find", prefix(k)};
                  },
                  [=, this](int k) {
                      return sql(n, "SELECT * FROM books WHERE isbn = " + sqlquote(prefix(k)) +
                                        " OR (title >= " + sqlquote(prefix(k)) + " AND title < " +
                                        sqlquote(prefix(k)) + " || char(1114111));");
                  }});
    js.push_back({"show ISBN",
                  [=, this](int k) {
                      return argv_t{tb, "show", isbnof(k, 3)};
                  },
                  [=, this](int k) {
                      return sql(n, {".mode line", "SELECT * FROM books WHERE isbn = " +
                                                       sqlquote(isbnof(k, 3)) + ";"});
                  }});
    js.push_back(
        {"edit ISBN price=...",
         [=, this](int k) {
             return argv_t{tb, "edit", isbnof(k, 4), "price=" + std::to_string(k % 90 + 5) + ".95"};
         },
         [=, this](int k) {
             return sql(n, "UPDATE books SET price = '" + std::to_string(k % 90 + 5) +
                               ".95' WHERE isbn = " + sqlquote(isbnof(k, 4)) + ";");
         }});
    {
        job d{"delete ISBN",
              [=, this](int k) {
                  return argv_t{tb, "delete", isbnof(k, 5)};
              },
              [=, this](int k) {
                  return sql(n, "DELETE FROM books WHERE isbn = " + sqlquote(isbnof(k, 5)) + ";");
              }};
        d.before = [this, n](int k) { deleted_.push_back(nth(n, k, 5)); };
        d.after = [this, n] {
            std::sort(deleted_.begin(), deleted_.end());
            deleted_.erase(std::unique(deleted_.begin(), deleted_.end()), deleted_.end());
            if (!restorebooks(n, deleted_))
                std::printf("  (the deleted books were not put back)\n");
            deleted_.clear();
        };
        js.push_back(d);
    }
    js.push_back({"list",
                  [=, this](int) {
                      return argv_t{tb, "list"};
                  },
                  [=, this](int) { return sql(n, "SELECT * FROM books;"); }});
    js.push_back({"list --by title",
                  [=, this](int) {
                      return argv_t{tb, "list", "--by", "title"};
                  },
                  [=, this](int) { return sql(n, "SELECT * FROM books ORDER BY title;"); }});
    const std::string out = (sizedir(n) / "exported.csv").string();
    js.push_back({"export FILE",
                  [=, this](int) {
                      return argv_t{tb, "export", out};
                  },
                  [=, this](int) {
                      return sql(n, {".once " + out, "SELECT * FROM books;"}, true);
                  }});
    std::string any;
    for (const char* f : {"isbn", "title", "author", "publisher", "price", "onhand", "onorder",
                          "reorder", "source", "comment"}) {
        any += std::string(any.empty() ? "" : " OR ") + f + " LIKE '%salt of nowhere%'";
    }
    js.push_back({"find --any TEXT (no match)",
                  [=, this](int) {
                      return argv_t{tb, "find", "--any", "salt of nowhere"};
                  },
                  [=, this](int) { return sql(n, "SELECT * FROM books WHERE " + any + ";"); }});
    js.push_back({"report inventory",
                  [=, this](int) {
                      return argv_t{tb, "report", "inventory"};
                  },
                  [=, this](int) {
                      return sql(
                          n,
                          "SELECT title, onhand, price, onhand * CAST(price AS REAL) FROM books "
                          "WHERE onhand <> 0 ORDER BY title; SELECT count(*), sum(onhand), "
                          "sum(onhand * CAST(price AS REAL)) FROM books WHERE onhand <> 0;");
                  }});
    js.push_back({"report reorder",
                  [=, this](int) {
                      return argv_t{tb, "report", "reorder"};
                  },
                  [=, this](int) {
                      return sql(n,
                                 "SELECT title, reorder - onhand - onorder FROM books WHERE "
                                 "reorder <> '' AND onhand + onorder <= reorder ORDER BY title;");
                  }});
    js.push_back({"thcheck (sqlite3: quick_check)",
                  [=, this](int) {
                      return argv_t{(bin_ / "thcheck").string(), "."};
                  },
                  [=, this](int) { return sql(n, "PRAGMA quick_check;"); }});
    {
        // After a copy (cp -a keeps every time, not the file's identity) or another program's
        // change, the seals do not hold: a new modification time on the table is one.
        job u{"find ISBN, store unsealed",
              [=, this](int k) {
                  return argv_t{tb, "find", isbnof(k, 6)};
              },
              [=, this](int k) {
                  return sql(n, "SELECT * FROM books WHERE isbn = " + sqlquote(isbnof(k, 6)) + ";");
              }};
        u.before = [this, n](int) {
            utimensat(AT_FDCWD, (shop(n) / "TH.DBF").c_str(), nullptr, 0);
        };
        u.after = [this, n] {
            // A writer's clean close (any change) seals the store again for the jobs that follow.
            run({thbooks(), "edit", stockbooks::isbn(0), "price=9.95"}, shop(n), sizedir(n));
        };
        js.push_back(u);
    }
    {
        // The commands after the first once the seals broke: the first checked the store
        // whole and recorded it (the warm-up run here); these take that record.
        job c{"find ISBN, after the first unsealed",
              [=, this](int k) {
                  return argv_t{tb, "find", isbnof(k, 8)};
              },
              [=, this](int k) {
                  return sql(n, "SELECT * FROM books WHERE isbn = " + sqlquote(isbnof(k, 8)) + ";");
              }};
        c.cold = true;
        c.before = [this, n](int k) {
            if (k == 0) utimensat(AT_FDCWD, (shop(n) / "TH.DBF").c_str(), nullptr, 0);
        };
        c.after = [this, n] {
            run({thbooks(), "edit", stockbooks::isbn(0), "price=9.95"}, shop(n), sizedir(n));
        };
        js.push_back(c);
    }
    return js;
}

figures measure::time(const job& j, uint64_t n) {
    figures f;
    f.job = j.name;
    f.books = n;
    f.peer = !sqlite_.empty();
    f.cold = j.cold;
    const fs::path scratch = sizedir(n);
    int k = 0;
    auto ours = [&](bool cold) {
        if (j.before) j.before(k);
        if (cold) dropcache(shop(n));
        outcome o = run(j.ours(k), shop(n), scratch);
        if (o.status > 1) f.failed = true;  // 1: nothing found, as for a find without a match
        return o;
    };
    auto theirs = [&](bool cold) {
        if (cold) droptwin(n);
        return run(j.theirs(k), sizedir(n), scratch);
    };
    auto pairs = [&](int count, bool cold, double* a, double* b, double* ratio) {
        std::vector<double> as, bs, rs;
        for (int r = 0; r < count; ++r, ++k) {
            double x, y;
            if (f.peer && r % 2 == 1) {
                y = theirs(cold).ms;
                x = ours(cold).ms;
            } else {
                x = ours(cold).ms;
                y = f.peer ? theirs(cold).ms : 0;
            }
            as.push_back(x);
            bs.push_back(y);
            if (y > 0) rs.push_back(x / y);
        }
        *a = median(as);
        *b = median(bs);
        *ratio = median(rs);
    };
    // Once each to fill the cache, then the warm pairs, the cold ones and the memory.
    ours(false);
    if (f.peer) theirs(false);
    ++k;
    pairs(runs_, false, &f.ours, &f.theirs, &f.ratio);
    if (j.cold && coldruns_ > 0) pairs(coldruns_, true, &f.ourscold, &f.theirscold, &f.ratiocold);
    if (j.before) j.before(k);
    outcome m = run(j.ours(k), shop(n), scratch, true);
    f.ourspeak = m.peakkb;
    f.oursanon = m.anonkb;
    if (f.peer) {
        outcome t = run(j.theirs(k), sizedir(n), scratch, true);
        f.theirspeak = t.peakkb;
        f.theirsanon = t.anonkb;
    }
    if (j.after) j.after();
    return f;
}

// thbooks import of the stocked books into an empty folder, against sqlite_twin.sh's
// .import of the same file into a new database; both folders removed after each run.
figures measure::importjob(uint64_t n, int runs) {
    figures f;
    f.job = "import into an empty folder";
    f.books = n;
    f.peer = !sqlite_.empty();
    const fs::path csv = sizedir(n) / "books.csv", fresh = sizedir(n) / "fresh";
    std::vector<double> as, bs, rs;
    for (int r = 0; r < runs; ++r) {
        fs::remove_all(fresh);
        fs::create_directories(fresh);
        auto ours = [&] {
            outcome o = run({thbooks(), "import", csv.string()}, fresh, sizedir(n), true);
            f.ourspeak = std::max(f.ourspeak, o.peakkb);
            f.oursanon = std::max(f.oursanon, o.anonkb);
            if (o.status != 0) f.failed = true;
            return o.ms;
        };
        auto theirs = [&] {
            outcome o = run({"/bin/sh", SQLITE_TWIN, csv.string(), (fresh / "books.db").string()},
                            fresh, sizedir(n), true);
            f.theirspeak = std::max(f.theirspeak, o.peakkb);
            f.theirsanon = std::max(f.theirsanon, o.anonkb);
            return o.ms;
        };
        double x, y = 0;
        if (f.peer && r % 2 == 1) {
            y = theirs();
            x = ours();
        } else {
            x = ours();
            if (f.peer) y = theirs();
        }
        as.push_back(x);
        bs.push_back(y);
        if (y > 0) rs.push_back(x / y);
    }
    fs::remove_all(fresh);
    f.ours = median(as);
    f.theirs = median(bs);
    f.ratio = median(rs);
    return f;
}

e2e::options tomeholdterminal(const fs::path& config) {
    e2e::options o;
    o.env.push_back("XDG_CONFIG_HOME=" + config.string());
    return o;
}

// tomehold from its start in a pseudo-terminal to its main menu on the screen; unsealed, the
// table's modification time is renewed before each start (so the start checks every index
// entry against its record). Against sqlite3 opening the twin and reading one row.
figures measure::startup(uint64_t n, bool sealed, int runs) {
    figures f;
    f.job = sealed ? "tomehold to its menu, sealed" : "tomehold to its menu, unsealed";
    f.books = n;
    f.peer = !sqlite_.empty();
    const fs::path old = fs::current_path(), config = sizedir(n) / "config";
    fs::create_directories(config);
    std::vector<double> as, bs, rs;
    for (int r = 0; r <= runs; ++r) {
        if (!sealed) utimensat(AT_FDCWD, (shop(n) / "TH.DBF").c_str(), nullptr, 0);
        fs::current_path(shop(n));
        const auto t0 = std::chrono::steady_clock::now();
        double ms = 0;
        {
            e2e::pty_session s(tomehold_, {}, tomeholdterminal(config));
            if (!s.wait_for_text("Main Menu", 120000)) {
                f.failed = true;
            }
            ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                     .count();
            f.ourspeak = std::max(f.ourspeak, statuskb(s.pid(), "VmHWM:"));
            f.oursanon = std::max(f.oursanon, statuskb(s.pid(), "RssAnon:"));
            s.key("x");
            s.wait_for_text("Confirm Exit");
            s.key("Enter");
            s.wait_exit(60000);
        }
        fs::current_path(old);
        double y = 0;
        if (f.peer) y = run(sql(n, "SELECT * FROM books LIMIT 1;"), sizedir(n), sizedir(n)).ms;
        if (r == 0) continue;  // the first fills the cache
        as.push_back(ms);
        bs.push_back(y);
        if (y > 0) rs.push_back(ms / y);
    }
    f.ours = median(as);
    f.theirs = median(bs);
    f.ratio = median(rs);
    return f;
}

// thbooks find while a tomehold has the store open at another terminal.
figures measure::besidetomehold(uint64_t n, int runs) {
    figures f;
    f.job = "find ISBN beside an open tomehold";
    f.books = n;
    f.peer = !sqlite_.empty();
    const fs::path old = fs::current_path(), config = sizedir(n) / "config";
    fs::create_directories(config);
    fs::current_path(shop(n));
    auto s = std::make_unique<e2e::pty_session>(tomehold_, argv_t{}, tomeholdterminal(config));
    fs::current_path(old);
    if (!s->wait_for_text("Main Menu", 120000)) {
        f.failed = true;
        return f;
    }
    std::vector<double> as, bs, rs;
    for (int k = 0; k <= runs; ++k) {
        const std::string isbn = stockbooks::isbn(nth(n, k, 7));
        outcome o = run({thbooks(), "find", isbn}, shop(n), sizedir(n));
        if (o.status != 0) f.failed = true;
        double y = 0;
        if (f.peer)
            y = run(sql(n, "SELECT * FROM books WHERE isbn = " + sqlquote(isbn) + ";"), sizedir(n),
                    sizedir(n))
                    .ms;
        if (k == 0) continue;
        as.push_back(o.ms);
        bs.push_back(y);
        if (y > 0) rs.push_back(o.ms / y);
        f.ourspeak = std::max(f.ourspeak, o.peakkb);
    }
    s->key("x");
    s->wait_for_text("Confirm Exit");
    s->key("Enter");
    s->wait_exit(60000);
    f.ours = median(as);
    f.theirs = median(bs);
    f.ratio = median(rs);
    return f;
}

void printrow(const figures& f) {
    auto ms = [](double v) {
        char b[32];
        if (v <= 0) return std::string("-");
        std::snprintf(b, sizeof b, v >= 100 ? "%.0f" : "%.1f", v);
        return std::string(b);
    };
    auto ratio = [](double v) {
        char b[32];
        if (v <= 0) return std::string("-");
        std::snprintf(b, sizeof b, "%.2f", v);
        return std::string(b);
    };
    auto mb = [](long kb) {
        char b[32];
        if (kb < 0) return std::string("-");
        std::snprintf(b, sizeof b, "%.0f", kb / 1024.0);
        return std::string(b);
    };
    std::printf("%-34s %8llu %9s %9s %6s %9s %9s %6s %6s/%-6s %6s/%-6s%s\n", f.job.c_str(),
                static_cast<unsigned long long>(f.books), ms(f.ours).c_str(), ms(f.theirs).c_str(),
                ratio(f.ratio).c_str(), ms(f.ourscold).c_str(), ms(f.theirscold).c_str(),
                ratio(f.ratiocold).c_str(), mb(f.ourspeak).c_str(), mb(f.oursanon).c_str(),
                mb(f.theirspeak).c_str(), mb(f.theirsanon).c_str(),
                f.failed ? "  (a run failed)" : "");
    std::fflush(stdout);
}

void printhead() {
    std::printf("\n%-34s %8s %9s %9s %6s %9s %9s %6s %13s %13s\n", "job", "books", "ours ms",
                "sqlite3", "ratio", "cold ms", "sqlite3", "ratio", "ours MB pk/an", "sqlite3 MB");
}

std::vector<std::string> split(const std::string& s) {
    std::vector<std::string> v;
    std::stringstream in(s);
    for (std::string x; std::getline(in, x, ',');)
        if (!x.empty()) v.push_back(x);
    return v;
}

}  // namespace

int main(int argc, char** argv) {
    fs::path work, bin = THBOOKS_BIN_DIR;
    std::vector<uint64_t> sizes = {100000, 1000000, 3000000};
    int runs = 5, cold = 3, importruns = -1;
    std::vector<std::string> only;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--work" && more) {
            work = argv[++i];
        } else if (a == "--sizes" && more) {
            sizes.clear();
            for (const std::string& s : split(argv[++i])) sizes.push_back(std::stoull(s));
        } else if (a == "--runs" && more) {
            runs = std::atoi(argv[++i]);
        } else if (a == "--cold" && more) {
            cold = std::atoi(argv[++i]);
        } else if (a == "--import-runs" && more) {
            importruns = std::atoi(argv[++i]);
        } else if (a == "--bin" && more) {
            bin = fs::absolute(argv[++i]);
        } else if (a == "--jobs" && more) {
            only = split(argv[++i]);
        } else {
            std::fprintf(stderr,
                         "usage: thbooks_peer [--work DIR] [--sizes N,N,...] [--runs N] "
                         "[--cold N] [--import-runs N] [--jobs NAME,...] [--bin DIR]\n");
            return 2;
        }
    }
    for (uint64_t n : sizes) {
        if (n == 0 || n > stockbooks::kMaxBooks) {
            std::fprintf(stderr, "thbooks_peer: sizes from 1 to %llu books\n",
                         static_cast<unsigned long long>(stockbooks::kMaxBooks));
            return 2;
        }
    }
    const bool temporary = work.empty();
    if (temporary) {
        char tmpl[] = "/tmp/thbooks-peer-XXXXXX";
        if (mkdtemp(tmpl) == nullptr) return 1;
        work = tmpl;
    }
    work = fs::absolute(work);
    const std::string sqlite = sqlite3path();
    if (sqlite.empty()) std::printf("sqlite3 is not on the PATH: thbooks measured alone\n");
    std::printf("work folder %s; %d warm and %d cold runs of each side\n", work.c_str(), runs,
                cold);
    auto wanted = [&](const std::string& name) {
        if (only.empty()) return true;
        for (const std::string& o : only)
            if (name.find(o) != std::string::npos) return true;
        return false;
    };
    measure m(work, bin, sqlite, runs, cold);
    std::vector<figures> all;
    int status = 0;
    for (uint64_t n : sizes) {
        std::printf("%llu books\n", static_cast<unsigned long long>(n));
        if (!m.prepare(n)) {
            std::printf("  the store or its twin could not be made\n");
            status = 1;
            continue;
        }
        printhead();
        for (const job& j : m.jobs(n)) {
            if (!wanted(j.name)) continue;
            all.push_back(m.time(j, n));
            printrow(all.back());
        }
        if (wanted("beside")) {
            all.push_back(m.besidetomehold(n, runs));
            printrow(all.back());
        }
        for (bool sealed : {true, false}) {
            if (!wanted(sealed ? "tomehold sealed" : "tomehold unsealed") && !wanted("tomehold to"))
                continue;
            all.push_back(m.startup(n, sealed, runs));
            printrow(all.back());
        }
        if (wanted("import")) {
            all.push_back(m.importjob(n, importruns >= 0 ? importruns : n > 1000000 ? 1 : 3));
            printrow(all.back());
        }
    }
    // The whole table again, by job, each size under the other, and the growth of each
    // job from one size to the next.
    std::printf(
        "\nThe table (ms: medians; ratio: median of the pairs' ours / sqlite3's; MB: "
        "peak resident / peak anonymous)\n");
    std::map<std::string, std::vector<const figures*>> byjob;
    std::vector<std::string> order;
    for (const figures& f : all) {
        if (!byjob.count(f.job)) order.push_back(f.job);
        byjob[f.job].push_back(&f);
    }
    printhead();
    for (const std::string& name : order) {
        for (const figures* f : byjob[name]) printrow(*f);
        const auto& v = byjob[name];
        for (size_t i = 1; i < v.size(); ++i) {
            if (v[i - 1]->ours > 0)
                std::printf("%-34s   growth %llu/%llu books: %.2f (books %.1fx)\n", "",
                            static_cast<unsigned long long>(v[i]->books),
                            static_cast<unsigned long long>(v[i - 1]->books),
                            v[i]->ours / v[i - 1]->ours, double(v[i]->books) / v[i - 1]->books);
        }
    }
    if (temporary) fs::remove_all(work);
    for (const figures& f : all)
        if (f.failed) status = 1;
    return status;
}
