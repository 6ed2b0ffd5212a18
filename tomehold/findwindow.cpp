#include "tomehold/findwindow.h"

#include <algorithm>
#include <cstring>

#include "korva/event_handler.h"
#include "korva/key.h"
#include "tomehold/colours.h"
#include "tomehold/dialogs.h"
#include "tomehold/screenframe.h"
#include "tomehold/store/isbn.h"

namespace {

// A row: the title (its whole field), two spaces, the ISBN.
constexpr int kIsbnColumn = kTitleKeyLen + 2;

// The record of the live book of a typed ISBN (any written form of it or of its other form,
// isbn.h), -1 when there is none.
int32_t isbnbook(bookstore& store, const char* typed) {
    for (int32_t recno : store.findbyisbn(typed)) {
        bookrecord rec;
        if (store.read(recno, rec)) return recno;
    }
    return -1;
}

// The text with its first letter in capitals, or the first letter of every word.
std::string capitals(std::string s, bool everyword) {
    bool start = true;
    for (char& c : s) {
        if (c == ' ') {
            start = start || everyword;
            continue;
        }
        if (start && c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        start = false;
    }
    return s;
}

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

}  // namespace

bool looksisbn(const char* typed) {
    return readisbn(typed).kind != isbnkind::text;
}

int32_t bookrows::rowcount() {
    return store.titlecount();
}

const char* bookrows::rowtext(int32_t n) {
    bookrecord rec;
    const int32_t recno = store.titleat(n - 1);
    if (recno < 0 || !store.read(recno, rec)) return nullptr;
    std::memset(text, ' ', sizeof text);
    std::memcpy(text, rec.bytes + bookfields[kTitleField].offset, kTitleKeyLen);
    std::memcpy(text + kIsbnColumn, rec.bytes + bookfields[kIsbnField].offset, kIsbnKeyLen);
    const int end = kIsbnColumn + kIsbnKeyLen;
    for (int i = 0; i < end; ++i)
        if (text[i] == '\0') text[i] = ' ';
    text[end] = '\0';
    return text;
}

int32_t bookrows::rowof(int32_t recno) {
    return store.titleplaceof(recno) + 1;
}

int32_t bookrows::recordof(int32_t n) {
    return store.titleat(n - 1);
}

int32_t bookrows::findrow(const char* typed, int32_t) {
    if (looksisbn(typed)) {
        const int32_t recno = isbnbook(store, typed);
        if (recno >= 0) return rowof(recno);
    }
    return titlerow(typed);
}

// The first form of the text that a title begins with: as typed, then capitalised as titles
// are written (from the text as typed, then from it in small letters), in capitals, in small
// letters; failing those, the place of the text as typed (0 past the last title).
int32_t bookrows::titlerow(const std::string& typed) {
    const int32_t count = store.titlecount();
    const std::string small = lower(typed);
    for (const std::string& form :
         {typed, capitals(typed, false), capitals(typed, true), upper(typed),
          capitals(small, false), capitals(small, true), small}) {
        const int32_t at = store.titleplace(form);
        bookrecord rec;
        const int32_t recno = store.titleat(at);
        if (recno >= 0 && store.read(recno, rec) &&
            std::memcmp(rec.bytes + bookfields[kTitleField].offset, form.data(),
                        std::min(form.size(), size_t(kTitleKeyLen))) == 0)
            return at + 1;
    }
    const int32_t at = store.titleplace(typed);
    return at < count ? at + 1 : 0;
}

findwindow::findwindow(bookstore& s, const char* title, const char* enterwords)
    : store(s), rows(s), words(enterwords) {
    const auto& c = colours().list;
    setlist(1, 2, getscreenwid(), getscreenlen() - 2, c.frame.fg, c.frame.bk, c.rows, c.bar.fg,
            c.bar.bk, 1);
    screenframe(*this, title, c.title);
    iconcolor = colours().icons;
    setsource(&rows);
}

findwindow::~findwindow() {
    close();
}

void findwindow::showwords() {
    const colourpair bar = colours().bars;
    const std::string line = " Type a title or an ISBN   " + words + "   Esc: back to the menu";
    absclearline(getscreenlen(), bar.fg, bar.bk);
    oScreen::writeat(1, getscreenlen(), bar.fg, bar.bk, line.c_str());
}

int32_t findwindow::choose() {
    openlist();
    showwords();
    if (run() != chosen) return -1;
    return rows.recordof(getpick());
}

void findwindow::follow(int32_t recno, int32_t row) {
    const int32_t at = recno >= 0 ? rows.rowof(recno) : 0;
    setcurrent(at > 0 ? at : row);
    redraw();
    barrow = -1;  // the rows changed: the book under the bar is asked again
}

void findwindow::whileidle() {
    if (!changed) return;
    // The book under the bar as the screen shows it, asked of the rows only when the bar
    // has moved since (a row number names one book until the rows change).
    if (getcurrent() != barrow) {
        barrow = getcurrent();
        barrecord = rows.recordof(barrow);
    }
    if (changed()) follow(barrecord, barrow);
}

void findwindow::close() {
    if (isopen != 1) return;
    closelist();
    const colourpair bar = colours().bars;
    absclearline(getscreenlen(), bar.fg, bar.bk);
}

// Enter after an ISBN that names no book (a scan of a book not in the store) chooses
// nothing: the bar is on some other book.
int findwindow::handle_key_event() {
    if (getkeycode() == korva::keys::enter && looksisbn(gettyped()) &&
        isbnbook(store, gettyped()) < 0) {
        const isbnread r = readisbn(gettyped());
        const std::string why = r.kind == isbnkind::wrongcheck
                                    ? wrongcheckwords(gettyped(), r.shouldbe)
                                    : std::string("No book has the ISBN ") + gettyped();
        cleartyped();
        showerror(why.c_str());
        return korva::command::none;
    }
    return korva::oList::handle_key_event();
}
