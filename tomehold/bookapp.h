// bookapp: the book-inventory program. It is the screen: it opens the book store (a table of
// books and two indexes, by ISBN and by title) when constructed, paints the desktop, and runs
// the main menu until the user confirms the exit; destroying it closes the store and gives
// the screen back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "korva/oscreen.h"
#include "tomehold/store/bookrecord.h"
#include "tomehold/store/bookstore.h"
#include "tomehold/usersettings.h"

class bookapp : public oScreen {
  public:
    // What the start does in a folder without books: make them, or first ask the user (the
    // New Books dialog over the desktop; Cancel ends the process with exit status 1 and one
    // line on standard output).
    enum class newstore { make, ask };

    // Ends the process with exit status 1, after a message on standard output and before
    // anything is drawn, when the store cannot be opened (after the dialog, the screen is
    // given back first).
    bookapp() : bookapp(newstore::make) {}
    explicit bookapp(newstore how);
    ~bookapp() override;
    bookapp(const bookapp&) = delete;
    bookapp& operator=(const bookapp&) = delete;

    int handle_mouse_event() override;  // the desktop never reacts
    int handle_key_event() override;
    int run() override;  // the main menu, pass after pass, until quitflag is set; returns 0

    void gomain();  // one pass of the main menu
    void gomaint();
    void goreports();
    void gosetup();
    void showbanner();
    void leavescreen();
    void showabout();
    int16_t confirmquit();  // 1 when the user confirmed

    // The Add Books screen, until the user leaves it.
    void addbooks();
    // The Book Transactions screen (transactions.h), until the user leaves it.
    void transactions();
    // Stores a book whose fields hold the typed texts (each NUL-terminated unless it fills
    // its field), padding the record in place: 1 stored, 0 refused (an empty ISBN or title,
    // a count that is not a number, a duplicate, or a write that failed; all but the first
    // two are shown in an Error Message window).
    int16_t addbook(bookrecord& rec);
    // The number of books: the ISBN index's key count.
    int32_t bookcount() const;

    // Edit Books and Delete Books (editbooks.cpp, deletebooks.cpp): the find window, then the
    // book chosen edited in the form, or shown and deleted once confirmed; again until the
    // find window is left.
    void editbooks();
    void deletebooks();
    // Book Reports (reports.cpp): the Re-Order, Usage and Inventory Reports on the screen,
    // each saved beside the books on request; the Usage Report for the period asked first.
    void reorderscreen();
    void usagescreen();
    void inventoryscreen();

    // The Setup menu's options (setup.cpp). 50/43 Screen Size: 50 rows where the terminal has
    // room for them, else 43, else an Error Message with the rows it has; 25 Screen Size;
    // Change Colors. Each choice is kept in the user's settings.
    void tallscreen();
    void normalscreen();
    void changecolours();

  private:
    // The book of the ISBN as typed into rec, its record number (-1: none), and the lines
    // that show it; and the day's transactions as lines, the last first.
    int32_t txbook(const std::string& isbn, bookrecord* rec, std::string* title,
                   std::string* facts);
    std::vector<std::string> txday(int rows);
    void openstore();
    // Whether the user wants books made in this folder, which has none (asked on the desktop).
    bool asknewstore();
    // Ends the start with exit status 1 and line on standard output, once the terminal is
    // the shell's again.
    [[noreturn]] void endstart(const std::string& line);

    bool painted = false;  // the desktop is on the screen
    // The user's settings at start: read (a line on standard output when they cannot be
    // used), the colours taken and the screen made tall where asked and possible.
    void applysettings();
    void savesettings();
    // 50 rows, else 43: the rows now shown, or 0 (the screen then as before).
    int maketall();
    void editbook(int32_t recno);
    void deletebook(int32_t recno);
    // The ISBN a record holds, without its padding: with the record number it names the book
    // to a change of the store.
    static std::string storedisbn(const bookrecord& rec);

    int16_t quitflag;
    bookstore store;
    std::string settingsfile;
    usersettings settings;
};
