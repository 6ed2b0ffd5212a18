// buttondemo: 15 buttons in three columns in a " Test Buttons " window. A push shows and
// does nothing else; Escape or closing the window ends it.
#include "demo_options.h"
#include "korva/mouse.h"
#include "korva/obutton.h"
#include "korva/oscreen.h"
#include "korva/video.h"

namespace {

// Each word is 8 characters wide, so columns starting at 12 and 22 leave 2 blank between them.
const char* const words[] = {"   OK   ", "  Edit  ", " Delete ", " Cancel ", "  Help  "};
const char* const numbers[] = {" 1 ", " 2 ", " 3 ", " 4 ", " 5 "};

}  // namespace

class mybuttons : public oButton {
  public:
    mybuttons() {
        setwindow(1, 1, 50, 13, 15, 1, 1);
        settitle(" Test Buttons ", 2, 0, 3);
        setshadow(1, 4);
        for (int i = 0; i < 5; ++i) addbutton(numbers[i], 2, 2 + 2 * i, 0, 2, 15, 2, 14);
        for (int i = 0; i < 5; ++i) addbutton(words[i], 12, 2 + 2 * i, 0, 2, 15, 2, 14);
        for (int i = 0; i < 5; ++i) addbutton(words[i], 22, 2 + 2 * i, 0, 2, 15, 2, 14);
    }
    int handle_key_event() override {
        int r = oWindow::handle_key_event();
        return r != korva::command::none ? r : oButton::handle_key_event();
    }
    int handle_mouse_event() override {
        return pass_press_inside([this] { return oButton::handle_mouse_event(); });
    }
};

// What --help prints.
constexpr const char* kUsage =
    "usage: buttondemo\n"
    "       buttondemo --help | --version\n"
    "\n"
    "15 push buttons of the KORVA library in three columns of a \" Test Buttons \"\n"
    "window. A push shows and does nothing else; Esc or closing the window ends it. It\n"
    "asks for 50 rows.\n";

int main(int argc, char** argv) {
    // Answered before the screen is taken; a failed write of it ends with status 1.
    if (int status; demo_answered(argc, argv, "buttondemo", kUsage, &status)) return status;
    initmouse();
    KORVA_SETUP();
    oScreen screen;
    screen.setvga50();
    screen.fillscreen(7, 15, 176);
    screen.showmouse();
    mybuttons buttons;
    buttons.snaptocenter();
    buttons.run();

    screen.setvidmode(0);
    screen.hidemouse();
    screen.setfgcolor(15);
    screen.setbkcolor(0);
    screen.clrscr();
    return 0;
}
