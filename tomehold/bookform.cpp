#include "tomehold/bookform.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "korva/event_handler.h"
#include "tomehold/bookapp.h"
#include "tomehold/colours.h"
#include "tomehold/store/bookrecord.h"

namespace {

struct formfield {
    int row;
    const char* label;
    int next, prev;
};

// Field i + 1 holds bookfields[i]; the next and previous numbers chain them into a ring.
constexpr formfield formfields[kBookFields] = {
    {2, "ISBN     : ", 2, 10},       {4, "Title    : ", 3, 1},
    {6, "Author   : ", 4, 2},        {8, "Publisher: ", 5, 3},
    {10, "Price    : ", 6, 4},       {12, "Books on Hand  : ", 7, 5},
    {13, "Books on Order : ", 8, 6}, {14, "Reorder Point  : ", 9, 7},
    {16, "Source  : ", 10, 8},       {17, "Comment : ", 1, 9},
};

struct formbutton {
    const char* label;
    int x;
};
constexpr formbutton formbuttons[] = {
    {" ~Accept ", 10}, {" ~Clear  ", 24}, {"  ~Quit  ", 38}, {"  ~Help  ", 52}};

}  // namespace

bookform::bookform() {
    const auto& c = colours().form;
    setwindow(1, 2, 80, getscreenlen() - 2, c.frame.fg, c.frame.bk, 1);
    settitle(" Add Books ", 2, c.title.fg, c.title.bk);
    setshadow(1, 4);
    setboundaries(1, 2, getscreenwid(), getscreenlen() - 1);
    expanding(0);
    resizing(0);
    closing(1);
    dragging(0);
    iconcolor = colours().icons;
    setIO(c.labels.fg, c.labels.bk, c.fields.fg, c.fields.bk, c.current.fg, c.current.bk,
          c.message.fg, c.message.bk, 1, 10);
    for (int i = 0; i < kBookFields; ++i) {
        const formfield& f = formfields[i];
        addfield(2, f.row, bookfields[i].width, f.next, f.prev, f.label, "");
    }
    const auto& b = colours().formbuttons;
    for (const formbutton& fb : formbuttons)
        addbutton(fb.label, fb.x, getlen() - 3, b.face.fg, b.face.bk, b.highlight.fg,
                  b.highlight.bk, b.hot);
}

void bookform::display_info() {
    display_form();
    display_buttons();
    drawline(getlen() - 5, 1, getwid(), colours().form.line, getbkcolor(), 0);
}

void bookform::display_message() {
    clear_message();
    const char* m = getmessage(getcurrent());
    if (m && m[0] != '\0') writebetween(getmessy(), 1, getwid() - 2, getMfg(), getMbk(), m);
}

void bookform::clear_message() {
    const char* m = getmessage(getcurrent());
    if (m && m[0] != '\0') clearline(getmessy(), getMfg(), getMbk());
}

int bookform::handle_key_event() {
    int r = oWindow::handle_key_event();
    if (r == command::none) r = oIO::handle_key_event();
    if (r == command::none) r = oButton::handle_key_event();
    return r;
}

int bookform::handle_mouse_event() {
    return pass_press_inside([this] {
        int r = oIO::handle_mouse_event();
        return r != command::none ? r : oButton::handle_mouse_event();
    });
}

int bookform::run() {
    setlastcmd(command::none);
    setpushed(0);
    while (getlastcmd() != command::finished && getpushed() == 0) handle_events();
    return getlastcmd();
}

void bookform::empty() {
    releasecurrent();
    initfieldinfo();
    oIO::current = 1;
    display_form();
}

void bookapp::addbooks() {
    bookform form;
    form.openwin();
    const int statusrow = getscreenlen();
    for (;;) {
        char count[16];
        std::snprintf(count, sizeof count, "%ld", long(bookcount()));
        const colourpair bar = colours().bars;
        writeat(2, statusrow, bar.fg, bar.bk, "Number of Books: ");
        writeat(20, statusrow, bar.fg, bar.bk, count);
        form.run();
        int pushed = form.getpushed();
        if (pushed == bookform::accept) {
            auto rec = std::make_unique<bookrecord>();
            for (int i = 0; i < kBookFields; ++i) {
                const char* text = form.getfield(i + 1);
                size_t n = strnlen(text, size_t(bookfields[i].width));
                std::memcpy(rec->bytes + bookfields[i].offset, text, n);
            }
            if (addbook(*rec) == 1) form.empty();
            cursoron();
        } else if (pushed == bookform::clear) {
            form.empty();
        } else if (pushed == bookform::quit || form.getlastcmd() == command::finished) {
            break;
        }
    }
    form.closewin();
    fillarea(1, statusrow, getscreenwid(), statusrow, colours().bars.fg, colours().bars.bk, ' ');
}
