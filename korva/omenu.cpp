/*
 * Holds the options of a vertical pick menu, draws them in a window that grows with them, and
 * turns keys and clicks into a choice. The order setmenu, setgap, addoption matters, because each
 * addoption sizes the window from the settings made so far. The key and mouse handlers move
 * current, record pick and return chosen, the code that ends the event loops in run and gomenu.
 * The closed flag is shared by the calls that show and hide the window, so a repeated call does
 * nothing.
 */
#include "korva/omenu.h"

#include <algorithm>
#include <cstring>

#include "korva/texts.h"

oMenu::oMenu()
    : current(1),
      pick(0),
      numoptions(0),
      optfg(0),
      hifg(0),
      hibk(0),
      hotfg(0),
      closed(1),
      gap(3),
      largest(0) {
    // A std::array of plain bytes starts with indeterminate values, so the "no hot letter" state
    // has to be written here.
    hotlist.fill(0);
    dragging(0);
    closing(0);
    expanding(0);
    resizing(0);
    setsolidheader(0);
}

oMenu::~oMenu() = default;

void oMenu::setmenu(int x, int y, int fg, int bk, int optfg_, int hifg_, int hibk_, int hotfg_,
                    int style) {
    // 20 by 5 is only a starting size that addoption replaces; calling this after the options are
    // added would bring it back.
    setwindow(x, y, 20, 5, fg, bk, style);
    optfg = int16_t(optfg_);
    hifg = int16_t(hifg_);
    hibk = int16_t(hibk_);
    hotfg = int16_t(hotfg_);
}

void oMenu::setgap(int g) {
    gap = int16_t(g);
}

void oMenu::addoption(const char* text) {
    const char* s = text ? text : "";
    if (numoptions == 0 && s[0] == '-') return;  // a separator is never the first option
    if (numoptions >= maxoptions) return;
    std::unique_ptr<char[]> copy = korva::copystr(s);
    if (!copy) return;  // no heap: the option is dropped, as a 51st one is
    // The count is raised first, so texts fill slots 1 to numoptions and slot 0 stays null; the
    // range checks elsewhere keep it from being read.
    options[++numoptions] = std::move(copy);
    addtohotlist(numoptions);
    largest = int16_t(largestpick());
    // With gap 3 and a longest text of 10 characters, w is 17: 15 interior columns, the text
    // starting at column 4.
    int w = 2 * gap + largest + 1, l = numoptions + 2;
    setwindow(getleft(), gettop(), w, l, getfgcolor(), getbkcolor(), getstyle());
    setminlen(l);
    setminwid(w);
}

void oMenu::addtohotlist(int i) {
    if (i < 1 || i > numoptions) return;
    const char* t = std::strchr(options[i].get(), '~');
    // A `~` that ends the text yields its NUL, which is 0 and so means no hot letter.
    hotlist[i] = t ? uint8_t(t[1]) : 0;
}

int oMenu::largestpick() {
    std::size_t m = 0;
    for (int i = 1; i <= numoptions; ++i) m = std::max(m, std::strlen(options[i].get()));
    return int(m);
}

// The text without its first `~`, whatever its length (the window clips it), and the hot
// letter again in the hot colour.
void oMenu::writeoption(int i, int fg, int bk) {
    if (i < 1 || i > numoptions) return;
    writehotstr(gap + 1, i, fg, bk, hotfg, options[i].get());
}

void oMenu::makeline(int i) {
    fillarea(1, i, getwid(), i, getfgcolor(), getbkcolor(), 196);
}

int oMenu::seperator(int i) {
    // The arrow keys rely on this 0 for out-of-range numbers, as they test current before wrapping
    // it.
    if (i < 1 || i > numoptions) return 0;
    return options[i][0] == '-' ? 1 : 0;
}

void oMenu::drawrow(int i, int fg, int bk) {
    if (i < 1 || i > numoptions) return;
    if (seperator(i)) {
        makeline(i);
        return;
    }
    // Blanking the row first makes the bar span the whole interior, not just the text.
    fillarea(1, i, getwid(), i, fg, bk, ' ');
    writeoption(i, fg, bk);
}

void oMenu::highlight(int i) {
    drawrow(i, hifg, hibk);
}

void oMenu::unhighlight(int i) {
    drawrow(i, optfg, getbkcolor());
}

void oMenu::display_info() {
    if (numoptions < 1) return;
    for (int i = 1; i <= numoptions; ++i) {
        if (seperator(i))
            makeline(i);
        else
            writeoption(i, optfg, getbkcolor());
    }
    highlight(current);
}

void oMenu::openmenu() {
    if (closed != 1) return;
    closed = 0;
    openwin();
}

void oMenu::snaptocenter() {
    // A menu already on the screen keeps its place, so run can be called again without moving it.
    if (closed != 1) return;
    closed = 0;
    oWindow::snaptocenter();
}

void oMenu::closemenu() {
    if (closed != 0) return;
    closed = 1;
    closewin();
}

int oMenu::withinbounds(int x, int y) {
    if (x < 1 || x > getwid() - 2) return 0;
    return y >= 1 && y <= numoptions ? y : 0;
}

int oMenu::withinbounds(int i, int x, int y) {
    return x >= 1 && x <= getwid() - 1 && y == i ? i : 0;
}

int oMenu::handle_key_event() {
    int r = oWindow::handle_key_event();
    if (r != korva::command::none) return r;
    int k = getkeycode();
    switch (k) {
        case korva::keys::enter:
            pick = current;
            return chosen;
        case korva::keys::up:  // one separator is skipped, then the bar wraps
            unhighlight(current);
            // With three options and a separator second, Up from 3 goes through 2 to 1, and Up
            // from 1 gives 0, which wraps to 3.
            --current;
            if (seperator(current)) --current;
            if (current < 1) current = numoptions;
            highlight(current);
            return korva::command::none;
        case korva::keys::down:
            unhighlight(current);
            ++current;
            if (seperator(current)) ++current;
            if (current > numoptions) current = 1;
            highlight(current);
            return korva::command::none;
        case korva::keys::esc:  // a menu is not left this way
            return korva::command::none;
        default:
            break;
    }
    if (k < 1 || k > 255) return korva::command::none;  // extended keys carry no hot letter
    uchar c = upcase(uchar(k));
    // The first match wins, so of two options sharing a hot letter only the upper one answers to
    // it.
    for (int i = 1; i <= numoptions; ++i) {
        if (hotlist[i] != 0 && upcase(hotlist[i]) == c) {
            unhighlight(current);
            current = int16_t(i);
            highlight(i);
            pick = int16_t(i);
            return chosen;
        }
    }
    return korva::command::none;
}

int oMenu::handle_mouse_event() {
    return pass_press_inside([this] { return pick_by_mouse(); });
}

// A press inside the window: the option pressed, chosen when the button goes up on its row.
int oMenu::pick_by_mouse() {
    int x = buttonx(), y = buttony(), b = buttonb();
    if (b != 1) return korva::command::none;
    int i = withinbounds(x, y);
    if (i == 0) return korva::command::none;
    unhighlight(current);
    current = int16_t(i);
    highlight(i);
    // The bar stays on the pressed option until the button goes up.
    while (b != 0) {
        getmouse(x, y, b);
        // Drawing the bar hid the pointer, so it is shown again while the button is held.
        showmouse();
    }
    // x and y now hold the release point: a press on row 2 released on row 4 gives 0, and pick
    // keeps its old value.
    if (withinbounds(current, x, y) == 0 || seperator(current)) return korva::command::none;
    pick = current;
    return chosen;
}

int oMenu::run() {
    // A code left from an earlier run would end the loop before it handled an event.
    setlastcmd(korva::command::none);
    snaptocenter();
    while (getlastcmd() != korva::command::finished && getlastcmd() != chosen) handle_events();
    return getlastcmd();
}

int oMenu::gomenu() {
    setlastcmd(korva::command::none);
    openmenu();
    while (getlastcmd() != korva::command::finished && getlastcmd() != chosen) handle_events();
    // pick survives a closed window, so the code is tested before it is returned.
    return getlastcmd() == chosen ? pick : 0;
}

int oMenu::getpick() {
    return pick;
}
