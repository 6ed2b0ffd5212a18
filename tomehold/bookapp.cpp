#include "tomehold/bookapp.h"

#include <cstdio>
#include <cstdlib>

#include "korva/video.h"
#include "tomehold/colours.h"
#include "tomehold/dialogs.h"
#include "tomehold/menus.h"

namespace {

constexpr const char* kBanner = "Tomehold v1.0  -  book inventory, (c) the Tomehold authors";

}  // namespace

bookapp::bookapp() : quitflag(0) {
    KORVA_SETUP();
    openstore();
    applysettings();
    showbanner();
}

bookapp::~bookapp() {
    store.close();
    leavescreen();
}

// Nothing has been drawn yet: the text goes to standard output and the terminal stays as it
// was. The store has closed what it opened.
void bookapp::openstore() {
    bookstore::opening r = store.open();
    for (const std::string& line : r.repaired) std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    if (r.ok) return;
    std::fputs(r.text, stdout);
    std::fflush(stdout);
    std::exit(1);
}

int16_t bookapp::addbook(bookrecord& rec) {
    bookstore::adding r = store.add(rec);
    if (r.stored == 0 && r.text[0] != '\0') showerror(r.text);
    return r.stored;
}

int32_t bookapp::bookcount() const {
    return store.count();
}

int bookapp::handle_mouse_event() {
    return 0;
}

int bookapp::handle_key_event() {
    return 0;
}

int bookapp::run() {
    while (quitflag == 0) gomain();
    return 0;
}

void bookapp::showbanner() {
    const colourscheme& c = colours();
    setfgcolor(c.desktop.fg);
    setbkcolor(c.desktop.bk);
    setfillchar(' ');
    cursoroff();
    clrscr();
    setmouse(1, 1);
    clearline(1, c.bars.fg, c.bars.bk);
    clearline(getscreenlen(), c.bars.fg, c.bars.bk);
    writecenter(1, c.bars.fg, c.bars.bk, kBanner);
}

void bookapp::leavescreen() {
    setfgcolor(15);
    setbkcolor(0);
    setvidmode(0);
    clrscr();
    cursoron();
    hidemouse();
}

void bookapp::gomain() {
    mainmenu menu;
    menu.run();
    menu.closewin();
    switch (menu.getpick()) {
        case mainpick::maintenance:
            gomaint();
            break;
        case mainpick::reports:
            goreports();
            break;
        case mainpick::setup:
            gosetup();
            break;
        case mainpick::about:
            showabout();
            break;
        case mainpick::exit:
            quitflag = confirmquit();
            break;
        default:  // Transactions, or the menu closed without a pick
            break;
    }
    // Every option above destroys its windows before it returns, which sets lastcmd back to
    // 0: it is 1 here only when the main menu itself was closed.
    if (getlastcmd() == 1) quitflag = confirmquit();
}

void bookapp::gomaint() {
    maintmenu menu;
    menu.run();
    menu.closemenu();
    if (menu.getpick() == maintpick::addbooks) addbooks();
}

void bookapp::goreports() {
    reportmenu menu;
    menu.run();
    menu.closemenu();
}

void bookapp::showabout() {
    aboutbox box;
    box.run();
    box.closewin();
}

int16_t bookapp::confirmquit() {
    confirmexit box;
    box.run();
    return box.getpushed() == 1 ? 1 : 0;
}
