#include "tomehold/bookstore.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int16_t kTableFlush = 0;
constexpr int16_t kTableBuffer = 8192;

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

}  // namespace

bookstore::~bookstore() {
    close();
}

bookstore::opening bookstore::open() {
    opening r;
    titleindex = std::make_unique<keyindex>(kTitleIndexName, kTitleKeyLen);
    isbnindex = std::make_unique<keyindex>(kIsbnIndexName, kIsbnKeyLen);
    booktable = std::make_unique<dbtable>(kTableName, kTableFlush, kTableBuffer);

    // Status 4: the table did not open; it is taken to be missing. Any other status leaves
    // the table as it opened.
    if (booktable->getstatus() == 4) {
        booktable->create();
        for (const bookfield& f : bookfields)
            booktable->addfield(f.name, f.type, uint8_t(f.width), f.decimals, 0);
    }
    if (!openindex(isbnindex, "ISBN", r) || !openindex(titleindex, "TITLE", r)) {
        close();
        return r;
    }
    r.ok = true;
    return r;
}

// Status 1: the index did not open; it is taken to be missing and created empty. Any other
// failure makes the store unusable.
bool bookstore::openindex(std::unique_ptr<keyindex>& index, const char* which, opening& r) {
    if (index->getstatus() == 1) {
        index->create();
        return true;
    }
    if (index->getstatus() == 0) return true;
    std::snprintf(r.text, sizeof r.text, "Oops, and %s index error %d", which, index->getstatus());
    return false;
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
// live record is missing from an index.
bool bookstore::write(bookrecord& rec, adding& r) {
    fieldkey isbn(rec, kIsbnField), title(rec, kTitleField);
    int32_t recno = booktable->appendrec(rec.bytes);
    if (recno < 0) {
        std::snprintf(r.text, sizeof r.text, "Book not stored: table error %d",
                      booktable->getstatus());
        return false;
    }
    isbnindex->insert(isbn.text, recno);
    if (int st = isbnindex->getstatus(); st != 0) {
        booktable->deleterec(recno);
        std::snprintf(r.text, sizeof r.text, "Book not stored: ISBN index error %d", st);
        return false;
    }
    titleindex->insert(title.text, recno);
    if (int st = titleindex->getstatus(); st != 0) {
        idxnode n;
        if (holds(*isbnindex, isbn.text, &n) && n.recno == recno) isbnindex->remove(n);
        booktable->deleterec(recno);
        std::snprintf(r.text, sizeof r.text, "Book not stored: TITLE index error %d", st);
        return false;
    }
    return true;
}
