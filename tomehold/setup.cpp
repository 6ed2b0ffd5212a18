// The Setup menu: the screen sizes and the colour schemes, and the user's settings that keep
// them from one run to the next.
#include <cstdio>
#include <memory>
#include <string>

#include "korva/obutton.h"
#include "korva/oio.h"
#include "platform/host.h"
#include "tomehold/bookapp.h"
#include "tomehold/colours.h"
#include "tomehold/dialogs.h"
#include "tomehold/menus.h"
#include "tomehold/screenframe.h"

namespace {

// The fewest rows of the taller screen (43; 50 where there is room).
constexpr int kTallRows = 43;

// Change Colors' sample of a form: two fields, the line and two buttons, in the scheme in use.
class sampleform : public oIO, public oButton {
  public:
    sampleform(int x, int y) {
        const auto& c = colours().form;
        setwindow(x, y, 46, 11, c.frame.fg, c.frame.bk, 1);
        screenframe(*this, " Add Books ", c.title);
        iconcolor = colours().icons;
        setIO(c.labels.fg, c.labels.bk, c.fields.fg, c.fields.bk, c.current.fg, c.current.bk,
              c.message.fg, c.message.bk, 1, 10);
        addfield(2, 2, 15, 2, 2, "ISBN     : ", "");
        addfield(2, 4, 30, 1, 1, "Title    : ", "");
        settext(1, "0140449132");
        settext(2, "The Odyssey");
        const auto& b = colours().formbuttons;
        addbutton(" ~Accept ", 10, 8, b.face.fg, b.face.bk, b.highlight.fg, b.highlight.bk, b.hot);
        addbutton("  ~Quit  ", 26, 8, b.face.fg, b.face.bk, b.highlight.fg, b.highlight.bk, b.hot);
    }
    // Only shown, never run.
    int handle_key_event() override { return 0; }
    int handle_mouse_event() override { return 0; }
    void display_info() override {
        display_form();
        display_buttons();
        drawline(getlen() - 5, 1, getwid(), colours().form.line, getbkcolor(), 0);
    }

  private:
    void settext(int i, const char* text) {
        if (fieldrec* f = field(i)) std::snprintf(f->text.get(), size_t(f->maxlen) + 1, "%s", text);
    }
};

// What Change Colors shows of a scheme besides its own menu: the desktop, a form and an
// Error Message, and on the status row the keys.
struct colourpreview {
    std::unique_ptr<sampleform> form;
    std::unique_ptr<errormessage> message;

    void show(bookapp& app, int scheme) {
        // The samples go with the desktop they were drawn on: the desktop is painted anew.
        message.reset();
        form.reset();
        usecolours(scheme);
        app.showbanner();
        const int top = (app.getscreenlen() - 25) / 2;
        const colourpair bar = colours().bars;
        app.writeat(2, app.getscreenlen(), bar.fg, bar.bk,
                    "Up, Down: try a scheme   Enter: use it   Esc: keep the colours as they were");
        form = std::make_unique<sampleform>(32, top + 4);
        form->openwin();
        message = std::make_unique<errormessage>("Duplicate ISBN found: 0 # 2");
        message->setwindow(44, top + 16, message->getwid(), message->getlen(),
                           message->getfgcolor(), message->getbkcolor(), 1);
        message->openwin();
        app.cursoroff();
    }
};

}  // namespace

void bookapp::gosetup() {
    setupmenu menu;
    menu.run();
    menu.closemenu();
    switch (menu.getpick()) {
        case setuppick::tall:
            tallscreen();
            break;
        case setuppick::normal:
            normalscreen();
            break;
        case setuppick::colours:
            changecolours();
            break;
        default:  // Return to Main Menu, or the menu closed
            break;
    }
}

// As a PC sets its 50- or 43-line mode: from the ordinary 25 rows, the 8 x 8 font on their
// 400 scan lines, else on 350.
int bookapp::maketall() {
    if (pc::current_host().rows_available() < kTallRows) return 0;
    setvidmode(0);
    if (setvga50() == 1) return 50;
    if (setvga43() == 1) return 43;
    return 0;
}

void bookapp::tallscreen() {
    if (maketall() == 0) {
        showbanner();
        pc::host& display = pc::current_host();
        const int rows = display.rows_available();
        const std::string why =
            rows < kTallRows
                ? "The terminal has " + std::to_string(rows) + " rows, too few for 43 or 50"
            : !display.has_colour() ? std::string("A monochrome display shows 25 rows only")
                                    : std::string("The terminal cannot show 43 or 50 rows");
        showerror(why.c_str());
        return;
    }
    showbanner();
    settings.tall = true;
    savesettings();
}

void bookapp::normalscreen() {
    setvidmode(0);
    showbanner();
    settings.tall = false;
    savesettings();
}

void bookapp::changecolours() {
    const int before = colournumber();
    int chosen;
    {
        colourpreview preview;
        preview.show(*this, before);
        colourmenu menu(before);
        const int top = (getscreenlen() - 25) / 2;
        menu.setwindow(5, top + 9, menu.getwid(), menu.getlen(), menu.getfgcolor(),
                       menu.getbkcolor(), menu.getstyle());
        chosen = menu.choose([&](int scheme) {
            menu.closemenu();
            preview.show(*this, scheme);
            menu.recolour();
            menu.openmenu();
        });
        menu.closemenu();
    }
    usecolours(chosen >= 0 ? chosen : before);
    showbanner();
    if (chosen < 0) return;
    settings.colours = chosen;
    savesettings();
}

void bookapp::applysettings() {
    settingsfile = settingspath();
    settingsread r = readsettings(settingsfile);
    if (!r.note.empty()) {
        std::printf("%s\n", r.note.c_str());
        std::fflush(stdout);
    }
    settings = r.settings;
    usecolours(settings.colours);
    // Where the terminal has no room now, the screen is 25 rows and the choice is kept.
    if (settings.tall) maketall();
}

void bookapp::savesettings() {
    const std::string failed = writesettings(settingsfile, settings);
    if (!failed.empty()) showerror(failed.c_str());
}
