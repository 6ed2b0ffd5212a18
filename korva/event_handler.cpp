/*
 * Polls the mouse and keyboard and turns what it finds into a command code. run repeats
 * handle_events, which calls event for one poll and passes the result to the matching virtual
 * handler, whose answer is stored in lastcmd. These fields are static, so a code stored through
 * one object is seen by every other one, and finished reported anywhere ends the other run loops
 * too.
 */
#include "korva/event_handler.h"

#include "korva/library_state.h"

int16_t event_handler::lastcmd = 0;
int16_t event_handler::mousex = 0;
int16_t event_handler::mousey = 0;
int16_t event_handler::mouseb = 0;
int16_t event_handler::mousew = 0;
int16_t event_handler::lastevent = 0;
int16_t event_handler::disabled = 0;

void korva::reset_event_state() {
    event_handler::lastcmd = event_handler::mousex = event_handler::mousey = 0;
    event_handler::mouseb = event_handler::lastevent = event_handler::disabled = 0;
    event_handler::mousew = 0;
}

int event_handler::handle_mouse_event() {
    return korva::command::none;
}
int event_handler::handle_key_event() {
    return korva::command::none;
}
int event_handler::handle_wheel_event() {
    return korva::command::none;
}

// The test comes before the first poll, so a lastcmd still at finished from an earlier loop
// returns at once; set it to another code before running again.
int event_handler::run() {
    while (getlastcmd() != korva::command::finished) handle_events();
    return lastcmd;
}

int event_handler::getlastevent() {
    return lastevent;
}
int event_handler::setlastevent(int v) {
    return lastevent = int16_t(v);
}
int event_handler::getlastcmd() {
    return lastcmd;
}
void event_handler::setlastcmd(int v) {
    lastcmd = int16_t(v);
}
int event_handler::buttonx() {
    return mousex;
}
int event_handler::buttony() {
    return mousey;
}
int event_handler::buttonb() {
    return mouseb;
}
int event_handler::buttonw() {
    return mousew;
}
void event_handler::setbuttonx(int v) {
    mousex = int16_t(v);
}
void event_handler::setbuttony(int v) {
    mousey = int16_t(v);
}
void event_handler::disable_handler() {
    disabled = 1;
}
void event_handler::enable_handler() {
    disabled = 0;
}
int event_handler::isdisabled() {
    return disabled;
}

int event_handler::event() {
    lastevent = korva::eventkind::none;
    showmouse();  // output hides it again: the pointer shows while the program waits
    // Returning here reads neither the wheel nor the keyboard, so a waiting key stays waiting
    // until polling is enabled again.
    if (disabled == 1) return korva::eventkind::none;
    int status, count, x, y;
    getbuttonpress(0, status, count, x, y);
    // Bits 1 and 2 are left and right. The middle button alone gives 4 & 3 = 0 and falls through
    // to the wheel and keyboard.
    if (status & 3) {
        lastevent = korva::eventkind::mouse;
        int b;
        mouse::getmouse(x, y, b);  // the driver's cells, never a window's override
        mousex = int16_t(x);
        mousey = int16_t(y);
        mouseb = int16_t(b);
        return korva::eventkind::mouse;
    }
    int steps;
    // Asking for the steps restarts the driver's count, so a non-zero answer must be reported in
    // this same poll or the turn is lost.
    getwheel(status, steps, x, y);
    if (steps != 0) {
        lastevent = korva::eventkind::wheel;
        int b;
        mouse::getmouse(x, y, b);
        mousex = int16_t(x);
        mousey = int16_t(y);
        mouseb = int16_t(b);
        mousew = int16_t(steps);
        return korva::eventkind::wheel;
    }
    if (keypressed()) {
        lastevent = korva::eventkind::key;
        // The code goes into this object's own keycode, where handle_key_event finds it with
        // getkeycode; unlike the mouse fields it is not shared.
        readkey();
        return korva::eventkind::key;
    }
    return korva::eventkind::none;
}

void event_handler::handle_events() {
    // An empty poll leaves lastcmd alone, so it still holds the answer to the last handled event.
    if (event() == korva::eventkind::none) return;
    if (lastevent == korva::eventkind::mouse)
        lastcmd = int16_t(handle_mouse_event());
    else if (lastevent == korva::eventkind::wheel)
        lastcmd = int16_t(handle_wheel_event());
    else if (lastevent == korva::eventkind::key)
        lastcmd = int16_t(handle_key_event());
}
