// bookform: the Add Books screen, a full-width form of the ten book fields with the buttons
// Accept, Clear, Quit and Help in one window. It cannot be moved, resized or expanded, only
// closed. Edit Books shows the same form under its own title, filled with the book.
//
// The ISBN field takes the 17 characters of an ISBN-13 with its hyphens; what is stored is the
// ISBN rule's (tomehold/store/isbn.h). Nothing typed is dropped without a word: on the status
// row, after the book count, a note says what was typed instead of a letter the PC's character
// set lacks (the keyboard's typed note, platform/console.h), and a character refused (one
// without a near letter, or typed into a full field) sounds the bell with its note. A note
// stays until the next one or until the form is emptied.
#pragma once

#include <string>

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

    // The note on the status row (its code page 437 text, cut to the room after the count);
    // an empty one clears it.
    void note(const std::string& text);

  private:
    bool refusefull();
    void afterevent();

    bool keynoted_ = false;  // the last key was refused with a note of its own
    bool noted_ = false;     // a note shows
};
