/*
 * Runs the counter's transaction screen. txform draws the form and handles its keys, while
 * bookapp::transactions loops around its run: when the ISBN field is left with a new text, run
 * returns so that the book can be looked up and shown, and when a button is pushed, so that it can
 * be acted on. showbook notes the ISBN it was given in looked_, and run compares the field with
 * that to tell whether a look-up is due. Accept looks the book up again, checks the entries and
 * passes them to the store, then readies the form for the next transaction.
 */
#include "tomehold/transactions.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "korva/event_handler.h"
#include "tomehold/bookapp.h"
#include "tomehold/colours.h"
#include "tomehold/dialogs.h"
#include "tomehold/screenframe.h"
#include "tomehold/store/isbn.h"

namespace {

// Every label is as long, so that every field's text starts in one column.
struct formfield {
    int row;
    const char* label;
    int width;
    // Field numbers count from 1, so next and prev do too, while the array itself counts from 0:
    // field i is formfields[i - 1].
    int next, prev;
};
constexpr formfield formfields[] = {
    {2, "ISBN     : ", kHyphenatedIsbn, 2, 4},
    {9, "Copies   : ", 3, 3, 1},
    {10, "Price    : ", 7, 4, 2},
    {11, "Date     : ", 10, 1, 3},
};
constexpr int kTextColumn = 13;  // where the fields' texts, and the book's lines, begin

// Rows within the window. The day's list begins at the last of them and takes what is left below.
constexpr int kBookRow = 3, kFactsRow = 4, kKindRow = 6, kKindButtonsRow = 7, kLineRow = 13,
              kButtonsRow = 14, kDayHeadRow = 16, kDayRow = 17;

struct formbutton {
    const char* label;
    int x, y;
};
// The kinds in the order of kindrules, then the actions as Add Books has them.
constexpr formbutton formbuttons[] = {
    {" ~Sale ", 13, kKindButtonsRow},   {" ~Receipt ", 22, kKindButtonsRow},
    {" Re~turn ", 34, kKindButtonsRow}, {" ~Order ", 45, kKindButtonsRow},
    {" Cou~nt ", 55, kKindButtonsRow},  {" ~Accept ", 10, kButtonsRow},
    {" ~Clear  ", 24, kButtonsRow},     {"  ~Quit  ", 38, kButtonsRow},
    {"  ~Help  ", 52, kButtonsRow},
};

std::string trimmed(const char* s) {
    std::string t = s ? s : "";
    const size_t a = t.find_first_not_of(' ');
    // A text of spaces only has no first character to keep, so it is answered here, before substr
    // would be given npos.
    if (a == std::string::npos) return "";
    return t.substr(a, t.find_last_not_of(' ') - a + 1);
}

std::string copieswords(int32_t tenths) {
    // Counts are kept in tenths, so 10 is exactly one copy and takes the singular; 20 gives
    // copies.
    return counttext(tenths) + (tenths == 10 ? " copy" : " copies");
}

std::string countshown(const countvalue& v) {
    return v.blank ? "-" : counttext(v.tenths);
}

// A book field's text, its padding off.
std::string fieldwords(const bookrecord& rec, int f) {
    std::string s(rec.bytes + bookfields[f].offset, size_t(fieldtextlen(rec, f)));
    return trimmed(s.c_str());
}

}  // namespace

txform::txform() {
    const auto& c = colours().form;
    setwindow(1, 2, 80, getscreenlen() - 2, c.frame.fg, c.frame.bk, 1);
    screenframe(*this, " Book Transactions ", c.title);
    iconcolor = colours().icons;
    setIO(c.labels.fg, c.labels.bk, c.fields.fg, c.fields.bk, c.current.fg, c.current.bk,
          c.message.fg, c.message.bk, 1, 10);
    // The fields are added in the order of the table, which gives them the numbers isbn, copies,
    // price and date.
    for (const formfield& f : formfields) addfield(2, f.row, f.width, f.next, f.prev, f.label, "");
    const auto& b = colours().formbuttons;
    for (const formbutton& fb : formbuttons)
        addbutton(fb.label, fb.x, fb.y, b.face.fg, b.face.bk, b.highlight.fg, b.highlight.bk,
                  b.hot);
    oButton::setcurrent(accept);
    // The window is not open yet, so settext only stores these texts and marks them as filled in
    // by the screen; display_info draws them.
    settext(copies, "1");
    settext(date, datetext(logclock().date));
}

void txform::display_info() {
    const auto& c = colours().form;
    display_form();
    display_buttons();
    writeat(2, kKindRow, c.labels.fg, c.labels.bk, "Kind     : ");
    drawkind();
    // Passing the form's own members redraws the book's lines and leaves the noted ISBN as it was.
    showbook(looked_, title_, facts_);
    drawline(kLineRow, 1, getwid(), c.line, getbkcolor(), 0);
    drawday();
    markcurrent();
    goendstr();
}

int txform::handle_key_event() {
    int r = oWindow::handle_key_event();
    if (r == korva::command::none) {
        // This must come before oIO handles the key, so that the old text is gone when the typed
        // character goes in.
        typeover();
        r = oIO::handle_key_event();
    }
    if (r == korva::command::none) r = oButton::handle_key_event();
    return r;
}

void txform::typeover() {
    const int f = getcurrent();
    // Slot 0 of filled_ belongs to no field. A field the user has already begun to type in is left
    // alone.
    if (f < 1 || f >= int(filled_.size()) || !filled_[size_t(f)]) return;
    const int k = getkeycode();
    if (istextkey(k)) {
        // The mark is dropped with the first character, so that the second one joins it: 1 and
        // then 2 typed over a filled 1 give 12.
        filled_[size_t(f)] = false;
        if (char* p = getfield(f)) p[0] = '\0';
        display_field(f);
        markcurrent();
        goendstr();
        return;
    }
    namespace key = korva::keys;
    for (int edit : {key::backspace, key::del, key::left, key::right, key::home, key::end, key::ins,
                     key::ctrl_y})
        if (k == edit) filled_[size_t(f)] = false;
}

int txform::handle_mouse_event() {
    return pass_press_inside([this] {
        int r = oIO::handle_mouse_event();
        const int f = getcurrent();
        if ((r == korva::command::edited || r == korva::command::field_picked) && f >= 1 &&
            f < int(filled_.size()))
            filled_[size_t(f)] = false;
        return r != korva::command::none ? r : oButton::handle_mouse_event();
    });
}

int txform::run() {
    // Both are reset because the last push would otherwise end the loop before any event was
    // handled.
    setlastcmd(korva::command::none);
    setpushed(0);
    while (getlastcmd() != korva::command::finished && getpushed() == 0) {
        handle_events();
        // The caller must answer isbnleft with showbook and this same text; otherwise the two
        // still differ and run returns again after the next events.
        if (getcurrent() != isbn && text(isbn) != looked_) return isbnleft;
    }
    return getlastcmd();
}

void txform::setkind(txkind k) {
    kind_ = k;
    drawkind();
    markcurrent();
    goendstr();
}

void txform::drawkind() {
    const auto& c = colours().form;
    clearline(kKindRow, kTextColumn, getwid() - 2, c.labels.fg, c.labels.bk);
    writeat(kTextColumn, kKindRow, c.current.fg, c.current.bk, ruleof(kind_).label);
}

void txform::showbook(const std::string& looked, const std::string& title,
                      const std::string& facts) {
    looked_ = looked;
    title_ = title;
    facts_ = facts;
    const auto& c = colours().form;
    for (auto [row, line] : {std::pair{kBookRow, &title_}, std::pair{kFactsRow, &facts_}}) {
        // The line is cleared first, so that a shorter title leaves nothing of a longer one behind
        // it.
        clearline(row, kTextColumn, getwid() - 2, c.labels.fg, c.labels.bk);
        writeat(kTextColumn, row, c.labels.fg, c.labels.bk, line->c_str());
    }
}

std::string txform::text(int i) {
    return trimmed(getfield(i));
}

void txform::settext(int i, const std::string& t) {
    char* p = getfield(i);
    // The current field is never overwritten, so a text being typed there is not lost.
    if (p == nullptr || i == getcurrent()) return;
    // A text longer than the field is cut, which keeps the closing NUL at or before the position
    // of the field's width.
    const size_t n = std::min(t.size(), size_t(formfields[i - 1].width));
    std::memcpy(p, t.data(), n);
    p[n] = '\0';
    if (size_t(i) < filled_.size()) filled_[size_t(i)] = true;
    if (isopen == 1) showfield(i);  // before the window opens, display_info draws it
}

void txform::next() {
    releasecurrent();
    // The date is read before the fields are reset and put back afterwards, so a day typed for one
    // transaction holds for the next.
    const std::string day = text(date);
    initfieldinfo();
    // The ISBN must be current before the two settext calls, since settext does nothing for the
    // current field.
    oIO::current = isbn;
    settext(copies, "1");
    settext(date, day);
    display_form();
}

int txform::dayrows() {
    // With a getlen() of 22 this gives 4 rows, 17 to 20; a window too short for the list gives 0
    // rather than a negative count.
    return std::max(0, getlen() - 2 - kDayRow + 1);
}

void txform::showday(const std::vector<std::string>& lines) {
    day_ = lines;
    drawday();
    markcurrent();
    goendstr();
}

void txform::drawday() {
    const auto& c = colours().form;
    drawline(kDayHeadRow, 1, getwid(), c.line, getbkcolor(), 0);
    writeat(3, kDayHeadRow, c.labels.fg, c.labels.bk, " Today ");
    for (int r = 0; r < dayrows(); ++r) {
        // Every row is cleared, also those past the end of the list, so that no older line stays
        // on the screen.
        clearline(kDayRow + r, 1, getwid() - 2, c.labels.fg, c.labels.bk);
        if (size_t(r) < day_.size())
            writeat(2, kDayRow + r, c.labels.fg, c.labels.bk, day_[size_t(r)].c_str());
    }
}

// The book of the ISBN typed, or -1, with the lines that show it.
int32_t bookapp::txbook(const std::string& isbn, bookrecord* rec, std::string* title,
                        std::string* facts) {
    // Both texts are emptied first, so an empty ISBN blanks the book's lines instead of reporting
    // that no book was found.
    title->clear();
    facts->clear();
    if (isbn.empty()) return -1;
    // In any written form (isbn.h), as Add Books takes it.
    const std::vector<int32_t> found = store.findbyisbn(isbn);
    const int32_t recno = found.empty() ? -1 : found.front();
    if (recno < 0 || !store.read(recno, *rec)) {
        *title = "No book with this ISBN";
        return -1;
    }
    *title = fieldwords(*rec, kTitleField);
    countvalue h, o;
    int32_t tenths = 0;
    countkind k = readcount(rec->bytes + bookfields[5].offset, fieldtextlen(*rec, 5), &tenths);
    // A count that is not a number is marked blank and shown as "-", so what tenths then holds
    // does not matter, even when it is left from the other count.
    h = {k != countkind::number, tenths};
    k = readcount(rec->bytes + bookfields[6].offset, fieldtextlen(*rec, 6), &tenths);
    o = {k != countkind::number, tenths};
    *facts = "Price " + fieldwords(*rec, 4) + "   Books on Hand " + countshown(h) +
             "   Books on Order " + countshown(o);
    return recno;
}

// The day's transactions, the last first: those of THLOG.DBF dated today, looked for among
// its last records (a day's at a counter are far fewer).
std::vector<std::string> bookapp::txday(int rows) {
    constexpr int32_t kLookedAt = 5000;
    std::vector<std::string> lines;
    const int32_t today = logclock().date;
    // Records of other days and unreadable ones count towards the limit as well, so a long log
    // without a sale today still ends the search after 5000 records.
    for (int32_t n = store.logcount() - 1, looked = 0;
         n >= 0 && looked < kLookedAt && int(lines.size()) < rows; --n, ++looked) {
        logrecord rec;
        logentry e;
        if (!store.readlogrecord(n, rec) ||
            !readlog(reinterpret_cast<const unsigned char*>(rec.bytes), &e) || e.date != today)
            continue;
        bookrecord book;
        std::string title, facts;
        // The title is the book's present one; a transaction whose book is gone shows the line
        // that says no book was found.
        txbook(std::string(e.isbn), &book, &title, &facts);
        char line[160];
        // The ISBN is given with its length because its bytes need not end in a NUL. The title is
        // padded or cut to 31 columns to keep the last column aligned.
        std::snprintf(line, sizeof line, "%.5s  %-7s %4s  %-15.*s  %-31.31s %5s",
                      std::string(e.time).c_str(), ruleof(e.kind).word, counttext(e.copies).c_str(),
                      int(e.isbn.size()), e.isbn.data(), title.c_str(),
                      e.onhand.blank ? "" : counttext(e.onhand.tenths).c_str());
        lines.push_back(line);
    }
    return lines;
}

void bookapp::transactions() {
    txform form;
    form.openwin();
    form.showday(txday(form.dayrows()));
    const int statusrow = getscreenlen();
    const colourpair bar = colours().bars;
    std::string said;
    std::string lastprice;  // the price field as the last book found filled it
    for (;;) {
        // The row is blanked before the message is written. The message stays through later
        // look-ups and errors until another transaction is stored.
        fillarea(1, statusrow, getscreenwid(), statusrow, bar.fg, bar.bk, ' ');
        writeat(2, statusrow, bar.fg, bar.bk, said.c_str());
        const int r = form.run();
        const int pushed = form.getpushed();
        bookrecord book;
        std::string title, facts;
        if (r == txform::isbnleft) {
            const std::string isbn = form.text(txform::isbn);
            txbook(isbn, &book, &title, &facts);
            form.showbook(isbn, title, facts);
            const std::string price = fieldwords(book, 4);
            // The book's price, unless another was typed.
            if (form.text(txform::price).empty() || form.text(txform::price) == lastprice) {
                form.settext(txform::price, price);
                lastprice = price;
            }
            continue;
        }
        if (pushed >= txform::firstkind && pushed < txform::firstkind + kTxKinds) {
            form.setkind(kindrules[pushed - txform::firstkind].kind);
        } else if (pushed == txform::accept) {
            const std::string isbn = form.text(txform::isbn);
            // The book is looked up afresh, as Accept can be pushed before the ISBN field has been
            // left.
            const int32_t recno = txbook(isbn, &book, &title, &facts);
            form.showbook(isbn, title, facts);
            if (isbn.empty()) continue;
            if (recno < 0) {
                showerror(("No book with the ISBN " + isbn).c_str());
                continue;
            }
            bookstore::transaction t;
            t.kind = form.kind();
            const std::string copies = form.text(txform::copies);
            char* end = nullptr;
            const long n = std::strtol(copies.c_str(), &end, 10);
            // strtol alone would take a sign or leading spaces, so anything but digits is refused
            // as well.
            if (copies.empty() || *end != '\0' ||
                copies.find_first_not_of("0123456789") != std::string::npos) {
                char why[80];
                std::snprintf(why, sizeof why, "Copies must be a whole number from %d to %d",
                              ruleof(t.kind).mincopies, int(kMaxCopies));
                showerror(why);
                continue;
            }
            // Copies go to the store in tenths: 12 becomes 120. The cap keeps the product within
            // 32 bits.
            t.copies = int32_t(std::min(n, 10000L)) * 10;
            t.price = form.text(txform::price);
            t.when = logclock();
            // Only the day is replaced by the typed one; the time of day stays that of the clock.
            if (!parsedate(form.text(txform::date), &t.when.date)) {
                showerror("The date must be a day as YYYY-MM-DD");
                continue;
            }
            // The ISBN as the record holds it goes to the store, since the typed one may be
            // another written form of it.
            std::string isbnheld = fieldwords(book, kIsbnField);
            bookstore::transacted done = store.transact(recno, isbnheld, t);
            // The first call comes back with beyondstock set and a text to ask with. Only a yes
            // sends the same transaction again, marked as confirmed; any other answer returns to
            // the form with its entries kept.
            if (done.beyondstock && confirm(" Confirm Sale ", done.text) == 1) {
                t.confirmed = true;
                done = store.transact(recno, isbnheld, t);
            } else if (done.beyondstock) {
                continue;
            }
            if (done.done != 1) {
                showerror(done.text);
                continue;
            }
            said = std::string(ruleof(t.kind).label) + " of " + copieswords(t.copies) +
                   ": Books on Hand " + countshown(done.onhand[0]) + " -> " +
                   countshown(done.onhand[1]);
            if (ruleof(t.kind).onorder != countrule::same)
                said += ", Books on Order " + countshown(done.onorder[0]) + " -> " +
                        countshown(done.onorder[1]);
            // A stored transaction can still bring a text, which is shown without undoing
            // anything.
            if (done.text[0] != '\0') showerror(done.text);
            txbook(isbn, &book, &title, &facts);
            // The book stays in view with its new counts, but an empty ISBN is noted as looked up,
            // to match the field that next empties. Otherwise run would ask for another look-up
            // and the lines would vanish.
            form.showbook("", title, facts);
            form.next();
            lastprice.clear();
            form.showday(txday(form.dayrows()));
        } else if (pushed == txform::clear) {
            form.next();
            form.showbook("", "", "");
            lastprice.clear();
        } else if (pushed == txform::quit || form.getlastcmd() == korva::command::finished) {
            break;
        }
    }
    form.closewin();
    fillarea(1, statusrow, getscreenwid(), statusrow, bar.fg, bar.bk, ' ');
}
