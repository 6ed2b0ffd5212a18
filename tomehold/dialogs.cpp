#include "tomehold/dialogs.h"

#include <cstring>

#include "tomehold/bookapp.h"

namespace {

constexpr int kMessageLen = 7;
constexpr int kMessageFg = 14, kMessageBk = 4;

const char* const aboutlines[] = {
    "A book-inventory keeper for the PC",
    "Written with the KORVA window library",
    "Copyright (c) the Tomehold authors",
};

std::unique_ptr<char[]> copytext(const char* s) {
    size_t n = std::strlen(s);
    std::unique_ptr<char[]> c(new char[n + 1]);
    std::memcpy(c.get(), s, n + 1);
    return c;
}

}  // namespace

dialog::dialog(int wid, int len, int fg, int bk, const char* title) {
    setwindow(1, 1, wid, len, fg, bk, 1);
    setshadow(1, 4);
    settitle(title, 2, 15, bk);
    setboundaries(1, 2, getscreenwid(), getscreenlen() - 1);
    setsolidheader(0);
    closing(1);
    resizing(0);
    dragging(1);
    expanding(0);
}

void dialog::addbutton(const char* label, int x, int y) {
    oButton::addbutton(label, x, y, 0, 2, 14, 2, 15);
}

void dialog::okbutton(int x, int y) {
    addbutton("   ~OK   ", x, y);
}

void dialog::centred(int y, int fg, int bk, const char* s) {
    writebetween(y, 1, getwid() - 2, fg, bk, s);
}

int dialog::run() {
    snaptocenter();
    setlastcmd(0);
    setpushed(0);
    while (getlastcmd() != 1 && getpushed() == 0) handle_events();
    closewin();
    return getpushed();
}

int dialog::handle_key_event() {
    int r = oWindow::handle_key_event();
    return r != 0 ? r : oButton::handle_key_event();
}

int dialog::handle_mouse_event() {
    int r = oWindow::handle_mouse_event();
    return r != 7 ? r : oButton::handle_mouse_event();
}

errormessage::errormessage()
    : dialog(50, 14, kMessageFg, kMessageBk, " Error Message "), msgtext(copytext("")) {
    okbutton(2, 4);
}

errormessage::errormessage(const char* text) : errormessage() {
    setmessage(text);
}

// The window is refitted to the text; a text wider than the screen allows is cut by the
// window's edge rather than pushing the window off the screen.
void errormessage::setmessage(const char* text) {
    msgtext = copytext(text);
    int wid = int(std::strlen(text)) + 4;
    if (wid > getscreenwid()) wid = getscreenwid();
    setwindow(1, 1, wid, kMessageLen, kMessageFg, kMessageBk, 1);
}

void errormessage::display_info() {
    centred(2, 15, 4, msgtext.get());
    display_buttons();
}

aboutbox::aboutbox() : dialog(50, 13, 15, 3, " About Tomehold 1.0 ") {
    okbutton(20, 10);
}

void aboutbox::display_info() {
    centred(2, 0, getbkcolor(), "TOMEHOLD Version 1.0");
    for (int i = 0; i < 3; ++i) centred(4 + 2 * i, 0, getbkcolor(), aboutlines[i]);
    display_buttons();
}

confirmexit::confirmexit() : dialog(40, 7, 15, 4, " Confirm Exit ") {
    okbutton(8, 4);
    addbutton(" ~Cancel ", 22, 4);
}

void confirmexit::display_info() {
    centred(2, getfgcolor(), getbkcolor(), "Do you really want to exit Tomehold?");
    display_buttons();
}

void showerror(const char* text) {
    errormessage box(text);
    box.run();
}

void bookapp::showabout() {
    oButton* box = new aboutbox;
    box->run();
    box->closewin();
    delete box;
}

int16_t bookapp::confirmquit() {
    confirmexit* box = new confirmexit;
    box->run();
    int pushed = box->getpushed();
    delete box;
    return pushed == 1 ? 1 : 0;
}
