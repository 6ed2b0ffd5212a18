// bookform: the Add Books screen, a full-width form of the ten book fields with the buttons
// Accept, Clear, Quit and Help in one window. It cannot be moved, resized or expanded, only
// closed. Edit Books shows the same form under its own title, filled with the book.
#pragma once

#include "korva/obutton.h"
#include "korva/oio.h"
#include "tomehold/store/bookrecord.h"

class bookform : public oIO, public oButton {
  public:
    // Button numbers, in the order added.
    static constexpr int accept = 1, clear = 2, quit = 3, help = 4;

    // The form under the window title given (" Add Books " for Add Books).
    explicit bookform(const char* title = " Add Books ");

    void display_info() override;
    void display_message() override;
    void clear_message() override;
    // The window first, then the fields, then the buttons.
    int handle_key_event() override;
    int handle_mouse_event() override;
    // Handles events until a button is pushed or the form is left (lastcmd 1).
    int run() override;

    // Every field emptied, field 1 current, the form redrawn.
    void empty();
    // Every field the text of the book's (without its padding), field 1 current, the form
    // redrawn when it is shown.
    void fill(const bookrecord& rec);
};
