#include "hello.h"

#include <cstdio>

#include "korva/mouse.h"
#include "korva/oscreen.h"
#include "korva/video.h"

namespace {

constexpr int greetbutton = 1, quitbutton = 2;  // buttons count from 1 in the order added
constexpr int namefield = 1;
constexpr int greetingrow = 4;  // rows and columns inside a window count from its interior

}  // namespace

hellowindow::hellowindow() {
    setwindow(1, 1, 44, 9, 15, 1, 1);  // x, y, width, length, white on blue, double frame
    settitle(" Hello ", 2, 0, 3);      // centred, black on cyan
    setshadow(1, 4);                   // a shadow down and to the right
    // Labels white on blue, fields white on cyan, the current field white on black,
    // messages white on blue at column 1, row 4.
    setIO(15, 1, 15, 3, 15, 0, 15, 1, 1, greetingrow);
    // At column 2, row 2: the label, then 30 columns of text. The next and the previous
    // field of the only field are the field itself.
    addfield(2, 2, 30, namefield, namefield, "Name: ", "");
    // Label (~ marks the hot letter), column, row, colours: black on green, white on green
    // while current, the hot letter yellow.
    addbutton(" ~Greet ", 9, 6, 0, 2, 15, 2, 14);
    addbutton(" ~Quit ", 26, 6, 0, 2, 15, 2, 14);
}

void hellowindow::display_info() {
    display_form();
    display_buttons();
}

// The window first (F1, F5, Alt+F3), then the form (typing, Enter, Esc), then the buttons
// (Alt with a hot letter): the first that takes the key gives the answer.
int hellowindow::handle_key_event() {
    int r = oWindow::handle_key_event();
    if (r == korva::command::none) r = oIO::handle_key_event();
    if (r == korva::command::none) r = oButton::handle_key_event();
    return r;
}

// The window answers the mouse on its frame; a press inside it goes to the form, then the
// buttons.
int hellowindow::handle_mouse_event() {
    return pass_press_inside([this] {
        int r = oIO::handle_mouse_event();
        return r != korva::command::none ? r : oButton::handle_mouse_event();
    });
}

void hellowindow::gohello() {
    setlastcmd(korva::command::none);
    while (getlastcmd() != korva::command::finished && getpushed() != quitbutton) {
        handle_events();
        if (getpushed() == greetbutton) {
            greet();
            setpushed(0);
        }
    }
}

void hellowindow::greet() {
    const char* name = getfield(namefield);
    char line[64];
    std::snprintf(line, sizeof line, "Hello, %s!", name[0] != '\0' ? name : "whoever you are");
    clearline(greetingrow, 14, 1);
    writebetween(greetingrow, 1, getwid() - 2, 14, 1, line);
}

int hello() {
    initmouse();    // the mouse driver, where there is one
    KORVA_SETUP();  // the video mode and memory
    oScreen screen;
    screen.fillscreen(7, 1, 176);  // the desktop: light shade, grey on blue
    screen.showmouse();
    {
        hellowindow window;
        window.snaptocenter();  // opens it centred on the screen
        window.gohello();
        window.closewin();  // puts back what it covered (nothing when it closed itself)
    }
    screen.hidemouse();
    screen.setfgcolor(7);
    screen.setbkcolor(0);
    screen.clrscr();
    screen.cursoron();
    return 0;
}
