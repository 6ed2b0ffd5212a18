// findwindow: the find window of Edit Books and Delete Books, every book of the store in
// title order in a scrolling list (oList), a row a book: its title and its ISBN.
//
// The rows come from the store on demand (bookstore's titles by place), so a store of a
// million books opens and scrolls as fast as one of ten, and the window holds no book but
// the row it draws. Typing moves the bar: the start of a title to the first book whose title
// is at or after it (as typed; where no title begins so, the same letters with capitals as
// titles are written: "the hob" finds "The Hobbit"); an ISBN, in any written form, to that
// book (as the store finds it: as ISBN-10 or ISBN-13, with hyphens or without). A scanner
// types the digits and Enter at once: the ISBN moves the bar and Enter chooses the book.
// Enter on an ISBN that names no book chooses nothing and says so (its check digit, when that
// is wrong), so that a scan never opens another book. Esc leaves.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "korva/olist.h"
#include "tomehold/store/bookstore.h"

// The store's books as rows, in title order.
class bookrows : public korva::listsource {
  public:
    explicit bookrows(bookstore& s) : store(s) {}
    int32_t rowcount() override;
    const char* rowtext(int32_t n) override;
    // An ISBN names its book (or, naming none, nothing is moved); any other text the first
    // title at or after it.
    int32_t findrow(const char* typed, int32_t current) override;

    // The book of record recno's row, 0 when it is not a row.
    int32_t rowof(int32_t recno);
    // The record of row n, -1 when there is none.
    int32_t recordof(int32_t n);

  private:
    int32_t titlerow(const std::string& typed);

    bookstore& store;
    char text[96] = {};
};

// Whether a typed text is written as an ISBN by the ISBN rule (isbn.h: ten or thirteen
// digits, hyphens or spaces anywhere, an X as an ISBN-10's check character), whether or not
// its check digit is right or a book has it.
bool looksisbn(const char* typed);

class findwindow : public korva::oList {
  public:
    // The window under its title (" Edit Books "), the status row's words for Enter ("Enter:
    // edit the book").
    findwindow(bookstore& s, const char* title, const char* enterwords);
    ~findwindow() override;

    // Shows the window if it is not shown and handles events until a book is chosen (its
    // record) or the window is left (-1).
    int32_t choose();
    // The bar on the book of record recno (after an edit moved it), or, when it is no longer
    // a book (deleted), on the row it had; the rows drawn again.
    void follow(int32_t recno, int32_t row);
    // Takes the window and its words on the status row off the screen.
    void close();

    int handle_key_event() override;

    // Asked while the window waits for a key: true when the store changed since the last look
    // (its view then brought up to date); the rows are then drawn again, the bar kept on its
    // book. Another till's add, edit or deletion so shows within a second.
    std::function<bool()> changed;

  protected:
    void whileidle() override;

  private:
    void showwords();

    bookstore& store;
    bookrows rows;
    std::string words;
    int32_t barrow = -1;     // the row under the bar when its book was last asked
    int32_t barrecord = -1;  // that book's record
};
