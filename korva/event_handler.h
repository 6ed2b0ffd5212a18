// The event handler: one poll of the mouse and the keyboard, handed to the object's own
// virtual handlers, whose verdict (a command code) is kept in one place shared by every
// object. `run` repeats until some handler reports 1 (finished).
//
// Event kinds (lastevent): 0 none, 1 mouse, 2 key.
#pragma once

#include <cstdint>

#include "korva/key.h"
#include "korva/mouse.h"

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
    static int16_t lastcmd;    // command code of the last handled event
    static int16_t mousex;     // column of the last mouse event (1-based)
    static int16_t mousey;     // row of the last mouse event
    static int16_t mouseb;     // button bits of the last mouse event
    static int16_t lastevent;  // kind of the last poll
    static int16_t disabled;   // 1 while polling is off
};
