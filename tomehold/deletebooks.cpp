// Delete Books: the find window, then the book chosen shown with its fields and a Confirm
// Delete dialog below it, in the style of Confirm Exit but with Cancel highlighted first, so
// that Enter alone never deletes. OK deletes the book as thbooks delete does (bookstore's
// remove, through the change journal: its record flagged deleted, its keys out of both
// indexes); anything else leaves it. The find window then shows again, its bar where the
// book was.
#include <cstdio>
#include <cstring>
#include <string>

#include "korva/owindow.h"
#include "tomehold/bookapp.h"
#include "tomehold/colours.h"
#include "tomehold/dialogs.h"
#include "tomehold/findwindow.h"

namespace {

// The card, over the whole working area as the form: the book's ten fields from its second
// row, a label and its text a row, in the viewer's colours; the dialog in its lower part.
constexpr int kCardTop = 2, kDialogTop = kCardTop + kBookFields + 4;

class bookcard : public oWindow {
  public:
    explicit bookcard(const bookrecord& rec) : rec(rec) {
        const auto& c = colours().viewer;
        setwindow(1, kCardTop, getscreenwid(), getscreenlen() - 2, c.frame.fg, c.frame.bk, 1);
        settitle(" Delete Books ", 2, c.title.fg, c.title.bk);
        setshadow(1, 4);
        setboundaries(1, 2, getscreenwid(), getscreenlen() - 1);
        expanding(0);
        resizing(0);
        dragging(0);
        closing(0);
        iconcolor = colours().icons;
    }
    void display_info() override {
        const auto& c = colours().viewer;
        for (int i = 0; i < kBookFields; ++i) {
            char label[24];
            std::snprintf(label, sizeof label, "%-15s: ", bookfields[i].label);
            writeat(2, 2 + i, c.text, getbkcolor(), label);
            std::string text(rec.bytes + bookfields[i].offset, size_t(fieldtextlen(rec, i)));
            writeat(19, 2 + i, c.heading.fg, c.heading.bk, text.c_str());
        }
    }

  private:
    const bookrecord& rec;
};

// " Confirm Delete ": OK (button 1) deletes, Cancel (button 2, highlighted first) does not.
class confirmdelete : public dialog {
  public:
    explicit confirmdelete(int y) : dialog(44, 7, colours().confirm, " Confirm Delete ") {
        okbutton(10, 4);
        addbutton(" ~Cancel ", 24, 4);
        current = 2;
        setwindow((getscreenwid() - 44) / 2 + 1, y, 44, 7, getfgcolor(), getbkcolor(), 1);
        centre = false;
    }
    void display_info() override {
        centred(2, colours().confirm.text.fg, colours().confirm.text.bk,
                "Do you really want to delete this book?");
        display_buttons();
    }
};

}  // namespace

void bookapp::deletebooks() {
    findwindow find(store, " Delete Books ", "Enter: delete the book");
    find.changed = [this] { return storechanged(); };
    for (int32_t recno; (recno = find.choose()) >= 0;) {
        const int32_t row = find.getcurrent();
        deletebook(recno);
        find.follow(recno, row);
    }
}

void bookapp::deletebook(int32_t recno) {
    bookrecord rec;
    if (!store.read(recno, rec)) {
        showerror("The book is no longer in the store");
        return;
    }
    int pushed;
    {
        bookcard card(rec);
        card.openwin();
        const colourpair bar = colours().bars;
        absclearline(getscreenlen(), bar.fg, bar.bk);
        writeat(2, getscreenlen(), bar.fg, bar.bk, "Alt+O: delete it   Alt+C or Esc: keep it");
        confirmdelete box(kDialogTop);
        pushed = box.run();
        card.closewin();
    }
    if (pushed != 1) return;
    const bookstore::changed c = store.remove(recno, storedisbn(rec));
    if (c.done != 1 || c.text[0] != '\0') {
        std::string words = c.text;
        for (const std::string& line : c.repaired) words += "; " + line;
        showerror(words.c_str());
    }
}
