// The book store: the table of books and its two indexes, opened when the program starts and
// closed when it ends, and the one change the program makes to them, adding a book.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tomehold/bookapp.h"
#include "tomehold/dialogs.h"

namespace {

constexpr int16_t kTableFlush = 0;
constexpr int16_t kTableBuffer = 8192;

// The field's text: up to its width, shorter when a zero byte ends it.
size_t textlen(const bookrecord& rec, int f) {
    return strnlen(rec.bytes + bookfields[f].offset, size_t(bookfields[f].width));
}

// Pads field f of the record in place: spaces after a text, zero bytes across an empty one.
void complete(bookrecord& rec, int f) {
    const bookfield& d = bookfields[f];
    char buf[256] = {};
    std::memcpy(buf, rec.bytes + d.offset, textlen(rec, f));
    padfield(buf, d.width);
    std::memcpy(rec.bytes + d.offset, buf, size_t(d.width));
}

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

void showduplicate(const char* which, const keyindex& index) {
    char msg[80];
    std::snprintf(msg, sizeof msg, "Duplicate %s found: # %d, %d", which, index.getstatus(),
                  index.lastop());
    showerror(msg);
}

void showfailure(const char* what, int status) {
    char msg[80];
    std::snprintf(msg, sizeof msg, "Book not stored: %s error %d", what, status);
    showerror(msg);
}

}  // namespace

void padfield(char* text, int width) {
    size_t n = std::strlen(text);
    if (n == 0 || n >= size_t(width)) return;
    std::memset(text + n, ' ', size_t(width) - n);
    text[width] = '\0';
}

void bookapp::openstore() {
    titleindex = new keyindex(kTitleIndexName, kTitleKeyLen);
    isbnindex = new keyindex(kIsbnIndexName, kIsbnKeyLen);
    booktable = new dbtable(kTableName, kTableFlush, kTableBuffer);

    // Status 4: the table did not open; it is taken to be missing. Any other status leaves
    // the table as it opened.
    if (booktable->getstatus() == 4) {
        booktable->create();
        for (const bookfield& f : bookfields)
            booktable->addfield(f.name, f.type, uint8_t(f.width), f.decimals, 0);
    }
    if (isbnindex->getstatus() == 1)
        isbnindex->create();
    else if (isbnindex->getstatus() != 0)
        indexerror("ISBN", isbnindex->getstatus());
    if (titleindex->getstatus() == 1)
        titleindex->create();
    else if (titleindex->getstatus() != 0)
        indexerror("TITLE", titleindex->getstatus());
}

// Nothing has been drawn yet: the message goes to standard output and the terminal stays as
// it was. The files are closed before the process ends.
void bookapp::indexerror(const char* which, int status) {
    closestore();
    std::printf("Oops, and %s index error %d", which, status);
    std::fflush(stdout);
    std::exit(1);
}

void bookapp::closestore() {
    delete titleindex;
    titleindex = nullptr;
    delete isbnindex;
    isbnindex = nullptr;
    delete booktable;
    booktable = nullptr;
}

// Counts and record numbers are carried in 32 bits, as the files hold them.
int32_t bookapp::bookcount() const {
    return isbnindex ? isbnindex->keycount() : 0;
}

int16_t bookapp::addbook(bookrecord& rec) {
    if (textlen(rec, kIsbnField) == 0 || textlen(rec, kTitleField) == 0) return 0;
    complete(rec, kIsbnField);
    complete(rec, kTitleField);

    fieldkey isbn(rec, kIsbnField), title(rec, kTitleField);
    if (holds(*isbnindex, isbn.text)) {
        showduplicate("ISBN", *isbnindex);
        return 0;
    }
    if (holds(*titleindex, title.text)) {
        showduplicate("TITLE", *titleindex);
        return 0;
    }
    for (int f = 0; f < kBookFields; ++f)
        if (f != kIsbnField && f != kTitleField) complete(rec, f);

    // A book is stored only when the table and both indexes took it; when one write fails the
    // ones before it are taken back, so no index entry names a record that is not there and
    // no live record is missing from an index.
    int32_t recno = booktable->appendrec(rec.bytes);
    if (recno < 0) {
        showfailure("table", booktable->getstatus());
        return 0;
    }
    isbnindex->insert(isbn.text, recno);
    if (int st = isbnindex->getstatus(); st != 0) {
        booktable->deleterec(recno);
        showfailure("ISBN index", st);
        return 0;
    }
    titleindex->insert(title.text, recno);
    if (int st = titleindex->getstatus(); st != 0) {
        idxnode n;
        if (holds(*isbnindex, isbn.text, &n) && n.recno == recno) isbnindex->remove(n);
        booktable->deleterec(recno);
        showfailure("TITLE index", st);
        return 0;
    }
    return 1;
}
