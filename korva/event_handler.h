// The event handler: one poll of the mouse and the keyboard, handed to the object's own
// virtual handlers, whose verdict (a command code) is kept in one place shared by every
// object. `run` repeats until some handler reports 1 (finished).
#pragma once

#include <cstdint>

#include "korva/key.h"
#include "korva/mouse.h"

// Kinds of poll (lastevent).
namespace eventkind {
inline constexpr int none = 0;
inline constexpr int mouse = 1;
inline constexpr int key = 2;
}  // namespace eventkind

// Command codes (lastcmd): the verdicts of the handlers, the same for every object.
namespace command {
inline constexpr int none = 0;          // the event meant nothing
inline constexpr int finished = 1;      // closed, Esc in buttons or a form, F10: ends every loop
inline constexpr int expanded = 2;      // window
inline constexpr int contracted = 3;    // window
inline constexpr int moved = 4;         // window dragged, or Ctrl+F5
inline constexpr int resized = 5;       // window's resize grip used
inline constexpr int edited = 6;        // form: text edited or cursor moved within the field
inline constexpr int press_inside = 7;  // window: left press inside the interior
inline constexpr int help_shown = 8;    // window: F1
inline constexpr int pushed = 9;        // buttons: one was pushed
inline constexpr int next_button = 10;
inline constexpr int prev_button = 11;
inline constexpr int field_picked = 12;  // form: the mouse made another field current
inline constexpr int next_field = 13;
inline constexpr int prev_field = 14;
inline constexpr int field_emptied = 15;
inline constexpr int cursor_right = 16;
inline constexpr int cursor_left = 17;
inline constexpr int chosen = 18;  // menu: an option was chosen
}  // namespace command

class event_handler : public key, public mouse {
  public:
    virtual int handle_mouse_event();  // 0 here
    virtual int handle_key_event();    // 0 here
    virtual int run();                 // handle_events until lastcmd is 1; returns lastcmd

    int getlastevent();
    int setlastevent(int v);
    int getlastcmd();
    void setlastcmd(int v);
    int buttonx();
    int buttony();
    int buttonb();
    void setbuttonx(int v);
    void setbuttony(int v);
    void disable_handler();
    void enable_handler();
    int isdisabled();

    int event();  // one poll, never waits; returns the new lastevent
    void handle_events();

  protected:
    friend void reset_event_state();  // library_state.h

    static int16_t lastcmd;    // command code of the last handled event
    static int16_t mousex;     // column of the last mouse event (1-based)
    static int16_t mousey;     // row of the last mouse event
    static int16_t mouseb;     // button bits of the last mouse event
    static int16_t lastevent;  // kind of the last poll
    static int16_t disabled;   // 1 while polling is off
};
