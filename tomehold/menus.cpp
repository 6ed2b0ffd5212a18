/*
 * Builds the pick menus from one recipe and runs the colour chooser. Each constructor hands its
 * title and options to build(), which copies the colours of the scheme in use at that moment, so a
 * later change of scheme does not reach a menu already built. For the colour menu recolour()
 * copies them again, while choose() reports each move of the highlight to its caller.
 */
#include "tomehold/menus.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "korva/event_handler.h"
#include "korva/key.h"
#include "tomehold/colours.h"

namespace {

void build(oMenu& m, const char* title, std::initializer_list<const char*> options) {
    const auto& c = colours().menu;
    m.setmenu(1, 1, c.frame.fg, c.frame.bk, c.text, c.bar.fg, c.bar.bk, c.hot, 0);
    m.setboundaries(1, 2, m.getscreenwid(), m.getscreenlen() - 1);
    m.setsolidheader(0);
    m.settitle(title, 2, c.title.fg, c.title.bk);
    m.setgap(2);
    for (const char* o : options) m.addoption(o);
    m.dragging(0);
    m.resizing(0);
    m.expanding(0);
    m.closing(1);
    m.setshadow(1, 4);
}

constexpr const char* kColourTitle = " Change Colors ";

}  // namespace

mainmenu::mainmenu() {
    // The order must match the mainpick numbers in menus.h: the first "-" counts as option 4, so
    // "Tomehold ~Setup" is 5.
    build(*this, " Main Menu ",
          {"Book ~Transactions", "Book ~Maintenance", "Book ~Reports", "-", "Tomehold ~Setup",
           "~About Tomehold", "-", "E~Xit to DOS"});
    iconcolor = colours().icons;
}

maintmenu::maintmenu() {
    build(*this, " Maintenance ",
          {"~Add    Books", "~Delete Books", "~Edit   Books", "-", "Return to ~Main Menu"});
    iconcolor = colours().icons;
}

reportmenu::reportmenu() {
    build(*this, " Report Menu ",
          {"~Re-Order  Report", "~Useage    Report", "~Inventory Report", "-",
           "Return to ~Main Menu"});
    iconcolor = colours().icons;
}

setupmenu::setupmenu() {
    build(*this, " Setup ",
          {"~50/43 Screen Size", "~25    Screen Size", "Change ~Colors", "-",
           "Return to ~Main Menu"});
    iconcolor = colours().icons;
}

colourmenu::colourmenu(int first) {
    build(*this, kColourTitle, {});
    // One option a scheme and no separators, so option n is scheme n - 1; choose() relies on this.
    for (const colourscheme& s : colourschemes) addoption(s.option);
    // Wide enough for the whole title (a window shows at most its width - 10 of it).
    const int wid = std::max(getwid(), int(std::strlen(kColourTitle)) + 10);
    // The title has 15 characters, so the window is at least 25 wide.
    setwindow(getleft(), gettop(), wid, getlen(), getfgcolor(), getbkcolor(), getstyle());
    setminwid(wid);
    iconcolor = colours().icons;
    // A scheme number outside the list leaves the highlight where it was.
    if (first >= 0 && first < numoptions) current = int16_t(first + 1);
}

int colourmenu::handle_key_event() {
    int r = oMenu::handle_key_event();
    // Esc counts as leaving only when the base menu made nothing of it.
    if (r == korva::command::none && getkeycode() == korva::keys::esc)
        return korva::command::finished;
    return r;
}

int colourmenu::choose(const std::function<void(int)>& moved) {
    setlastcmd(korva::command::none);
    openmenu();
    int shown = current;
    for (;;) {
        handle_events();
        const int r = getlastcmd();
        if (r == chosen) return pick - 1;
        if (r == korva::command::finished) return -1;
        // Tested after a pick or an exit, so those return without a call to moved. On -1 nothing
        // done by moved is undone here; that is left to the caller.
        if (current != shown) {
            shown = current;
            moved(current - 1);
        }
    }
}

// Sets the same colours as build(), so the two must be kept in step; size, options and highlight
// stay.
void colourmenu::recolour() {
    const auto& c = colours().menu;
    setfgcolor(c.frame.fg);
    setbkcolor(c.frame.bk);
    optfg = c.text;
    hifg = c.bar.fg;
    hibk = c.bar.bk;
    hotfg = c.hot;
    settitle(kColourTitle, 2, c.title.fg, c.title.bk);
    iconcolor = colours().icons;
}
