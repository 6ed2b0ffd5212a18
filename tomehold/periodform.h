// periodform: the period of the Usage Report, asked before the report is made: its first and
// last day (YYYY-MM-DD, both included), the last 90 days up to today unless other days are
// typed, with OK and Cancel. A small form centred over the working area, in the form colours.
//
// Keys: the form's (Enter and Down to the next field, Up to the previous one); Enter in the
// last field takes the period as OK does; Alt+O OK, Alt+C Cancel; Esc, F10, Alt+F3 or the
// close box leave without a report. Mouse: a field or a button. A day that is not one of the
// calendar, or a first day after the last, is refused in an Error Message and the form stays
// with what was typed.
#pragma once

#include <string>

#include "korva/obutton.h"
#include "korva/oio.h"
#include "tomehold/store/usage.h"

class periodform : public oIO, public oButton {
  public:
    static constexpr int from = 1, to = 2;    // field numbers
    static constexpr int ok = 1, cancel = 2;  // button numbers

    // The form filled with period p.
    explicit periodform(const usageperiod& p);

    void display_info() override;
    // The window first, then the form (Enter in the last field is OK), then the buttons.
    int handle_key_event() override;
    int handle_mouse_event() override;
    // Handles events until a button is pushed or the form is left (lastcmd 1).
    int run() override;

    // Shows the form until a period is taken (true, the period in *p) or it is left (false),
    // then takes it off the screen.
    bool ask(usageperiod* p);

    // The typed period, or false with the words that say why it is none.
    bool typed(usageperiod* p, std::string* why);

  private:
    std::string text(int i);
};
