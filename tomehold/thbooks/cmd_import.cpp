// thbooks import FILE: books from a CSV file (importrow.h), each row through the checks Add
// Books makes, then against the store and the rows before it: a row whose ISBN is stored
// already is the same book when every field is the same (it was stored before, by an
// earlier import of the file: it is not stored twice, and not refused), else it is refused
// as a duplicate, as is one whose title is stored. Each refusal is said on standard error
// with its line ("books.csv:17: Duplicate ISBN 0-201-63361-2"); at the end, one line says
// how many books were stored, how many were in the store already and how many refused.
//
// thbooks is the store's writer meanwhile (writersession.h): while a tomehold has the
// books open, import is refused with one line naming it. The books are made durable in
// groups, by one sync of the table each (after kGroupBooks books, after kGroupTime, and at
// the end), and a book is counted as stored (on the progress bar, in the count said at the
// end) only once the sync of its group has returned: a book counted as stored is stored, an
// import killed or cut off by a power cut at any moment loses none of them, and the same
// import run again stores the rest. TERM, HUP and INT end it after the book being stored,
// its group made durable and the count said.
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tomehold/thbooks/booktext.h"
#include "tomehold/thbooks/cmdsupport.h"
#include "tomehold/thbooks/commands.h"
#include "tomehold/thbooks/csvread.h"
#include "tomehold/thbooks/importrow.h"
#include "tomehold/thbooks/progress.h"
#include "tomehold/thbooks/writersession.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

// A group of books made durable by one sync: so many books, or the books of so long.
constexpr int64_t kGroupBooks = 4096;
constexpr std::chrono::milliseconds kGroupTime{500};

void onstop(int sig) {
    g_stop = sig;
}

// The end signals, taken while the import runs: it stops between books.
class stopsignals {
  public:
    stopsignals() {
        struct sigaction sa = {};
        sa.sa_handler = onstop;
        sigemptyset(&sa.sa_mask);
        // No SA_RESTART: a read of a pipe that waits for more rows ends, and the import
        // with it.
        sa.sa_flags = 0;
        for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &sa, &before_[i]);
    }
    ~stopsignals() {
        for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &before_[i], nullptr);
    }
    stopsignals(const stopsignals&) = delete;
    stopsignals& operator=(const stopsignals&) = delete;

  private:
    static constexpr int kSignals[3] = {SIGTERM, SIGHUP, SIGINT};
    struct sigaction before_[3];
};

bool samebook(const bookrecord& a, const bookrecord& b) {
    for (int f = 0; f < kBookFields; ++f)
        if (fieldbytes(a, f) != fieldbytes(b, f)) return false;
    return true;
}

std::string plural(int64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The line of the file that stored each book of this run, by its record number, kept in
// memory that does not grow with the books: the adds of a run are appended one after
// another, so a record's line is its number plus an offset that changes only where a row
// stored nothing (a refusal, a book stored already, a blank row) or a row took more than
// one line; only those changes are kept.
class storedlines {
  public:
    // Book recno was stored from line.
    void stored(int32_t recno, long line) {
        const long offset = line - long(recno);
        if (steps_.empty() || steps_.back().second != offset) steps_.emplace_back(recno, offset);
    }
    // The line that stored record recno in this run; 0 when none did.
    long lineof(int32_t recno) const {
        if (recno < 0 || recno >= end_) return 0;
        auto it = std::upper_bound(
            steps_.begin(), steps_.end(), recno,
            [](int32_t r, const std::pair<int32_t, long>& s) { return r < s.first; });
        if (it == steps_.begin()) return 0;
        return long(recno) + std::prev(it)->second;
    }
    // The records up to (not including) end were stored by this run, from the first step on.
    void storedupto(int32_t end) { end_ = end; }

  private:
    std::vector<std::pair<int32_t, long>> steps_;  // from record first, line - record
    int32_t end_ = 0;
};

class importer {
  public:
    importer(const std::string& name, std::FILE* f, int64_t size)
        : name_(name), reader_(f), bar_(stderr, size) {}

    int run();

  private:
    void say(long line, const std::string& what);
    void refuse(long line, const std::string& what);
    void one(const csvrecord& r);
    bool commit(bool now);
    std::string summary() const;

    std::string name_;
    csvreader reader_;
    progressbar bar_;
    importcolumns columns_;
    writersession store_;
    // The lines of the books this run stored; the record the next add appends (known from
    // the first add on, -1 before).
    storedlines lines_;
    int32_t nextrecord_ = -1;
    // stored_ the books made durable; grouped_ those added since, not yet synced.
    int64_t stored_ = 0, grouped_ = 0, already_ = 0, refused_ = 0;
    std::chrono::steady_clock::time_point groupstart_;
    bool failed_ = false;
};

void importer::say(long line, const std::string& what) {
    bar_.clear();
    std::fprintf(stderr, "%s:%ld: %s\n", name_.c_str(), line, what.c_str());
}

void importer::refuse(long line, const std::string& what) {
    say(line, what);
    ++refused_;
}

// A duplicate in words, with the line of this file that stored the other book (line 0: an
// earlier one).
std::string duplicate(const char* which, const bookrecord& rec, int f, long line) {
    std::string s = std::string("Duplicate ") + which + " " + toutf8(fieldbytes(rec, f));
    if (line > 0) s += " (line " + std::to_string(line) + ")";
    return s;
}

void importer::one(const csvrecord& r) {
    if (importcolumns::blank(r)) return;
    bookrecord rec;
    std::string why;
    if (!columns_.record(r, rec, &why)) return refuse(r.line, why);
    if (int32_t at = store_.findisbn(rec); at >= 0) {
        bookrecord have;
        if (store_.read(at, have) && samebook(have, rec)) {
            ++already_;
            return;
        }
        return refuse(r.line, duplicate("ISBN", rec, kIsbnField, lines_.lineof(at)));
    }
    if (int32_t at = store_.findtitle(rec); at >= 0)
        return refuse(r.line, duplicate("TITLE", rec, kTitleField, lines_.lineof(at)));
    if (!store_.add(rec, &why)) {
        say(r.line, why);
        failed_ = true;
        return;
    }
    if (grouped_++ == 0) groupstart_ = std::chrono::steady_clock::now();
    // The store is this session's alone and each add appends one record (a failed one is
    // taken back and ends the import), so the first add's record number tells every other.
    if (nextrecord_ < 0) nextrecord_ = store_.findisbn(rec);
    if (nextrecord_ < 0) return;
    lines_.stored(nextrecord_, r.line);
    lines_.storedupto(++nextrecord_);
}

// The group made durable when it is full or old enough (or now): its books counted as
// stored only then. A failed sync ends the import: its books may be lost, and are not
// counted.
bool importer::commit(bool now) {
    if (grouped_ == 0) return true;
    if (!now && grouped_ < kGroupBooks &&
        std::chrono::steady_clock::now() - groupstart_ < kGroupTime) {
        return true;
    }
    std::string why;
    if (!store_.commit(&why)) {
        bar_.clear();
        std::fprintf(stderr, "thbooks: %s: the last %lld books may not be stored: %s\n",
                     name_.c_str(), static_cast<long long>(grouped_), why.c_str());
        grouped_ = 0;
        failed_ = true;
        return false;
    }
    stored_ += grouped_;
    grouped_ = 0;
    return true;
}

std::string importer::summary() const {
    std::string s = name_ + ": " + plural(stored_, "book stored", "books stored");
    if (already_ > 0) s += ", " + std::to_string(already_) + " in the store already";
    if (refused_ > 0) s += ", " + std::to_string(refused_) + " refused";
    return s;
}

int importer::run() {
    csvrecord r;
    if (!reader_.next(r)) {
        if (reader_.error() != 0)
            return unusable("thbooks: " + name_ + ": " + std::strerror(reader_.error()));
        return unusable("thbooks: " + name_ + ": the file is empty: no header row");
    }
    std::string why;
    if (!columns_.header(r, &why))
        return unusable(name_ + ":" + std::to_string(r.line) + ": " + why + "; nothing imported");
    if (!store_.openandsay()) return kExitUnusable;
    if (!store_.groupadds(&why)) return unusable("thbooks: " + why);

    stopsignals stops;
    long line = r.line;
    while (!failed_ && g_stop == 0 && reader_.next(r)) {
        line = r.line;
        one(r);
        if (commit(false)) bar_.update(reader_.offset(), stored_);
    }
    commit(true);
    bar_.clear();
    store_.close();
    if (reader_.error() != 0 && !(g_stop != 0 && reader_.error() == EINTR)) {
        std::printf("%s\n", summary().c_str());
        return unusable("thbooks: " + name_ + ": " + std::strerror(reader_.error()));
    }
    if (failed_ || g_stop != 0) {
        std::printf("%s; stopped at line %ld: the same import again stores the rest\n",
                    summary().c_str(), line);
        std::fflush(stdout);
        if (g_stop != 0) {
            // Ended as the signal ends a program, once the count is said.
            const int sig = g_stop;
            std::signal(sig, SIG_DFL);
            std::raise(sig);
        }
        return kExitUnusable;
    }
    std::printf("%s\n", summary().c_str());
    return refused_ > 0 ? kExitRefused : kExitDone;
}

}  // namespace

int importbooks(const invocation& inv) {
    const std::string& name = inv.args[0];
    std::FILE* f = name == "-" ? stdin : std::fopen(name.c_str(), "rb");
    if (f == nullptr) return unusable("thbooks: " + name + ": " + std::strerror(errno));
    struct stat st;
    const int64_t size = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) ? st.st_size : 0;
    int status;
    {
        importer im(name == "-" ? "standard input" : name, f, size);
        status = im.run();
    }
    if (f != stdin) std::fclose(f);
    return status;
}
