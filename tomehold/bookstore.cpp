#include "tomehold/bookstore.h"

#include <cstdio>
#include <cstring>

namespace {

// The field's bytes as a NUL-terminated key.
struct fieldkey {
    char text[256] = {};
    fieldkey(const bookrecord& rec, int f) {
        std::memcpy(text, rec.bytes + bookfields[f].offset, size_t(bookfields[f].width));
    }
};

// A whole-key search from the start; statuses 0 and 1 both mean an equal key was found.
bool holds(keyindex& index, const char* key, idxnode* found = nullptr) {
    idxnode n = index.find(key, idxnode{}, 0, 0);
    if (found) *found = n;
    return index.getstatus() == 0 || index.getstatus() == 1;
}

// Whether the index holds the key already; the text then says so, with the search's status
// and last operation.
bool duplicate(keyindex& index, const char* key, const char* which, bookstore::adding& r) {
    if (!holds(index, key)) return false;
    std::snprintf(r.text, sizeof r.text, "Duplicate %s found: # %d, %d", which, index.getstatus(),
                  index.lastop());
    return true;
}

// An insertion's status 3: a read failed, or the file holds less than its header says.
constexpr int kReadFailed = 3;

// "Book not stored: TH.DBF could not be written (No space left on device)".
void notstored(bookstore::adding& r, const char* file, bool reading, int err) {
    std::snprintf(r.text, sizeof r.text, "Book not stored: %s could not be %s (%s)", file,
                  reading ? "read" : "written",
                  err != 0 ? std::strerror(err) : "the file is damaged");
}

}  // namespace

bookstore::~bookstore() {
    close();
}

void bookstore::close() {
    titleindex.reset();
    isbnindex.reset();
    booktable.reset();
}

// Counts and record numbers are carried in 32 bits, as the files hold them.
int32_t bookstore::count() const {
    return isbnindex ? isbnindex->keycount() : 0;
}

bookstore::adding bookstore::add(bookrecord& rec) {
    adding r;
    if (!booktable || !isbnindex || !titleindex) {
        std::snprintf(r.text, sizeof r.text, "Book not stored: the store is not open");
        return r;
    }
    if (fieldtextlen(rec, kIsbnField) == 0 || fieldtextlen(rec, kTitleField) == 0) return r;
    completefield(rec, kIsbnField);
    completefield(rec, kTitleField);

    fieldkey isbn(rec, kIsbnField), title(rec, kTitleField);
    // The ISBN first: a book whose ISBN and title are both stored is told by its ISBN.
    if (duplicate(*isbnindex, isbn.text, "ISBN", r) ||
        duplicate(*titleindex, title.text, "TITLE", r))
        return r;
    for (int f = 0; f < kBookFields; ++f)
        if (f != kIsbnField && f != kTitleField) completefield(rec, f);
    if (write(rec, r)) r.stored = 1;
    return r;
}

// A book is stored only when the table and both indexes took it; when one write fails the
// ones before it are taken back, so no index entry names a record that is not there and no
// live record is missing from an index. The text names the file that failed and the
// system's reason, taken before anything is taken back.
bool bookstore::write(bookrecord& rec, adding& r) {
    fieldkey isbn(rec, kIsbnField), title(rec, kTitleField);
    int32_t recno = booktable->appendrec(rec.bytes);
    if (recno < 0 && booktable->getstatus() == dbtable::kStatusShort) {
        std::snprintf(r.text, sizeof r.text,
                      "Book not stored: %s holds fewer records than its header counts", kTableFile);
        return false;
    }
    if (recno < 0) {
        notstored(r, kTableFile, false, booktable->syserror());
        return false;
    }
    isbnindex->insert(isbn.text, recno);
    if (int st = isbnindex->getstatus(); st != 0) {
        notstored(r, kIsbnIndexName, st == kReadFailed, isbnindex->syserror());
        booktable->deleterec(recno);
        return false;
    }
    titleindex->insert(title.text, recno);
    if (int st = titleindex->getstatus(); st != 0) {
        notstored(r, kTitleIndexName, st == kReadFailed, titleindex->syserror());
        idxnode n;
        if (holds(*isbnindex, isbn.text, &n) && n.recno == recno) isbnindex->remove(n);
        booktable->deleterec(recno);
        return false;
    }
    return true;
}
