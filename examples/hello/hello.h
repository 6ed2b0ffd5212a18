// hello: a window with one field and two buttons. Type a name and push Greet (Alt+G, or a
// click) and the window greets it; Quit (Alt+Q), Esc, Alt+F3 or the close box ends it.
#pragma once

#include "korva/obutton.h"
#include "korva/oio.h"

// A form and a set of buttons in one window: oWindow is the virtual base both share.
class hellowindow : public oIO, public oButton {
  public:
    hellowindow();

    void display_info() override;  // what the window shows inside its frame
    int handle_key_event() override;
    int handle_mouse_event() override;

    // Handles events until Quit is pushed or the window or the form is ended.
    void gohello();

  private:
    void greet();
};

// The whole program, start-up to shut-down; its exit status.
int hello();
