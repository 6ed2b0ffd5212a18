#include "tomehold/dialogs.h"

#include <algorithm>
#include <cstring>

#include "korva/event_handler.h"
#include "korva/texts.h"
#include "korva/video.h"
#include "tomehold/colours.h"

namespace {

// The Error Message window: the text from interior row 2, OK two rows below its last line;
// frame and blank rows make it 6 rows longer than the text. It is never narrower than its
// title needs to be shown (the title plus 10 columns), which leaves room for OK too.
constexpr int kMessageRows = 6;
constexpr int kMessageMinWid = 25;

const char* const aboutlines[] = {
    "A book-inventory keeper for the PC",
    "Written with the KORVA window library",
    "Copyright (c) the Tomehold authors",
};

// The most rows a window centred on a screen of `rows` rows may have to stay, with the
// shadow below it, between the banner row and the status row (as the window centres itself:
// top row rows / 2 - len / 2).
int tallestcentred(int rows) {
    int len = rows;
    while (len > 1 && (rows / 2 - len / 2 < 2 || rows / 2 - len / 2 + len > rows - 1)) --len;
    return len;
}

}  // namespace

dialog::dialog(int wid, int len, const colourscheme::dialog& c, const char* title) {
    setwindow(1, 1, wid, len, c.frame.fg, c.frame.bk, 1);
    setshadow(1, 4);
    settitle(title, 2, c.title.fg, c.title.bk);
    setboundaries(1, 2, getscreenwid(), getscreenlen() - 1);
    setsolidheader(0);
    closing(1);
    resizing(0);
    dragging(1);
    expanding(0);
    iconcolor = colours().icons;
}

void dialog::addbutton(const char* label, int x, int y) {
    const auto& b = colours().dialogbuttons;
    oButton::addbutton(label, x, y, b.face.fg, b.face.bk, b.highlight.fg, b.highlight.bk, b.hot);
}

void dialog::okbutton(int x, int y) {
    addbutton("   ~OK   ", x, y);
}

void dialog::centred(int y, int fg, int bk, const char* s) {
    writebetween(y, 1, getwid() - 2, fg, bk, s);
}

int dialog::run() {
    const korva::cursorstate under = savecursor();
    cursoroff();
    if (centre) {
        snaptocenter();
    } else {
        openwin();
    }
    setlastcmd(korva::command::none);
    setpushed(0);
    while (getlastcmd() != korva::command::finished && getpushed() == 0) handle_events();
    closewin();
    restorecursor(under);
    return getpushed();
}

int dialog::handle_key_event() {
    int r = oWindow::handle_key_event();
    return r != korva::command::none ? r : oButton::handle_key_event();
}

int dialog::handle_mouse_event() {
    return pass_press_inside([this] { return oButton::handle_mouse_event(); });
}

errormessage::errormessage()
    : dialog(50, 14, colours().error, " Error Message "), msgtext(korva::copystr("")) {
    okbutton(2, 4);
}

errormessage::errormessage(const char* text) : errormessage() {
    setmessage(text);
}

// The window is refitted to the text: one row of it up to 74 characters on the 80-column
// screen, more rows for a longer one, as many as the working area holds (rows 2 to the
// screen rows - 1, the shadow below included). At most 2 columns narrower than the screen:
// centred, it then starts in column 1 and its shadow fits beside it.
void errormessage::setmessage(const char* text) {
    msgtext = korva::copystr(text);
    const int maxlines = std::min(kMaxLines, tallestcentred(getscreenlen()) - kMessageRows);
    // With no heap for the copy the window shows OK alone, as output that needs a buffer is
    // skipped.
    nlines = msgtext ? wraptext(msgtext.get(), getscreenwid() - 2 - 4, lines, maxlines) : 0;
    int wid = kMessageMinWid;
    for (int i = 0; i < nlines; ++i) wid = std::max(wid, lines[i].len + 4);
    setwindow(1, 1, wid, nlines + kMessageRows, getfgcolor(), getbkcolor(), 1);
    buttons[1]->y = int16_t(nlines + 3);
}

void errormessage::display_info() {
    for (int i = 0; i < nlines; ++i) {
        char line[256] = {};
        std::memcpy(line, msgtext.get() + lines[i].start, size_t(std::min(lines[i].len, 255)));
        centred(2 + i, colours().error.text.fg, colours().error.text.bk, line);
    }
    display_buttons();
}

aboutbox::aboutbox() : dialog(50, 13, colours().about, " About Tomehold 1.0 ") {
    okbutton(20, 10);
}

void aboutbox::display_info() {
    const colourpair t = colours().about.text;
    centred(2, t.fg, t.bk, "TOMEHOLD Version 1.0");
    for (int i = 0; i < 3; ++i) centred(4 + 2 * i, t.fg, t.bk, aboutlines[i]);
    display_buttons();
}

confirmexit::confirmexit() : dialog(40, 7, colours().confirm, " Confirm Exit ") {
    okbutton(8, 4);
    addbutton(" ~Cancel ", 22, 4);
}

void confirmexit::display_info() {
    centred(2, colours().confirm.text.fg, colours().confirm.text.bk,
            "Do you really want to exit Tomehold?");
    display_buttons();
}

namespace {

constexpr int kNewStoreMinWid = 44;
constexpr const char* kNoBooks = "This folder holds no books:";
constexpr const char* kMakeThem = "Make TH.DBF, Th.001 and Th.002 here?";

}  // namespace

// The lines: the first on row 2, the path from row 3, the question below it after a blank
// row, and the buttons two rows below that, as in Confirm Exit.
newstorebox::newstorebox(const char* folder)
    : dialog(kNewStoreMinWid, 7, colours().confirm, " New Books "), path(korva::copystr(folder)) {
    const int room = getscreenwid() - 2 - 4;
    nlines = path ? wraptext(path.get(), room, lines, kMaxLines) : 0;
    int wid = kNewStoreMinWid;
    for (int i = 0; i < nlines; ++i) wid = std::max(wid, lines[i].len + 4);
    const int buttonrow = 3 + nlines + 3;
    setwindow(1, 1, wid, buttonrow + 3, colours().confirm.frame.fg, colours().confirm.frame.bk, 1);
    const int middle = (wid - 2) / 2;
    okbutton(middle - 11, buttonrow);
    addbutton(" ~Cancel ", middle + 3, buttonrow);
}

void newstorebox::display_info() {
    // In Confirm Exit's colours: the other question the program asks.
    const colourpair t = colours().confirm.text;
    centred(2, t.fg, t.bk, kNoBooks);
    for (int i = 0; i < nlines; ++i) {
        char line[256] = {};
        std::memcpy(line, path.get() + lines[i].start, size_t(std::min(lines[i].len, 255)));
        centred(3 + i, t.fg, t.bk, line);
    }
    centred(3 + nlines + 1, t.fg, t.bk, kMakeThem);
    display_buttons();
}

confirmbox::confirmbox(const char* title, const char* text)
    : dialog(std::clamp(int(std::strlen(text)) + 4, 40, sWid - 2), 7, colours().confirm, title),
      msgtext(korva::copystr(text)) {
    const int mid = getwid() / 2;
    okbutton(mid - 12, 4);
    addbutton(" ~Cancel ", mid + 2, 4);
    setcurrent(2);
}

void confirmbox::display_info() {
    if (msgtext) centred(2, colours().confirm.text.fg, colours().confirm.text.bk, msgtext.get());
    display_buttons();
}

int16_t confirm(const char* title, const char* text) {
    confirmbox box(title, text);
    box.run();
    return box.getpushed() == 1 ? 1 : 0;
}

void showerror(const char* text) {
    errormessage box(text);
    box.run();
}
