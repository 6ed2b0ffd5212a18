// manybuttons: an almost full-screen " Lotsa Buttons " window of 100 " PUSH " buttons,
// drawn off-screen and shown in one step. A push shows and does nothing else; Escape or
// closing the window ends it. The row count it switched to is kept.
#include "demo_options.h"
#include "korva/mouse.h"
#include "korva/obutton.h"
#include "korva/oscreen.h"
#include "korva/video.h"

class mylotsa : public oButton {
  public:
    mylotsa() {
        setwindow(1, 1, 80, 24, 15, 7, 1);
        settitle(" Lotsa Buttons ", 2, 0, 7);
        setsolidheader(0);
        for (int r = 1; r <= 10; ++r)
            for (int c = 1; c <= 10; ++c) addbutton(" PUSH ", 8 * c - 7, 2 * r, 0, 2, 15, 2, 14);
    }
    int handle_key_event() override {
        int r = oWindow::handle_key_event();
        return r != korva::command::none ? r : oButton::handle_key_event();
    }
    int handle_mouse_event() override {
        return pass_press_inside([this] { return oButton::handle_mouse_event(); });
    }
    int run() override {
        while (getlastcmd() != korva::command::finished) handle_events();
        return getlastcmd();
    }
};

// What --help prints.
constexpr const char* kUsage =
    "usage: manybuttons\n"
    "       manybuttons --help | --version\n"
    "\n"
    "100 push buttons of the KORVA library in a \" Lotsa Buttons \" window, drawn\n"
    "off-screen and shown in one step. A push shows and does nothing else; Esc or closing\n"
    "the window ends it.\n";

int main(int argc, char** argv) {
    // Answered before the screen is taken; a failed write of it ends with status 1.
    if (int status; demo_answered(argc, argv, "manybuttons", kUsage, &status)) return status;
    initmouse();
    KORVA_SETUP();
    oScreen screen;
    screen.setvga50();
    mylotsa lotsa;
    screen.fillscreen(15, 1, ' ');
    screen.cursoroff();
    lotsa.activate_virtual();
    lotsa.openwin();
    lotsa.deactivate_virtual();
    screen.showmouse();
    lotsa.run();

    screen.fillscreen(15, 0, ' ');
    screen.hidemouse();
    screen.cursoron();
    return 0;
}
