// Opening the book store at start-up. First the store's lock: a store another program holds
// is refused before anything of it is read. Every file is looked at before any is opened
// through the table and index classes, and every file that exists is opened and judged before
// a missing one is created: a store that cannot be used is refused with nothing created or
// changed, and an existing file is never created over. Then the start-up check: what a
// crash left is repaired, and said.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "storage/indexbuild.h"
#include "storage/storeseal.h"
#include "tomehold/store/bookstore.h"
#include "tomehold/store/booktable.h"
#include "tomehold/store/storeprograms.h"

namespace {

constexpr int16_t kTableFlush = 0;
constexpr int16_t kTableBuffer = 8192;

// "tomehold: Th.001: Permission denied": the program, a file and the system's reason.
void sysfailure(bookstore::opening& r, const char* self, const char* file, const char* why) {
    std::snprintf(r.text, sizeof r.text, "%s: %s: %s\n", self, file, why);
}

// A file that exists but cannot be opened for reading and writing ends the start.
bool usable(const char* self, const char* name, const storefile& f, bookstore::opening& r) {
    if (f.present && f.error != 0) {
        sysfailure(r, self, name, reason(f));
        return false;
    }
    return true;
}

const char* syswords(int err) {
    return err != 0 ? storage::errortext(err) : "the file ends early";
}

// A missing table whose name is a link that leads nowhere (to a disk not mounted, say) is not
// made anew: a new, empty table would take the link's place, and the books would go on in
// two places once the disk is back. True, with the words in r, when name is such a link.
bool danglinglink(bookstore::opening& r, const char* self, const char* name) {
    struct stat st;
    if (lstat(name, &st) != 0 || !S_ISLNK(st.st_mode)) return false;
    char to[100];
    const ssize_t n = readlink(name, to, sizeof to - 1);
    to[n > 0 ? n : 0] = '\0';
    std::snprintf(r.text, sizeof r.text, "%s: %s leads nowhere (a link to %.*s%s); nothing made\n",
                  self, name, 60, to, n >= 60 ? "..." : "");
    return true;
}

// A file that was missing when the start began, if it is there now; a link that still leads
// nowhere stays.
void removemade(const char* name) {
    struct stat st;
    if (stat(name, &st) == 0) unlink(name);
}

// The table as the store creates it: under a name of its own, the file the store's lock holds
// while there is no table, made whole and synced, then put in place as TH.DBF, so that a
// crash never leaves a table cut short of its fields.
constexpr const char* kNewTableName = "th~";
constexpr const char* kNewTableFile = "TH~.DBF";  // the table class's name for kNewTableName

bool maketable(storage::writerlock& lock, int& err) {
    {
        dbtable table(kNewTableName, kTableFlush, kTableBuffer);
        table.create();
        for (const bookfield& f : bookfields) {
            if (table.getstatus() != dbtable::kStatusOk) break;
            table.addfield(f.name, f.type, uint8_t(f.width), f.decimals, 0);
        }
        // The text is the PC's: readers that decode it (dbfread) take it as code page 437
        // instead of refusing a title with an accented letter.
        if (table.getstatus() == dbtable::kStatusOk) table.setlanguage(storage::dbf::kCodePage437);
        if (table.getstatus() == dbtable::kStatusOk) table.sync();
        err = table.syserror();
        // The lock removes the file when the store is given up.
        if (table.getstatus() != dbtable::kStatusOk) return false;
    }
    if (!lock.place(kTableFile)) {
        err = lock.error();
        return false;
    }
    return true;
}

// Files a creation or a rebuild cut short by a crash left under their own names.
void removeleftovers() {
    storage::removeunheld(kNewTableFile);
    std::remove(kNewLogFile);
    for (const bookindex& x : bookindexes) std::remove(storage::buildingname(x.file).c_str());
    std::remove(kNewSettingsFile);
}

// Whether an index that opened holds keys (whose books its table must then hold).
bool holdsbooks(const std::unique_ptr<keyindex>& index) {
    return index && index->getstatus() == keyindex::kStatusOk && index->keycount() > 0;
}

}  // namespace

bookstore::opening bookstore::open(int program, bool newsettings) {
    close();
    program_ = program;
    createdlog = false;  // what a refused open removes is what this open made
    // Each session reads the ISBN index anew when it needs it.
    separated_ = true;
    scanned_ = notedseparated_ = false;
    isbnlookups_ = 0;
    opening r;
    if (!lockstore(r)) return r;
    // Other programs' sessions open on the store, with a counter that is known, keep its
    // files in step: the start checks what a crash can touch, however the seals stand.
    counter_.open(storage::countpath(kTableFile));
    const storage::changecount counted = counter_.read();
    kept_ = lock.others() && counted.known;
    if (!loadsettings(newsettings, r)) {
        lock.endchange();
        close();
        return r;
    }
    found files;
    files.table = lookat(kTableFile);
    for (int i = 0; i < kBookIndexes; ++i) files.index[i] = lookat(bookindexes[i].file);
    r.ok = openfiles(files, r);
    // Whatever the start did is a change the others follow.
    if (r.ok || !r.repaired.empty()) startcount(counted);
    lock.endchange();
    if (!r.ok) close();
    opened_ = r.ok;
    return r;
}

// The ISBN index read straight through (17 ms a million books): what the notes say, and
// whether a look-up of an ISBN must search every written form. No book of the session adds
// such a key (its ISBN is stored as its digits); one that would keeps the full search
// (noteisbn).
void bookstore::scanisbnindex() {
    scanned_ = true;
    for (const bookindex& x : bookindexes) {
        if (x.field != kIsbnField) continue;
        const isbnscan scan = scanisbns(x.file, x.keylen);
        notindigits_ = int32_t(scan.notindigits.size());
        separated_ = notedseparated_ || !scan.read || scan.separated;
    }
}

// Whether a look-up of an ISBN searches every written form. The search of every form costs
// some tens of searches of the index, the read of the index a pass over all its keys: it is
// read after this many look-ups, which a command that finds a few books never makes.
bool bookstore::writtenforms() {
    constexpr int32_t kLookupsBeforeScan = 256;
    if (!scanned_ && ++isbnlookups_ > kLookupsBeforeScan) scanisbnindex();
    return separated_;
}

// The settings, read under the store's lock, before any book file: a damaged file refuses
// the store with its line, unless this session writes the settings anew.
bool bookstore::loadsettings(bool newsettings, opening& r) {
    const storesettingsread s = readstoresettings();
    settings_ = s.ok ? s.settings : storesettings{};
    if (s.ok || newsettings) return true;
    std::snprintf(r.text, sizeof r.text, "%s: %s; %s\n", self(), s.why.c_str(), kSettingsRemedy);
    return false;
}

// The store is this program's before anything of it is read: the lock on its table, or, for
// a store without one, on the new table this start makes. A reader of the store waits while
// the start checks and repairs it.
bool bookstore::lockstore(opening& r) {
    using storage::lockresult;
    lockresult l = lockresult::busy;
    for (int tries = 0; tries < 50; ++tries) {
        l = lock.take(kTableFile, program_);
        if (l != lockresult::missing) break;
        l = lock.takenew(kNewTableFile, program_);
        struct stat st;
        if (l == lockresult::ok && stat(kTableFile, &st) != 0) break;
        if (l == lockresult::ok) {
            // Another program made the table meanwhile: its lock is the one to ask for.
            lock.release();
        } else if (l != lockresult::busy) {
            break;
        }
        // Another program is making the table: this one joins once it is in place.
        l = lockresult::busy;
        const timespec pause = {0, 20'000'000};
        nanosleep(&pause, nullptr);
    }
    if (l == lockresult::busy) {
        std::snprintf(r.text, sizeof r.text, "%s\n", heldtext(self(), lock.holder()).c_str());
        return false;
    }
    if (l != lockresult::ok) {
        sysfailure(r, self(), kTableFile, storage::errortext(lock.error()));
        return false;
    }
    // The maker of a new table is in its change already.
    if (lock.inchange() || lock.beginchange(kLockWaitMs)) return true;
    std::snprintf(r.text, sizeof r.text,
                  "%s: the books in this folder are being read by another program; try again\n",
                  self());
    lock.release();
    return false;
}

storage::storedesc bookstoredesc(const storesettings& settings) {
    storage::storedesc desc{kTableFile, {}};
    for (const bookindex& x : bookindexes) {
        const bool unique = x.field != kTitleField || !settings.editions;
        desc.indexes.push_back({x.file, x.keylen, x.field + 1, unique});
    }
    desc.journal = kJournalFile;
    desc.tables = {kLogFile};
    desc.sealed = {kSettingsFile};
    // The key orders belong to the store: the seal holds only while each is the one its
    // writer left (or absent as it left it).
    for (const bookindex& x : bookindexes) desc.sealed.push_back(x.order);
    desc.seal = kSealFile;
    return desc;
}

storage::storedesc bookstoredesc() {
    const storesettingsread s = readstoresettings();
    return bookstoredesc(s.ok ? s.settings : storesettings{});
}

storage::storedesc bookstorecheckdesc() {
    storage::storedesc desc = bookstoredesc();
    desc.seal = kCheckedFile;
    return desc;
}

// The steps of the open, in order; the first that fails ends it, its text in r.
bool bookstore::openfiles(const found& files, opening& r) {
    if (!usable(self(), kTableFile, files.table, r)) return false;
    for (int i = 0; i < kBookIndexes; ++i) {
        if (!usable(self(), bookindexes[i].file, files.index[i], r)) return false;
    }
    if (!usable(self(), kLogFile, lookat(kLogFile), r)) return false;
    if (files.table.present && !opentable(files.table, r)) return false;
    for (int i = 0; i < kBookIndexes; ++i) {
        if (files.index[i].present && !openindex(i, r)) return false;
    }
    if (!files.table.present) {
        // The books of these indexes would be lost with a new table.
        for (int i = 0; i < kBookIndexes; ++i) {
            if (!holdsbooks(indexes[i])) continue;
            std::snprintf(r.text, sizeof r.text,
                          "%s: TH.DBF is missing, but %s holds %ld books: put TH.DBF back "
                          "(from a backup), or move the index files away to start anew\n",
                          self(), bookindexes[i].file, long(indexes[i]->keycount()));
            return false;
        }
        if (danglinglink(r, self(), kTableFile) || !createtable(r)) return false;
    }
    removeleftovers();
    // The transactions table is checked with the rest (when it is there) and opened after.
    if (checkandrepair(r) && openlog(r)) return true;
    closefiles();
    removecreated(files);
    return false;
}

bool bookstore::createtable(opening& r) {
    int err = 0;
    if (!maketable(lock, err)) {
        sysfailure(r, self(), kTableFile, syswords(err));
        return false;
    }
    createdtable = true;
    booktable = std::make_unique<dbtable>(kTableName, kTableFlush, kTableBuffer);
    return true;
}

// The start-up check on the files just opened. A missing index is built from the table
// (said only when the table holds books: an empty store's indexes are simply created); any
// other finding is repaired and said, and the files are opened and checked again. A repair
// can bring to light what the check before it did not read (a sealed table's flags are read
// once a repair has broken its seal), so check and repair go round again, a few times at
// most.
bool bookstore::checkandrepair(opening& r, bool full) {
    constexpr int kRounds = 3;
    storage::storedesc desc = bookstoredesc(settings_);
    desc.kept = kept_ && !full;
    // Books that share a key are said, and kept: which one goes is the user's choice.
    std::vector<storage::finding> shared;
    auto check = [&](bool all) {
        std::vector<storage::finding> found =
            all ? storage::checkall(desc) : storage::checkopened(desc, opened());
        shared.clear();
        std::erase_if(found, [&](const storage::finding& f) {
            if (f.what != storage::finding::kind::index_duplicate) return false;
            shared.push_back(f);
            return true;
        });
        return found;
    };
    std::vector<storage::finding> found = check(full);
    for (int round = 0; round < kRounds && !found.empty(); ++round) {
        for (const storage::finding& f : found) {
            if (f.repairable()) continue;
            std::snprintf(r.text, sizeof r.text, "%s: %s (cannot be repaired)\n", self(),
                          f.line().c_str());
            return false;
        }
        const bool emptystore = booktable && booktable->reccount() == 0;
        closefiles();
        std::vector<storage::repaired> done;
        std::string why;
        if (!storage::repair(desc, found, &done, &why)) {
            std::snprintf(r.text, sizeof r.text, "%s: %s\n", self(), why.c_str());
            return false;
        }
        for (const storage::repaired& d : done) {
            const bool created =
                emptystore && d.cause.what == storage::finding::kind::index_missing;
            if (!created) r.repaired.push_back(std::string(self()) + ": " + d.line());
        }
        if (!opentable(lookat(kTableFile), r)) return false;
        for (int i = 0; i < kBookIndexes; ++i) {
            if (!openindex(i, r)) return false;
        }
        if (lookat(kLogFile).present && !openlog(r)) return false;
        found = check(false);
    }
    duplicates_ = !shared.empty();
    for (const storage::finding& f : shared) {
        // Titles shared while editions is off may be editions the shop meant to keep.
        const bool title = f.file == kTitleIndexName && !settings_.editions;
        r.repaired.push_back(std::string(self()) + ": " + f.line() +
                             "; both kept: `thbooks show --record N` shows each, `thbooks "
                             "delete --record N` or `thbooks edit --record N` settles it" +
                             (title ? ", or `thbooks setting editions on` lets books share a "
                                      "title"
                                    : ""));
    }
    if (found.empty()) return true;
    std::snprintf(r.text, sizeof r.text, "%s: %s (still, after a repair)\n", self(),
                  found.front().line().c_str());
    return false;
}

// The indexes as the checks take them, in the description's order; a missing one null.
std::vector<keyindex*> bookstore::opened() const {
    std::vector<keyindex*> out;
    for (const auto& index : indexes) out.push_back(index.get());
    return out;
}

// A refused start leaves the directory as it found it: the files that were missing and are
// there now were made by this start.
void bookstore::removecreated(const found& files) {
    if (!files.table.present && createdtable) removemade(kTableFile);
    if (createdlog) removemade(kLogFile);
    createdlog = false;
    for (int i = 0; i < kBookIndexes; ++i) {
        if (!files.index[i].present) removemade(bookindexes[i].file);
    }
    createdtable = false;
}

// An existing table is used only when it is a book table. An interrupted write (status 2)
// and the index byte (status 3) are accepted as they are.
bool bookstore::opentable(const storefile& file, opening& r) {
    booktable = std::make_unique<dbtable>(kTableName, kTableFlush, kTableBuffer);
    if (booktable->getstatus() == dbtable::kStatusNoFile ||
        booktable->getstatus() == dbtable::kStatusIo) {
        sysfailure(r, self(), kTableFile, syswords(booktable->syserror()));
        return false;
    }
    char why[100];
    booktablefault(file, *booktable, why, sizeof why);
    if (why[0] == '\0') return true;
    std::snprintf(r.text, sizeof r.text, "%s: %s is not a book table: %s\n", self(), kTableFile,
                  why);
    return false;
}

// The transactions table: made empty when it is missing, else used only when it is one.
bool bookstore::openlog(opening& r) {
    logtable.reset();
    storefile file = lookat(kLogFile);
    if (!usable(self(), kLogFile, file, r)) return false;
    if (!file.present) {
        if (danglinglink(r, self(), kLogFile)) return false;
        int err = 0;
        if (!makelogtable(&err)) {
            sysfailure(r, self(), kLogFile, syswords(err));
            return false;
        }
        createdlog = true;
        file = lookat(kLogFile);
    }
    logtable = std::make_unique<dbtable>(kLogName, kTableFlush, kTableBuffer);
    if (logtable->getstatus() == dbtable::kStatusNoFile ||
        logtable->getstatus() == dbtable::kStatusIo) {
        sysfailure(r, self(), kLogFile, syswords(logtable->syserror()));
        logtable.reset();
        return false;
    }
    char why[100];
    logtablefault(file, *logtable, why, sizeof why);
    if (why[0] == '\0') return true;
    std::snprintf(r.text, sizeof r.text, "%s: %s is not a transactions table: %s\n", self(),
                  kLogFile, why);
    logtable.reset();
    return false;
}

// An existing index that cannot be read as one (a header cut short, status 128; another
// key length, 129) ends the start with its status, and a line on the way back.
bool bookstore::openindex(int i, opening& r) {
    const char* name = bookindexes[i].file;
    std::unique_ptr<keyindex>& index = indexes[i];
    // Where the store's seal holds, each index is the one its last writer left, and so is
    // its key order: the open reads that, not the whole index.
    // So it is where other programs' sessions keep the store in step.
    index = std::make_unique<keyindex>(
        name, bookindexes[i].keylen, false,
        kept_ || storage::storesealed(bookstoredesc()) ? bookindexes[i].order : nullptr);
    switch (index->getstatus()) {
        case keyindex::kStatusOk:
            return true;
        case keyindex::kStatusNoFile:  // it was there a moment ago: not to be created over
            sysfailure(r, self(), name, syswords(index->syserror()));
            return false;
        default:
            std::snprintf(r.text, sizeof r.text,
                          "Oops, and %s index error %d\n%s: %s cannot be read as an index; "
                          "`thcheck --repair` builds it again from %s\n",
                          bookindexes[i].which, index->getstatus(), self(), name, kTableFile);
            return false;
    }
}
