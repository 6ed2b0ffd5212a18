// txform: the Book Transactions screen, the counter's window: the ISBN (typed, or scanned as a
// burst of digits and Enter) and the book found with its title, price and copies; the kind
// of transaction, chosen by its button (Alt+S Sale, Alt+R Receipt of an order, Alt+T Return
// by a customer, Alt+O Order placed, Alt+N Count after a stock-take); the copies (1 unless
// typed), the price (the book's unless typed) and the date (today); Accept, Clear, Quit and
// Help; and below them the transactions of the day, the last first. A full-width window
// over the working area, as Add Books is, at any screen length: the day's list takes the rows
// there are.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "korva/obutton.h"
#include "korva/oio.h"
#include "tomehold/store/translog.h"

class txform : public oIO, public oButton {
  public:
    // Field numbers.
    static constexpr int isbn = 1, copies = 2, price = 3, date = 4;
    // Button numbers: the kinds first, in the order of kindrules, then the actions.
    static constexpr int firstkind = 1, accept = 6, clear = 7, quit = 8, help = 9;
    // What run returns when the ISBN field was left with a text not yet looked up.
    static constexpr int isbnleft = -1;

    txform();

    void display_info() override;
    // The window first, then the fields, then the buttons.
    int handle_key_event() override;
    int handle_mouse_event() override;
    // Handles events until a button is pushed, the form is left (lastcmd 1), or the ISBN field
    // is left with a text other than the one last looked up (isbnleft).
    int run() override;

    // The kind chosen, shown beside its label.
    txkind kind() const { return kind_; }
    void setkind(txkind k);
    // The book found for the ISBN looked up last (lines of the book's title and its price
    // and counts), or a line that says none was; noted as looked up.
    void showbook(const std::string& looked, const std::string& title, const std::string& facts);
    const std::string& lookedup() const { return looked_; }
    // The text of field i, without the spaces around it.
    std::string text(int i);
    // Field i's text set (cut to its width), drawn unless it is the current field. The
    // first character typed into the field then replaces that text instead of joining it
    // (so 5 typed over the copies' 1 is 5 copies, not 15); an editing key or a click in the
    // field first keeps it for editing.
    void settext(int i, const std::string& t);
    // Ready for the next transaction: the ISBN and the price emptied, copies 1, the date
    // kept, the ISBN field current.
    void next();
    // The transactions of the day, the last first (lines drawn as given, as many as fit).
    void showday(const std::vector<std::string>& lines);
    // The rows the day's list has.
    int dayrows();

  private:
    void drawkind();
    void drawday();
    // A text key on a field the screen filled empties it first (see settext).
    void typeover();
    txkind kind_ = txkind::sale;
    std::string looked_, title_, facts_;
    std::vector<std::string> day_;
    std::array<bool, date + 1> filled_{};  // field i holds the text the screen put there
};
