/*
 * Asks for the first and last day of a report and hands back only a period that passed its checks.
 * ask() drives it: run() handles events until a button is pushed or the form is left, then typed()
 * reads both fields and either fills the caller's period or gives the words for the error box,
 * after which the loop runs again. The pushed button number is the state that the key handler,
 * run() and ask() share.
 */
#include "tomehold/periodform.h"

#include <cstring>

#include "korva/event_handler.h"
#include "korva/key.h"
#include "tomehold/colours.h"
#include "tomehold/dialogs.h"

namespace {

constexpr int kWid = 46, kLen = 10;
constexpr int kDateLen = 10;  // YYYY-MM-DD

}  // namespace

periodform::periodform(const usageperiod& p) {
    const auto& c = colours().form;
    setwindow(1, 1, kWid, kLen, c.frame.fg, c.frame.bk, 1);
    settitle(" Usage Report ", 2, c.title.fg, c.title.bk);
    setshadow(1, 4);
    setboundaries(1, 2, getscreenwid(), getscreenlen() - 1);
    setsolidheader(0);
    expanding(0);
    resizing(0);
    dragging(1);
    closing(1);
    iconcolor = colours().icons;
    setIO(c.labels.fg, c.labels.bk, c.fields.fg, c.fields.bk, c.current.fg, c.current.bk,
          c.message.fg, c.message.bk, 1, 5);
    // Added in the order of the numbers from and to. With two fields, the next and the previous
    // are both the other one.
    addfield(12, 2, kDateLen, to, to, "From : ", "");
    addfield(12, 3, kDateLen, from, from, "To   : ", "");
    for (int i : {from, to}) {
        const std::string d = datetext(i == from ? p.from : p.to);
        // The closing NUL is copied too, 11 bytes for a ten-character day, so the text must fit
        // the field's buffer.
        std::memcpy(field(i)->text.get(), d.c_str(), d.size() + 1);
    }
    const auto& b = colours().formbuttons;
    addbutton("   ~OK   ", 9, 7, b.face.fg, b.face.bk, b.highlight.fg, b.highlight.bk, b.hot);
    addbutton(" ~Cancel ", 26, 7, b.face.fg, b.face.bk, b.highlight.fg, b.highlight.bk, b.hot);
}

void periodform::display_info() {
    display_form();
    writebetween(5, 1, getwid() - 2, colours().form.labels.fg, getbkcolor(),
                 "Days as YYYY-MM-DD, both included");
    display_buttons();
}

int periodform::handle_key_event() {
    int r = oWindow::handle_key_event();
    if (r != korva::command::none) return r;
    // Must come before the fields see the key, or Enter in the last field would be handled as a
    // field key and not as OK.
    if (getkeycode() == korva::keys::enter && oIO::current == to) {
        setpushed(ok);
        return korva::command::pushed;
    }
    r = oIO::handle_key_event();
    return r != korva::command::none ? r : oButton::handle_key_event();
}

int periodform::handle_mouse_event() {
    return pass_press_inside([this] {
        int r = oIO::handle_mouse_event();
        return r != korva::command::none ? r : oButton::handle_mouse_event();
    });
}

int periodform::run() {
    setlastcmd(korva::command::none);
    // After a refused period the button is still ok from the last round; without this reset the
    // loop would end at once.
    setpushed(0);
    while (getlastcmd() != korva::command::finished && getpushed() == 0) handle_events();
    return getlastcmd();
}

// The field without blanks at either end. In an all-blank field the first erase removes everything
// and the second, from position 0, does nothing.
std::string periodform::text(int i) {
    const char* f = getfield(i);
    std::string s = f != nullptr ? f : "";
    s.erase(0, s.find_first_not_of(' '));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

bool periodform::typed(usageperiod* p, std::string* why) {
    // Parsed into a copy, so *p changes only when both days and their order are good. The same day
    // twice passes as a period of one day.
    usageperiod got;
    const std::string f = text(from), t = text(to);
    if (!parsedate(f, &got.from)) {
        *why = "From: \"" + f + "\" is not a day; type it as YYYY-MM-DD";
    } else if (!parsedate(t, &got.to)) {
        *why = "To: \"" + t + "\" is not a day; type it as YYYY-MM-DD";
    } else if (got.from > got.to) {
        *why = "The period ends before it begins: From " + f + " is after To " + t;
    } else {
        *p = got;
        return true;
    }
    return false;
}

bool periodform::ask(usageperiod* p) {
    const korva::cursorstate under = savecursor();
    snaptocenter();
    bool taken = false;
    for (;;) {
        // Inside the loop, so that the cursor is on again after an error box.
        cursoron();
        run();
        // Only OK leads to the checks; on any other way out *p stays as the caller gave it.
        if (getpushed() == ok) {
            std::string why;
            if (typed(p, &why)) {
                taken = true;
                break;
            }
            showerror(why.c_str());
        } else {
            break;  // Cancel, or the form left
        }
    }
    closewin();
    restorecursor(under);
    return taken;
}
