#include "tomehold/bookapp.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "korva/video.h"
#include "platform/cp437.h"
#include "tomehold/colours.h"
#include "tomehold/dialogs.h"
#include "tomehold/menus.h"

namespace {

constexpr const char* kBanner = "Tomehold v1.0  -  book inventory, (c) the Tomehold authors";

}  // namespace

namespace {

// The line the start ends with, printed once the screen is the shell's again.
std::string g_lastline;

void saylastline() {
    if (g_lastline.empty()) return;
    std::fputs(g_lastline.c_str(), stdout);
    std::fflush(stdout);
}

// Whether none of the store's files is in the current folder (a link counts, even one that
// leads nowhere): a folder the user may have started in by mistake.
bool nostorehere() {
    struct stat st;
    if (lstat(kTableFile, &st) == 0 || errno != ENOENT) return false;
    for (const bookindex& x : bookindexes)
        if (lstat(x.file, &st) == 0 || errno != ENOENT) return false;
    return true;
}

}  // namespace

bookapp::bookapp(newstore how) : quitflag(0) {
    // Run at exit after the terminal host is done, which KORVA_SETUP makes: registered first.
    static const bool registered = std::atexit(saylastline) == 0;
    (void)registered;
    KORVA_SETUP();
    if (how == newstore::ask && nostorehere()) {
        // Asked on the desktop as the user set it up.
        applysettings();
        showbanner();
        if (!asknewstore()) {
            char* here = getcwd(nullptr, 0);
            const std::string folder = here != nullptr ? here : ".";
            std::free(here);
            endstart("tomehold: no books in " + folder + "; none made\n");
        }
        openstore();
        return;
    }
    openstore();
    applysettings();
    showbanner();
}

bool bookapp::asknewstore() {
    char* here = getcwd(nullptr, 0);
    // The path as the screen's characters; one it cannot show has '?' there.
    const std::string folder = pc::utf8_to_cp437(here != nullptr ? here : ".");
    std::free(here);
    newstorebox box(folder.c_str());
    box.run();
    return box.getpushed() == 1;
}

void bookapp::endstart(const std::string& line) {
    if (painted) leavescreen();
    // On the screen the terminal is the program's until it ends: the line waits till then.
    if (painted) {
        g_lastline = line;
    } else {
        std::fputs(line.c_str(), stdout);
        std::fflush(stdout);
    }
    std::exit(1);
}

bookapp::~bookapp() {
    store.close();
    leavescreen();
}

// Nothing has been drawn yet: the text goes to standard output and the terminal stays as it
// was. The store has closed what it opened. Besides its repairs, what the shop may want to act
// on is said once: ISBNs not in digit form.
void bookapp::openstore() {
    bookstore::opening r = store.open();
    // Keys and titles the lines quote from the files, as the terminal's characters.
    const bool utf8 = pc::locale_is_utf8();
    for (const std::string& line : r.repaired)
        std::printf("%s\n", pc::cp437_message(line, utf8).c_str());
    if (r.ok) {
        for (const std::string& line : store.notes()) std::printf("tomehold: %s\n", line.c_str());
    }
    std::fflush(stdout);
    if (!r.ok) endstart(pc::cp437_message(r.text, utf8));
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
    painted = true;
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
        case mainpick::transactions:
            transactions();
            break;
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
        default:  // the menu closed without a pick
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
    switch (menu.getpick()) {
        case maintpick::addbooks:
            addbooks();
            break;
        case maintpick::deletebooks:
            deletebooks();
            break;
        case maintpick::editbooks:
            editbooks();
            break;
        default:  // Return to Main Menu, or the menu closed
            break;
    }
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
