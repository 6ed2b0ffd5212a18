// dialogdemo: a " Dialogue " form of five address fields, each with a message that shows on
// the message line while it is current, and OK and Cancel buttons. Cancel ends it; it
// always asks for 50 rows and prints nothing.
#include "demo_options.h"
#include "korva/mouse.h"
#include "korva/obutton.h"
#include "korva/oio.h"
#include "korva/oscreen.h"
#include "korva/video.h"

namespace {

constexpr int cancelbutton = 2;  // by number in the order added

}  // namespace

class mydialog : public oIO, public oButton {
  public:
    mydialog() {
        setwindow(1, 1, 50, 20, 15, 1, 1);
        settitle(" Dialogue ", 2, 15, 1);
        setshadow(1, 4);
        setsolidheader(0);
        setIO(15, 1, 15, 3, 15, 4, 15, 5, 1, 12);
        addfield(2, 2, 30, 2, 5, "Name   : ", "Enter your full name!");
        addfield(2, 4, 30, 3, 1, "Address: ", "Enter your street address!");
        addfield(2, 6, 15, 4, 2, "City   : ", "Enter your city!");
        addfield(30, 6, 2, 5, 3, "State  : ", "Enter your state!");
        addfield(2, 8, 5, 1, 4, "Zip    : ", "Enter your zipcode!");
        addbutton("   OK   ", 2, 14, 0, 2, 15, 2, 14);
        addbutton(" Cancel ", 15, 14, 0, 2, 15, 2, 14);
    }
    void display_info() override {
        display_form();
        display_buttons();
    }
    // Any key the buttons act on ends the dialogue.
    int handle_key_event() override {
        int r = oWindow::handle_key_event();
        if (r == korva::command::none) r = oIO::handle_key_event();
        if (r == korva::command::none && oButton::handle_key_event() != korva::command::none)
            r = korva::command::finished;
        return r;
    }
    int handle_mouse_event() override {
        return pass_press_inside([this] {
            int r = oIO::handle_mouse_event();
            return r != korva::command::none ? r : oButton::handle_mouse_event();
        });
    }
    // Until Cancel, or the form or its window is ended; OK only shows the push.
    void gomydialog() {
        while (getlastcmd() != korva::command::finished && getpushed() != cancelbutton)
            handle_events();
    }
};

// What --help prints.
constexpr const char* kUsage =
    "usage: dialogdemo\n"
    "       dialogdemo --help | --version\n"
    "\n"
    "A \" Dialogue \" form of the KORVA library: five address fields, each with a\n"
    "message while it is current, and OK and Cancel buttons. Cancel, Esc or closing the\n"
    "window ends it. It asks for 50 rows.\n";

int main(int argc, char** argv) {
    // Answered before the screen is taken; a failed write of it ends with status 1.
    if (int status; demo_answered(argc, argv, "dialogdemo", kUsage, &status)) return status;
    initmouse();
    KORVA_SETUP();
    oScreen screen;
    screen.setvga50();
    screen.fillscreen(7, 15, 176);
    screen.showmouse();
    mydialog dialog;
    dialog.snaptocenter();
    dialog.gomydialog();

    screen.setvidmode(0);
    screen.hidemouse();
    screen.setfgcolor(15);
    screen.setbkcolor(0);
    screen.clrscr();
    return 0;
}
