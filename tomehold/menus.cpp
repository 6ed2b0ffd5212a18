/*
 * Sets up the program's four menus. Each constructor hands its own title and options to build,
 * which gives them all the same colours and window settings, so a change there reaches every menu.
 */
#include "tomehold/menus.h"

#include <initializer_list>

namespace {

void build(oMenu& m, const char* title, std::initializer_list<const char*> options) {
    m.setmenu(1, 1, 15, 1, 15, 0, 3, 14, 0);
    // Row 1 and the last row are left out: on a 25-row screen the boundaries are rows 2 to 24.
    m.setboundaries(1, 2, m.getscreenwid(), m.getscreenlen() - 1);
    m.setsolidheader(0);
    bool solid = m.getsolidheader() != 0;
    // With the solid header off, the title is drawn in 15 on 1.
    m.settitle(title, 2, solid ? 0 : 15, solid ? 7 : 1);
    m.setgap(2);
    for (const char* o : options) m.addoption(o);
    m.dragging(0);
    m.resizing(0);
    m.expanding(0);
    m.closing(1);
    m.setshadow(1, 4);
}

}  // namespace

mainmenu::mainmenu() {
    build(*this, " Main Menu ",
          {"Book ~Transactions", "Book ~Maintenance", "Book ~Reports", "-", "Tomehold ~Setup",
           "~About Tomehold", "-", "E~Xit to DOS"});
}

maintmenu::maintmenu() {
    build(*this, " Maintenance ",
          {"~Add    Books", "~Delete Books", "~Edit   Books", "-", "Return to ~Main Menu"});
}

reportmenu::reportmenu() {
    build(*this, " Report Menu ",
          {"~Re-Order  Report", "~Useage    Report", "~Inventory Report", "-",
           "Return to ~Main Menu"});
}

setupmenu::setupmenu() {
    build(*this, " Setup ",
          {"~50/43 Screen Size", "~25    Screen Size", "Change ~Colors", "-",
           "Return to ~Main Menu"});
}
