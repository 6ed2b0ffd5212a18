// Edit Books: the find window, then the book chosen in the Add Books form under the title
// " Edit Books ". Accept stores the change through the store's change journal (bookstore's
// change: Accept's checks, and no other book of the ISBN or title); Quit, Esc or the close
// box leave the book as it was; Clear puts the fields back as the book has them. After each
// book the find window shows again, its bar on the book where its title now puts it.
#include <cstring>
#include <string>

#include "korva/event_handler.h"
#include "tomehold/bookapp.h"
#include "tomehold/bookform.h"
#include "tomehold/colours.h"
#include "tomehold/dialogs.h"
#include "tomehold/findwindow.h"
#include "tomehold/store/isbn.h"

namespace {

// The words after a change that was refused or left something to finish, with what the
// store's check repaired when the change found the files disagreeing.
std::string changewords(const bookstore::changed& c) {
    std::string s = c.text;
    for (const std::string& line : c.repaired) s += "; " + line;
    return s;
}

// The record of the form's texts. An ISBN left as the book has it is kept as it is stored
// (the store does not test it again); a new one goes by the ISBN rule, a wrong check digit or
// a text too long for the record refused with why, never cut.
bool fromform(bookform& form, const std::string& isbn, bookrecord& rec, std::string* why) {
    for (int i = 0; i < kBookFields; ++i) {
        const char* text = form.getfield(i + 1);
        if (i == kIsbnField && text != isbn) {
            if (!setisbn(rec, text, why)) return false;
            continue;
        }
        std::memcpy(rec.bytes + bookfields[i].offset, text,
                    strnlen(text, size_t(bookfields[i].width)));
    }
    return true;
}

}  // namespace

// The stored ISBN (without its padding) names the book to the store with its record.
std::string bookapp::storedisbn(const bookrecord& rec) {
    std::string isbn(rec.bytes + bookfields[kIsbnField].offset,
                     size_t(fieldtextlen(rec, kIsbnField)));
    isbn.erase(isbn.find_last_not_of(' ') + 1);
    return isbn;
}

void bookapp::editbooks() {
    findwindow find(store, " Edit Books ", "Enter: edit the book");
    find.changed = [this] { return storechanged(); };
    for (int32_t recno; (recno = find.choose()) >= 0;) {
        const int32_t row = find.getcurrent();
        editbook(recno);
        find.follow(recno, row);
    }
}

void bookapp::editbook(int32_t recno) {
    bookrecord was;
    if (!store.read(recno, was)) {
        showerror("The book is no longer in the store");
        return;
    }
    const std::string isbn = storedisbn(was);
    bookform form(" Edit Books ");
    form.fill(was);
    form.openwin();
    const colourpair bar = colours().bars;
    clearline(getscreenlen(), bar.fg, bar.bk);
    writeat(2, getscreenlen(), bar.fg, bar.bk, "Esc: leave it unchanged");
    for (;;) {
        form.run();
        const int pushed = form.getpushed();
        if (pushed == bookform::accept) {
            bookrecord rec;
            std::string why;
            if (!fromform(form, isbn, rec, &why)) {
                showerror(why.c_str());
                cursoron();
                continue;
            }
            const bookstore::changed c = store.change(recno, isbn, rec);
            if (c.done != 1 || c.text[0] != '\0') showerror(changewords(c).c_str());
            // A change that found the record not the book it named, or that the next start
            // has to finish, ends the editing of it: the store is no longer as shown.
            if (c.done == 1 || c.misnamed || c.pending) break;
            cursoron();
        } else if (pushed == bookform::clear) {
            form.fill(was);
        } else if (pushed == bookform::quit || form.getlastcmd() == korva::command::finished) {
            break;
        }
    }
    form.closewin();
}
