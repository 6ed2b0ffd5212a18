// The event handler: one poll of the mouse and the keyboard, handed to the object's own
// virtual handlers, whose verdict (a command code) is kept in one place shared by every
// object. `run` repeats until some handler reports 1 (finished).
//
// A poll looks at the mouse's buttons first, then at its wheel, then at the keyboard: a
// button held down is a mouse event at every poll; wheel steps turned since the last poll
// are one wheel event (the driver adds them up), handed to handle_wheel_event, which only
// the scrolling controls answer.
#pragma once

#include <cstdint>

#include "korva/key.h"
#include "korva/mouse.h"

// The library's own names, those its design leaves unnamed: command codes and key codes by
// name, the scrolling list and the text viewer, the controls' texts, the timer's ticks, the
// library's state. The names of the design (the classes, their calls, the screen's globals)
// stay at global scope.
namespace korva {

// Kinds of poll (lastevent).
namespace eventkind {
inline constexpr int none = 0;   // nothing: no key waiting, no button down
inline constexpr int mouse = 1;  // a mouse event: a button is down
inline constexpr int key = 2;    // a key was read
inline constexpr int wheel = 3;  // the mouse wheel turned (no button down)
}  // namespace eventkind

// Command codes (lastcmd): the verdicts of the handlers, the same for every object.
namespace command {
inline constexpr int none = 0;            // the event meant nothing
inline constexpr int finished = 1;        // closed, Esc in buttons or a form, F10: ends every loop
inline constexpr int expanded = 2;        // window
inline constexpr int contracted = 3;      // window
inline constexpr int moved = 4;           // window dragged, or Ctrl+F5
inline constexpr int resized = 5;         // window's resize grip used
inline constexpr int edited = 6;          // form: text edited or cursor moved within the field
inline constexpr int press_inside = 7;    // window: left press inside the interior
inline constexpr int help_shown = 8;      // window: F1
inline constexpr int pushed = 9;          // buttons: one was pushed
inline constexpr int next_button = 10;    // buttons: the highlight moved to the next
inline constexpr int prev_button = 11;    // buttons: the highlight moved to the previous
inline constexpr int field_picked = 12;   // form: the mouse made another field current
inline constexpr int next_field = 13;     // form: moved to the next field
inline constexpr int prev_field = 14;     // form: moved to the previous field
inline constexpr int field_emptied = 15;  // form: Ctrl+Y emptied the field
inline constexpr int cursor_right = 16;   // form: cursor right
inline constexpr int cursor_left = 17;    // form: cursor left
inline constexpr int chosen = 18;         // menu, list: an option or a row was chosen
inline constexpr int scrolled = 19;       // list, viewer: another row current, or the view moved
}  // namespace command

void reset_event_state();

}  // namespace korva

// The poll of the keyboard and the mouse and its handlers (see above); every screen object is one.
class event_handler : public key, public mouse {
  public:
    // The object's answer to the mouse event just polled, a command code (command); this
    // base answers korva::command::none, and each class overrides it with its own handling.
    virtual int handle_mouse_event();
    // The object's answer to the key just read (getkeycode), a command code; this base
    // answers korva::command::none, and each class overrides it.
    virtual int handle_key_event();
    virtual int run();  // handle_events until lastcmd is 1; returns lastcmd
    // The object's answer to the wheel turned (buttonw steps, the pointer at buttonx,
    // buttony), a command code; this base answers korva::command::none, and only the controls that
    // scroll override it.
    virtual int handle_wheel_event();

    // The kind of the last poll (eventkind).
    int getlastevent();
    // Sets the kind of the last poll; returns v.
    int setlastevent(int v);
    // The command code of the last handled event, shared by every object (command).
    int getlastcmd();
    // Sets the shared command code.
    void setlastcmd(int v);
    // The column of the last mouse event (1-based; interior-relative after
    // korva::command::press_inside).
    int buttonx();
    // The row of the last mouse event.
    int buttony();
    // The button bits of the last mouse event: 1 left, 2 right, 4 middle.
    int buttonb();
    // The wheel's steps of the last wheel event: toward the user (down) positive, away negative.
    int buttonw();
    // Sets the column of the last mouse event.
    void setbuttonx(int v);
    // Sets the row of the last mouse event.
    void setbuttony(int v);
    // Stops polling: event reports nothing until enable_handler.
    void disable_handler();
    // Starts polling again.
    void enable_handler();
    // 1 while polling is stopped.
    int isdisabled();

    int event();  // one poll, never waits; returns the new lastevent
    // One poll, handed to handle_mouse_event, handle_wheel_event or handle_key_event; their
    // answer becomes lastcmd.
    void handle_events();

  protected:
    friend void korva::reset_event_state();  // library_state.h

    static int16_t lastcmd;    // command code of the last handled event
    static int16_t mousex;     // column of the last mouse event (1-based)
    static int16_t mousey;     // row of the last mouse event
    static int16_t mouseb;     // button bits of the last mouse event
    static int16_t mousew;     // wheel steps of the last wheel event
    static int16_t lastevent;  // kind of the last poll
    static int16_t disabled;   // 1 while polling is off
};
