// Opening the book store at start-up. Every file is looked at before any is opened through
// the table and index classes, and every file that exists is opened and judged before a
// missing one is created: a store that cannot be used is refused with nothing created or
// changed, and an existing file is never created over.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "tomehold/bookstore.h"
#include "tomehold/booktable.h"

namespace {

constexpr int16_t kTableFlush = 0;
constexpr int16_t kTableBuffer = 8192;

// "tomehold: Th.001: Permission denied": a file and the system's reason.
void sysfailure(bookstore::opening& r, const char* file, const char* why) {
    std::snprintf(r.text, sizeof r.text, "tomehold: %s: %s\n", file, why);
}

// A file that exists but cannot be opened for reading and writing ends the start.
bool usable(const char* name, const storefile& f, bookstore::opening& r) {
    if (f.present && f.error != 0) {
        sysfailure(r, name, reason(f));
        return false;
    }
    return true;
}

const char* syswords(int err) {
    return err != 0 ? std::strerror(err) : "the file ends early";
}

// A file that was missing when the start began, if it is there now; a link that still leads
// nowhere stays.
void removemade(const char* name) {
    struct stat st;
    if (stat(name, &st) == 0) unlink(name);
}

bool createtable(std::unique_ptr<dbtable>& table, int& err) {
    table = std::make_unique<dbtable>(kTableName, kTableFlush, kTableBuffer);
    table->create();
    for (const bookfield& f : bookfields) {
        if (table->getstatus() != 0) break;
        table->addfield(f.name, f.type, uint8_t(f.width), f.decimals, 0);
    }
    err = table->syserror();
    return table->getstatus() == 0;
}

bool createindex(std::unique_ptr<keyindex>& index, const char* name, uint8_t keylen, int& err) {
    index = std::make_unique<keyindex>(name, keylen);
    index->create();
    err = index->syserror();
    return index->getstatus() == 0;
}

}  // namespace

bookstore::opening bookstore::open() {
    opening r;
    const found files{lookat(kTableFile), lookat(kIsbnIndexName), lookat(kTitleIndexName)};
    r.ok = openfiles(files, r);
    if (!r.ok) close();
    return r;
}

// The steps of the open, in order; the first that fails ends it, its text in r.
bool bookstore::openfiles(const found& files, opening& r) {
    if (!usable(kTableFile, files.table, r) || !usable(kIsbnIndexName, files.isbn, r) ||
        !usable(kTitleIndexName, files.title, r))
        return false;
    if (files.table.present && !opentable(files.table, r)) return false;
    if (files.isbn.present && !openindex(isbnindex, kIsbnIndexName, kIsbnKeyLen, "ISBN", r))
        return false;
    if (files.title.present && !openindex(titleindex, kTitleIndexName, kTitleKeyLen, "TITLE", r))
        return false;
    return createmissing(files, r);
}

// An existing table is used only when it is a book table. An interrupted write (status 2)
// and the index byte (status 3) are accepted as they are.
bool bookstore::opentable(const storefile& file, opening& r) {
    booktable = std::make_unique<dbtable>(kTableName, kTableFlush, kTableBuffer);
    if (booktable->getstatus() == 4 || booktable->getstatus() == dbtable::kStatusIo) {
        sysfailure(r, kTableFile, syswords(booktable->syserror()));
        return false;
    }
    char why[100];
    booktablefault(file, *booktable, why, sizeof why);
    if (why[0] == '\0') return true;
    std::snprintf(r.text, sizeof r.text, "tomehold: %s is not a book table: %s\n", kTableFile, why);
    return false;
}

// An existing index that cannot be read as one (a header cut short, status 128; another
// key length, 129) ends the start with its status.
bool bookstore::openindex(std::unique_ptr<keyindex>& index, const char* name, uint8_t keylen,
                          const char* which, opening& r) {
    index = std::make_unique<keyindex>(name, keylen);
    switch (index->getstatus()) {
        case 0:
            return true;
        case 1:  // it was there a moment ago: not to be created over
            sysfailure(r, name, syswords(index->syserror()));
            return false;
        default:
            std::snprintf(r.text, sizeof r.text, "Oops, and %s index error %d", which,
                          index->getstatus());
            return false;
    }
}

// The table is created with its ten fields, an index empty. When one cannot be created the
// files that were missing and are there now are removed again: this start created them, and
// a refused start leaves the directory as it found it.
bool bookstore::createmissing(const found& files, opening& r) {
    const char* failed = nullptr;
    int err = 0;
    if (!files.table.present && !createtable(booktable, err)) failed = kTableFile;
    if (!failed && !files.isbn.present && !createindex(isbnindex, kIsbnIndexName, kIsbnKeyLen, err))
        failed = kIsbnIndexName;
    if (!failed && !files.title.present &&
        !createindex(titleindex, kTitleIndexName, kTitleKeyLen, err))
        failed = kTitleIndexName;
    if (!failed) return true;
    close();
    if (!files.table.present) removemade(kTableFile);
    if (!files.isbn.present) removemade(kIsbnIndexName);
    if (!files.title.present) removemade(kTitleIndexName);
    sysfailure(r, failed, syswords(err));
    return false;
}
