// menudemo: a " Main Menu " of six options and a separator, centred on a shaded desktop. It
// stays up while options are picked, until "E~Xit Menu" is picked or its window is closed;
// the video mode found at start-up is then restored.
#include "demo_options.h"
#include "korva/mouse.h"
#include "korva/omenu.h"
#include "korva/oscreen.h"
#include "korva/video.h"

namespace {

const char* const options[] = {
    "~Add Records",       "Record ~Maintenance",    "Database ~Queries",
    "~Report Generation", "A~Pplication Generator", "-",
    "E~Xit Menu",
};
constexpr int exitoption = 7;

}  // namespace

// What --help prints.
constexpr const char* kUsage =
    "usage: menudemo\n"
    "       menudemo --help | --version\n"
    "\n"
    "A \" Main Menu \" of the KORVA library on a shaded desktop. It stays up while\n"
    "options are picked, until \"EXit Menu\" is picked or its window is closed.\n";

int main(int argc, char** argv) {
    // Answered before the screen is taken; a failed write of it ends with status 1.
    if (int status; demo_answered(argc, argv, "menudemo", kUsage, &status)) return status;
    initmouse();
    KORVA_SETUP();
    oScreen screen;
    screen.cursoroff();
    screen.setfgcolor(15);
    screen.setbkcolor(7);
    screen.setfillchar(176);
    screen.clrscr();
    screen.showmouse();

    oMenu menu;
    menu.setmenu(1, 1, 15, 1, 14, 0, 3, 15, 0);
    menu.setboundaries(1, 1, screen.getscreenwid(), screen.getscreenlen());
    menu.setsolidheader(0);
    bool solid = menu.getsolidheader() != 0;
    menu.settitle(" Main Menu ", 2, solid ? 0 : 15, solid ? 7 : 1);
    menu.setgap(2);
    for (const char* o : options) menu.addoption(o);
    menu.setjustify(centerjust);  // which turns dragging, resizing and expanding off
    menu.dragging(1);
    menu.resizing(1);
    menu.expanding(1);
    menu.closing(1);
    menu.setshadow(1, 4);
    do menu.run();
    while (menu.getpick() != exitoption && menu.getlastcmd() != korva::command::finished);

    screen.hidemouse();
    screen.restoreoldvmode();
    screen.setfillchar(' ');
    screen.setbkcolor(0);
    screen.clrscr();
    screen.cursoron();
    return 0;
}
