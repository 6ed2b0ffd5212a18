// formdemo: a " Test IO " form of five address fields with Quit and Help buttons and a help
// window. When it ends, the screen is restored and the fields' texts are listed on standard
// output, one a line, in the terminal's characters (UTF-8 where the locale is). Any
// command-line argument but --help and --version asks for 50 rows.
#include <langinfo.h>

#include <cstdio>
#include <cstring>

#include "demo_options.h"
#include "korva/mouse.h"
#include "korva/obutton.h"
#include "korva/oio.h"
#include "korva/oscreen.h"
#include "korva/video.h"
#include "platform/cp437.h"

namespace {

// The buttons, by number in the order added.
constexpr int okbutton = 1;                    // of the help window
constexpr int quitbutton = 1, helpbutton = 2;  // of the form

const char* const helplines[] = {
    "     This is an example of the IO Class Module. ",
    "With it you can create custom forms inside a    ",
    "a window that is moveable, sizeable, expandable,",
    "and closeable.  You can further extend the IO   ",
    "class to suit your IO needs.                    ",
};

}  // namespace

class myhelp : public oButton {
  public:
    myhelp() {
        setwindow(5, 5, 55, 11, 15, 7, 1);
        settitle(" IO Help ", 2, 15, 0);
        setsolidheader(1);
        setshadow(1, 4);
        expanding(0);
        resizing(0);
        addbutton("   OK   ", 23, 8, 0, 2, 15, 2, 14);
    }
    void display_info() override {
        for (int i = 0; i < 5; ++i)
            writebetween(i + 2, 1, getwid() - 2, 0, getbkcolor(), helplines[i]);
        display_buttons();
    }
    int handle_key_event() override {
        int r = oWindow::handle_key_event();
        return r != korva::command::none ? r : oButton::handle_key_event();
    }
    int handle_mouse_event() override {
        return pass_press_inside([this] { return oButton::handle_mouse_event(); });
    }
    // Until OK, Escape or the window's close; the form under it is restored however it ended.
    void gohelp() {
        while (getlastcmd() != korva::command::finished && getpushed() != okbutton) handle_events();
        closewin();
    }
};

class myio : public oIO, public oButton {
  public:
    myio() {
        setwindow(1, 1, 50, 13, 15, 1, 1);
        settitle(" Test IO ", 2, 0, 3);
        setshadow(1, 4);
        setIO(15, 1, 15, 3, 15, 4, 15, 5, 1, 10);
        addfield(2, 2, 30, 2, 5, "Name   : ", "");
        addfield(2, 4, 30, 3, 1, "Address: ", "");
        addfield(2, 6, 15, 4, 2, "City   : ", "");
        addfield(30, 6, 2, 5, 3, "State  : ", "");
        addfield(2, 8, 5, 1, 4, "Zip    : ", "");
        addbutton(" Quit ", 2, 10, 0, 2, 15, 2, 14);
        addbutton(" Help ", 11, 10, 0, 2, 15, 2, 14);
    }
    void display_info() override {
        display_form();
        display_buttons();
    }
    void display_message() override {
        clear_message();
        const char* m = getmessage(getcurrent());
        if (m && m[0] != '\0') writebetween(getmessy(), 1, getwid() - 2, getMfg(), getMbk(), m);
    }
    void clear_message() override {
        const char* m = getmessage(getcurrent());
        if (m && m[0] != '\0') clearline(getmessy(), getMfg(), getMbk());
    }
    int handle_key_event() override {
        int r = oWindow::handle_key_event();
        if (r == korva::command::none) r = oIO::handle_key_event();
        if (r == korva::command::none) r = oButton::handle_key_event();
        return r;
    }
    int handle_mouse_event() override {
        return pass_press_inside([this] {
            int r = oIO::handle_mouse_event();
            return r != korva::command::none ? r : oButton::handle_mouse_event();
        });
    }
    void display_help() override {
        myhelp help;
        cursoroff();
        help.snaptocenter();
        help.gohelp();
        cursoron();
    }
    // Until Quit, or the form or its window is ended; Help shows the help window.
    void gomyio() {
        while (getlastcmd() != korva::command::finished && getpushed() != quitbutton) {
            handle_events();
            if (getpushed() == helpbutton) {
                display_help();
                setpushed(0);
            }
        }
    }
};

// What --help prints.
constexpr const char* kUsage =
    "usage: formdemo [ANY]\n"
    "       formdemo --help | --version\n"
    "\n"
    "A \" Test IO \" form of the KORVA library: five address fields, Quit and Help\n"
    "buttons and a help window. When it ends, the fields' texts are printed, one a line.\n"
    "With any other argument it asks for 50 rows.\n";

int main(int argc, char** argv) {
    // Answered before the screen is taken; a failed write of it ends with status 1.
    if (int status; demo_answered(argc, argv, "formdemo", kUsage, &status)) return status;
    initmouse();
    KORVA_SETUP();
    oScreen screen;
    if (argc > 1) screen.setvga50();
    screen.fillscreen(7, 15, 176);
    screen.showmouse();
    myio form;
    form.snaptocenter();
    form.gomyio();

    screen.setvidmode(0);
    screen.hidemouse();
    screen.setfgcolor(15);
    screen.setbkcolor(0);
    screen.clrscr();
    // The texts are the PC's characters: an é typed is byte 130, which a UTF-8 terminal
    // shows only as UTF-8.
    const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    std::printf("\n");
    for (int i = 1; i <= form.numfields(); ++i) {
        const char* text = form.getfield(i);
        std::printf("%s\n", utf8 ? pc::cp437_to_utf8(text).c_str() : text);
    }
    // The listing is the program's output: one that cannot be written is a failure.
    return demo_endoutput("formdemo");
}
