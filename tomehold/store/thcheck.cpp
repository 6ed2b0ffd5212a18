// thcheck: checks a book store (TH.DBF, Th.001, Th.002, THLOG.DBF, the journal TH.JNL and its
// settings TH.INI) against every rule of the files' formats and against each other, and
// prints what is wrong, one finding a line; of a sound store, what the shop may want to act
// on, once, in a line beginning "note:" (ISBNs not in digit form).
//
//   thcheck [-C DIR] [DIR]            check the store in DIR (the current directory, or
//                                     TOMEHOLD_DIR's, by default)
//   thcheck [-C DIR] --repair [DIR]   repair it as tomehold's start-up does, then check it
//                                     again
//
// With --repair, a store that cannot be repaired has each finding said after "not repaired: ".
// Exit status: 0 the store is sound (after the repair, with --repair), 1 it is damaged,
// 2 it cannot be used (no table, a file that cannot be read or is not a regular file, a
// table that is not a book table, a damaged settings file, damage that cannot be repaired, a
// store another program holds for --repair, or changes for longer than a check waits).
//
// The check only reads: every file is opened for reading only, and no byte or time of any
// changes. It waits for an add under way in another program to end (storage/storelock.h),
// so a book in the middle of being added is never taken for damage. The repair is a writer
// like tomehold: it holds the store, and is refused while another program does.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/folder.h"
#include "cli/standard.h"
#include "platform/cp437.h"
#include "storage/storecheck.h"
#include "storage/storelock.h"
#include "tomehold/store/bookstore.h"
#include "tomehold/store/booktable.h"
#include "tomehold/store/storefile.h"
#include "tomehold/store/storenotes.h"
#include "tomehold/store/storeprograms.h"
#include "tomehold/store/storesettings.h"

namespace {

constexpr int kSound = 0, kDamaged = 1, kUnusable = 2;

constexpr const char* kSynopsis =
    "usage: thcheck [-C DIR] [--repair] [DIR]\n"
    "       thcheck --help | --version\n";
constexpr const char* kDescription =
    "Checks the books (TH.DBF, Th.001, Th.002) in DIR, or in the current folder, against\n"
    "every rule of their files and prints what is wrong, one finding a line; with --repair,\n"
    "repairs what tomehold's start repairs, then checks again. -C DIR works as if started in\n"
    "DIR; without -C or DIR, TOMEHOLD_DIR names the folder. Exit status: 0 sound, 1 damaged,\n"
    "2 the books cannot be used.\n";

int usage(const std::string& why) {
    std::fprintf(stderr, "thcheck: %s\n%s", why.c_str(), kSynopsis);
    return kUnusable;
}

// The store as the check and the repair see it: its table, then its indexes (equal titles no
// finding while the settings let books share one), its settings file.
const storage::storedesc& store() {
    static const storage::storedesc desc = bookstoredesc();
    return desc;
}

// The findings of every rule, the book table's layout first: a table that is not a book
// table is not checked further.
std::vector<storage::finding> checkstore(bool* unusable) {
    *unusable = false;
    const char* tablefile = store().table.c_str();
    storefile file = lookat(tablefile, false);
    if (file.present && file.error == 0) {
        dbtable table(storage::exactpath, tablefile, 0, 8192, true);
        char why[100];
        booktablefault(file, table, why, sizeof why);
        if (why[0] != '\0') {
            *unusable = true;
            return {{storage::finding::kind::table_header, tablefile, -1,
                     std::string("not a book table: ") + why}};
        }
    }
    storefile log = lookat(kLogFile, false);
    if (log.present && log.error == 0) {
        dbtable table(storage::exactpath, kLogFile, 0, 8192, true);
        char why[100];
        logtablefault(log, table, why, sizeof why);
        if (why[0] != '\0') {
            *unusable = true;
            return {{storage::finding::kind::table_header, kLogFile, -1,
                     std::string("not a transactions table: ") + why}};
        }
    }
    std::vector<storage::finding> found = storage::checkall(store());
    for (const storage::finding& f : found) {
        if (!f.repairable() || f.what == storage::finding::kind::table_missing) *unusable = true;
    }
    return found;
}

// Whether keys and titles are said as UTF-8 (the locale's), else in ASCII.
bool g_utf8 = false;

// A line of the check or the repair on standard output: the keys and titles it quotes from
// the files (code page 437) as the terminal's characters.
void say(const std::string& line) {
    std::printf("%s\n", pc::cp437_message(line, g_utf8).c_str());
}

// The settings file: a damaged one is a store the programs refuse (they do not guess a
// setting), said with how to write it anew.
bool settingsusable(std::string* line) {
    const storesettingsread s = readstoresettings();
    if (s.ok) return true;
    *line = s.why + "; " + kSettingsRemedy;
    return false;
}

// What the shop may want to act on in a sound store, said once after the check: ISBNs not in
// digit form (storenotes.h). The ISBN index is read only.
void saynotes() {
    for (const bookindex& x : bookindexes) {
        if (x.field != kIsbnField) continue;
        for (const std::string& line :
             storenotes(int32_t(scanisbns(x.file, x.keylen).notindigits.size())))
            say("note: " + line);
    }
}

// The findings, one a line (for a repair asked for that cannot be made, each told as not
// repaired), then what the settings file keeps from the store's use, and the notes.
int report(const std::vector<storage::finding>& found, bool unusable, bool repairing = false) {
    const char* lead = repairing && unusable ? "not repaired: " : "";
    for (const storage::finding& f : found) say(lead + f.line());
    std::string settings;
    const bool usablesettings = settingsusable(&settings);
    if (!usablesettings) say(settings);
    if (unusable || !usablesettings) return kUnusable;
    if (!found.empty()) return kDamaged;
    saynotes();
    return kSound;
}

// The check alone, a reader: it waits for the change under way, if any, to end. For a repair
// that could not hold the store, what cannot be repaired is said so.
int checkonly(bool repairing = false) {
    storage::readerlock lock;
    if (lock.take(store().table.c_str(), kLockWaitMs) == storage::lockresult::busy) {
        std::fprintf(stderr,
                     "thcheck: another %s has been changing the books in this folder for %d "
                     "seconds; try again\n",
                     holdername(lock.holder()).c_str(), kLockWaitMs / 1000);
        return kUnusable;
    }
    bool unusable = false;
    std::vector<storage::finding> found = checkstore(&unusable);
    // A writer that holds the store keeps its units in the journal until it closes it
    // (storage/changefile.h U5): they are its work under way, not damage.
    if (lock.writer()) {
        std::erase_if(found, [](const storage::finding& f) {
            return f.what == storage::finding::kind::journal_change;
        });
    }
    return report(found, unusable, repairing);
}

// Whether a table that could not be held is still checked: one that is not a regular file,
// which the check refuses, or one this user may not write, which is checked but not repaired.
bool unholdable(int err) {
    return err == storage::kNotRegularFile || err == EISDIR || err == EACCES || err == EROFS ||
           err == EPERM;
}

// The check, then the repair of what it found: a writer, holding the store throughout.
int checkandrepair() {
    storage::writerlock lock;
    switch (lock.takealone(store().table.c_str(), kThcheckProgram)) {
        case storage::lockresult::busy:
            std::fprintf(stderr, "%s\n", heldtext("thcheck", lock.holder()).c_str());
            return kUnusable;
        case storage::lockresult::failed:
            if (unholdable(lock.error())) {
                // Not held, so not repaired: another user's tomehold may have the books open.
                int status = checkonly(true);
                if (status != kDamaged) return status;
                std::printf("not repaired: %s: %s\n", store().table.c_str(),
                            storage::errortext(lock.error()));
                return kUnusable;
            }
            std::fprintf(stderr, "thcheck: %s: %s\n", store().table.c_str(),
                         storage::errortext(lock.error()));
            return kUnusable;
        default:
            break;
    }
    if (lock.held() && !lock.beginchange(kLockWaitMs)) {
        std::fprintf(stderr,
                     "thcheck: the books in this folder are being read by another program; try "
                     "again\n");
        return kUnusable;
    }
    bool unusable = false;
    std::vector<storage::finding> found = checkstore(&unusable);
    // Nothing is repaired where something cannot be: each finding is told as not repaired.
    if (found.empty() || unusable) return report(found, unusable, true);

    std::vector<storage::repaired> done;
    std::string why;
    bool repaired = storage::repair(store(), found, &done, &why);
    for (const storage::repaired& d : done) say("repaired: " + d.line(false));
    if (!repaired) {
        say("not repaired: " + why);
        return kUnusable;
    }
    found = checkstore(&unusable);
    return report(found, unusable);
}

}  // namespace

int main(int argc, char** argv) {
    switch (cli::standardoption(argc, argv)) {
        case cli::asked::help:
            return cli::printandend("thcheck", std::string(kSynopsis) + "\n" + kDescription,
                                    kUnusable);
        case cli::asked::version:
            return cli::printandend("thcheck", cli::versionline("thcheck", "tomehold"), kUnusable);
        case cli::asked::run:
            break;
    }
    bool repair = false;
    const char* dir = nullptr;
    cli::folder folder;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--repair") == 0) {
            repair = true;
        } else if (folder.take(argc, argv, i)) {
            if (folder.missing()) return usage("-C needs a folder");
        } else if (argv[i][0] == '-') {
            return usage(std::string("unknown option ") + argv[i]);
        } else if (dir != nullptr) {
            return usage("one folder at most");
        } else {
            dir = argv[i];
        }
    }
    g_utf8 = pc::locale_is_utf8();
    // DIR goes after the -C folders, as a file name given goes with git's -C.
    if (dir != nullptr) folder.add(dir);
    std::string why;
    if (!folder.enter(&why)) {
        std::fprintf(stderr, "thcheck: %s\n", why.c_str());
        return kUnusable;
    }
    return cli::endstdout("thcheck", repair ? checkandrepair() : checkonly(), kUnusable);
}
