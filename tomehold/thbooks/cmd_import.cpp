// thbooks import [--update] [--encoding NAME] [--nearest] FILE: books from a CSV file (importrow.h)
// as shops and spreadsheets write them: its text in UTF-8 (with or without a byte order mark),
// UTF-16 by its mark, or Windows-1252 or Latin-1 when --encoding names it (textsource.h); a
// file that is not text of its encoding is refused before anything is stored, with the first
// line that shows it (one read as it comes, from a pipe, stops there). The separator is found
// from the header line (comma, semicolon, tab); columns that are not book fields are named
// once and left out.
//
// Each row goes through the checks Add Books makes, then against the rows before it in the
// file (an ISBN or title an earlier row has is refused, with that row's line) and against
// the store: a row whose ISBN (in either form, isbn.h) is stored already is the same book when
// the fields it gives are the book's (it was stored before, by an earlier import of the file: it is
// not stored twice, and not refused); else it is refused as a duplicate, or, with --update, changes
// the stored book (the fields the row gives a text; an empty cell leaves its field), through the
// store's change journal, each changed field said on standard output ("books.csv:5:
// 0-201-63361-2: Books on Hand: 5 -> 7"). A new book whose title is stored is refused, while
// the store's editions setting is off. With --nearest a letter code page 437 lacks is stored
// as its nearest letters, and the last line counts the books that had one. Each
// refusal is said on standard error with its line ("books.csv:17: Duplicate ISBN
// 0-201-63361-2 (line 5)"); at the end, one line says how many books were stored, changed,
// in the store already and refused.
//
// thbooks is the store's writer meanwhile (writersession.h): while a tomehold has the
// books open, import is refused with one line naming it. The books are made durable in
// groups, by one sync of the table each (after kGroupBooks books, after kGroupTime, before a
// change, and at the end), and a book is counted as stored (on the progress bar, in the count
// said at the end) only once the sync of its group has returned: a book counted as stored is
// stored, an import killed or cut off by a power cut at any moment loses none of them, and
// the same import run again stores the rest. TERM, HUP and INT end it after the book being
// stored, its group made durable and the count said.
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tomehold/thbooks/booktext.h"
#include "tomehold/thbooks/cmdsupport.h"
#include "tomehold/thbooks/commands.h"
#include "tomehold/thbooks/csvread.h"
#include "tomehold/thbooks/fieldnames.h"
#include "tomehold/thbooks/importrow.h"
#include "tomehold/thbooks/progress.h"
#include "tomehold/thbooks/rowlines.h"
#include "tomehold/thbooks/textsource.h"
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

// Whether book a holds the texts b gives (given[f]).
bool samegiven(const bookrecord& a, const bookrecord& b, const bool (&given)[kBookFields]) {
    for (int f = 0; f < kBookFields; ++f)
        if (given[f] && fieldbytes(a, f) != fieldbytes(b, f)) return false;
    return true;
}

// The names of the columns left out, for their one line: "\"Year\"", "\"Year\", \"Pages\"".
std::string quotednames(const std::vector<std::string>& names) {
    std::string s;
    for (const std::string& n : names) s += (s.empty() ? "\"" : ", \"") + n + "\"";
    return s;
}

std::string plural(int64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// How an import is asked for.
struct importing {
    std::string name;  // the file's name in the messages
    encoding enc = encoding::utf8;
    bool named = false;     // --encoding named it
    bool update = false;    // --update
    bool seekable = false;  // a file that can be read twice: checked whole first
    bool nearest = false;   // --nearest
};

class importer {
  public:
    importer(const importing& how, std::FILE* f, int64_t size)
        : how_(how), name_(how.name), f_(f), bar_(stderr, size) {
        columns_.nearest(how.nearest);
    }

    int run();

  private:
    bool checktext();
    std::string textfault(const textsource& t, const char* ending) const;
    void say(long line, const std::string& what);
    void refuse(long line, const std::string& what);
    void one(const csvrecord& r);
    void change(long line, int32_t at, const bookrecord& was, bookrecord& rec);
    bool commit(bool now);
    std::string duplicate(const char* which, const bookrecord& rec, int f, int32_t other) const;
    std::string summary() const;

    importing how_;
    std::string name_;
    std::FILE* f_;
    progressbar bar_;
    importcolumns columns_;
    bool columns_given_[kBookFields] = {};  // the fields the header has a column of
    writersession store_;
    // The lines of the rows that took books (stored, changed or found stored), by record:
    // a book an earlier row took is found in the store by its key, its row by its record.
    rowlines lines_;
    // stored_ the books made durable; grouped_ those added since, not yet synced.
    int64_t stored_ = 0, grouped_ = 0, changed_ = 0, already_ = 0, refused_ = 0;
    bool storedisbns_ = false;  // rows refused as books stored before the run
    std::chrono::steady_clock::time_point groupstart_;
    bool failed_ = false;
    // The books with letters stored as their nearest (--nearest): made durable, and in the
    // group.
    int64_t nearstored_ = 0, neargrouped_ = 0;
    std::string stopped_;  // why the import stopped before the end, if it did
};

void importer::say(long line, const std::string& what) {
    bar_.clear();
    std::fprintf(stderr, "%s:%ld: %s\n", name_.c_str(), line, what.c_str());
}

void importer::refuse(long line, const std::string& what) {
    say(line, what);
    ++refused_;
}

// A duplicate in words, with the line of this file that took the other book (of record
// other), when a row of it did.
std::string importer::duplicate(const char* which, const bookrecord& rec, int f,
                                int32_t other) const {
    std::string s =
        std::string("Duplicate ") + which + " " + toutf8(std::string(fieldbytes(rec, f)));
    if (const long line = other >= 0 ? lines_.lineof(other) : 0; line != 0)
        s += " (line " + std::to_string(line) + ")";
    return s;
}

void importer::one(const csvrecord& r) {
    if (importcolumns::blank(r)) return;
    bookrecord rec;
    bool given[kBookFields];
    std::string why;
    // Without --update each row is a whole book; with it, one checked once it is known
    // whether it changes a stored book.
    if (!columns_.record(r, rec, &why, &given, !how_.update)) return refuse(r.line, why);
    char fault[160];
    if (fieldtextlen(rec, kIsbnField) == 0 &&
        bookfault(rec, fault, sizeof fault) != bookfaultkind::none)
        return refuse(r.line, fault);
    int32_t at = store_.findisbn(rec);
    bookrecord have;
    const bool stored = at >= 0 && store_.read(at, have);
    // A book an earlier row took (by the ISBN in either form: the store's look-up finds
    // both).
    if (const long earlier = stored ? lines_.lineof(at) : 0; earlier != 0) {
        const bool same = samegiven(have, rec, how_.update ? given : columns_given_);
        return refuse(r.line, same ? "the same book as line " + std::to_string(earlier)
                                   : duplicate("ISBN", rec, kIsbnField, at));
    }
    if (stored) {
        if (samegiven(have, rec, how_.update ? given : columns_given_)) {
            ++already_;
            return lines_.named(at, r.line);
        }
        if (!how_.update) {
            storedisbns_ = true;
            return refuse(r.line, duplicate("ISBN", rec, kIsbnField, at));
        }
        bookrecord changed = have;
        for (int f = 0; f < kBookFields; ++f) {
            // The ISBN names the book (in either form): it stays as it is stored.
            if (!given[f] || f == kIsbnField) continue;
            const bookfield& d = bookfields[f];
            std::memcpy(changed.bytes + d.offset, rec.bytes + d.offset, size_t(d.width));
        }
        return change(r.line, at, have, changed);
    }
    if (how_.update && bookfault(rec, fault, sizeof fault) != bookfaultkind::none)
        return refuse(r.line, fault);
    // Several books may share a title while the store's editions setting is on.
    if (!store_.settings().editions)
        if (const int32_t other = store_.findtitle(rec); other >= 0)
            return refuse(r.line, duplicate("TITLE", rec, kTitleField, other));
    const bool near = columns_.nearletters() > 0;
    int32_t recno = -1;
    if (!store_.add(rec, &why, &recno)) {
        say(r.line, why);
        failed_ = true;
        return;
    }
    if (grouped_++ == 0) groupstart_ = std::chrono::steady_clock::now();
    if (near) ++neargrouped_;
    lines_.stored(recno, r.line);
}

// A stored book changed as a row gives it: through the store's journal, each field said.
void importer::change(long line, int32_t at, const bookrecord& was, bookrecord& rec) {
    char fault[160];
    // The ISBN the row names the book by is not tested again: a store made before may hold one
    // whose check digit is wrong.
    const bool newisbn = fieldbytes(was, kIsbnField) != fieldbytes(rec, kIsbnField);
    if (bookfault(rec, fault, sizeof fault, newisbn) != bookfaultkind::none)
        return refuse(line, fault);
    // A title the row changes is another book's only while editions is off.
    const bool newtitle = fieldbytes(was, kTitleField) != fieldbytes(rec, kTitleField);
    if (const int32_t other = store_.findtitle(rec);
        newtitle && !store_.settings().editions && other >= 0 && other != at)
        return refuse(line, duplicate("TITLE", rec, kTitleField, other));
    // The books added before are made durable first, as a change makes itself durable.
    if (!commit(true)) return;
    bookstore::changed c = store_.change(at, std::string(fieldbytes(was, kIsbnField)), rec);
    if (c.done != 1) {
        if (c.pending || std::string(c.text).rfind("Book not changed", 0) == 0) {
            say(line, c.text);
            failed_ = true;
            return;
        }
        return refuse(line, c.text);
    }
    bar_.clear();
    const std::string isbn = fieldtext(was, kIsbnField);
    for (int f = 0; f < kBookFields; ++f) {
        if (fieldbytes(was, f) == fieldbytes(rec, f)) continue;
        auto shown = [f](const bookrecord& b) {
            const std::string t = fieldtext(b, f);
            return t.empty() ? std::string("(empty)") : t;
        };
        std::printf("%s:%ld: %s: %s: %s -> %s\n", name_.c_str(), line, isbn.c_str(),
                    bookfields[f].label, shown(was).c_str(), shown(rec).c_str());
    }
    ++changed_;
    lines_.named(at, line);
    if (c.text[0] != '\0') {
        // An index the change could not write: the next start builds it again.
        say(line, c.text);
        failed_ = true;
    }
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
        grouped_ = neargrouped_ = 0;
        failed_ = true;
        return false;
    }
    stored_ += grouped_;
    nearstored_ += neargrouped_;
    grouped_ = neargrouped_ = 0;
    return true;
}

std::string importer::summary() const {
    std::string s = name_ + ": " + plural(stored_, "book stored", "books stored");
    if (nearstored_ > 0)
        s += " (" + std::to_string(nearstored_) + " with letters as their nearest, --nearest)";
    if (how_.update) s += ", " + std::to_string(changed_) + " changed";
    if (already_ > 0) s += ", " + std::to_string(already_) + " in the store already";
    if (refused_ > 0) s += ", " + std::to_string(refused_) + " refused";
    return s;
}

// "books.csv:3: not UTF-8 text (byte FCh); nothing imported: name the file's encoding, as
// --encoding windows-1252 (or latin-1)": where the text fails its encoding, and what to do.
std::string importer::textfault(const textsource& t, const char* ending) const {
    std::string s = name_ + ":" + std::to_string(t.faultline()) + ": not " +
                    encodingname(t.read()) + " text (" + t.faultwords() + "); " + ending;
    if (!how_.named && !t.marked())
        s += ": name the file's encoding, as --encoding windows-1252 (or latin-1)";
    return s;
}

// A file read twice is checked whole first: one that is not text of its encoding stores
// nothing.
bool importer::checktext() {
    {
        textsource t(f_, how_.enc);
        while (t.faultline() == 0 && t.get() != EOF) {
        }
        if (t.error() != 0) {
            unusable("thbooks: " + name_ + ": " + std::strerror(t.error()));
            return false;
        }
        if (t.faultline() != 0) {
            unusable(textfault(t, "nothing imported"));
            return false;
        }
    }
    if (std::fseek(f_, 0, SEEK_SET) != 0) {
        unusable("thbooks: " + name_ + ": " + std::strerror(errno));
        return false;
    }
    return true;
}

int importer::run() {
    if (how_.seekable && !checktext()) return kExitUnusable;
    textsource text(f_, how_.enc);
    // The header line first, as it is, for its separator.
    const std::string head = text.firstline();
    csvreader reader(text, findseparator(head));
    csvrecord r;
    if (!reader.next(r)) {
        if (reader.error() != 0)
            return unusable("thbooks: " + name_ + ": " + std::strerror(reader.error()));
        return unusable("thbooks: " + name_ + ": the file is empty: no header row");
    }
    std::string why;
    if (!columns_.header(r, &why, how_.update))
        return unusable(name_ + ":" + std::to_string(r.line) + ": " + why + "; nothing imported");
    for (int f = 0; f < kBookFields; ++f) columns_given_[f] = columns_.has(f);
    if (const auto& out = columns_.leftout(); !out.empty())
        std::fprintf(stderr, "%s:%ld: %s %s: left out (the fields are %s)\n", name_.c_str(), r.line,
                     quotednames(out).c_str(),
                     out.size() == 1 ? "is not a book field" : "are not book fields",
                     tablefieldnames().c_str());
    if (!store_.openandsay()) return kExitUnusable;
    if (!store_.groupadds(&why)) return unusable("thbooks: " + why);

    stopsignals stops;
    long line = r.line;
    while (!failed_ && g_stop == 0 && reader.next(r)) {
        line = r.line;
        // Read as it comes, the text of a row that fails its encoding ends the import there.
        if (text.faultline() != 0) {
            stopped_ = textfault(text, "stopped there");
            failed_ = true;
            break;
        }
        one(r);
        if (commit(false)) bar_.update(reader.offset(), stored_);
    }
    commit(true);
    bar_.clear();
    store_.close();
    if (reader.error() != 0 && !(g_stop != 0 && reader.error() == EINTR)) {
        std::printf("%s\n", summary().c_str());
        return unusable("thbooks: " + name_ + ": " + std::strerror(reader.error()));
    }
    if (!stopped_.empty()) {
        std::printf("%s\n", summary().c_str());
        return unusable(stopped_);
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
    if (storedisbns_)
        std::fprintf(stderr, "thbooks: %s: --update changes the stored books of such rows\n",
                     name_.c_str());
    return refused_ > 0 ? kExitRefused : kExitDone;
}

}  // namespace

int importbooks(const invocation& inv) {
    importing how;
    if (!inv.encoding.empty()) {
        if (!encodingnamed(inv.encoding, &how.enc))
            return unusable("thbooks: --encoding takes utf-8, windows-1252 or latin-1, not " +
                            inv.encoding);
        how.named = true;
    }
    how.update = inv.update;
    how.nearest = inv.nearest;
    const std::string& name = inv.args[0];
    std::FILE* f = name == "-" ? stdin : std::fopen(name.c_str(), "rb");
    if (f == nullptr) return unusable("thbooks: " + name + ": " + std::strerror(errno));
    struct stat st;
    how.seekable = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode);
    const int64_t size = how.seekable ? st.st_size : 0;
    how.name = name == "-" ? "standard input" : name;
    int status;
    {
        importer im(how, f, size);
        status = im.run();
    }
    if (f != stdin) std::fclose(f);
    return status;
}
