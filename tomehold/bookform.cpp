#include "tomehold/bookform.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "korva/event_handler.h"
#include "platform/console.h"
#include "tomehold/bookapp.h"
#include "tomehold/colours.h"
#include "tomehold/dialogs.h"
#include "tomehold/screenframe.h"
#include "tomehold/store/bookrecord.h"
#include "tomehold/store/isbn.h"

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
// The order fixes the button numbers: the first one added is 1, so this list has to keep step with
// accept, clear, quit and help in bookform.
constexpr formbutton formbuttons[] = {
    {" ~Accept ", 10}, {" ~Clear  ", 24}, {"  ~Quit  ", 38}, {"  ~Help  ", 52}};

// The status row's note: after the book count (at most ten digits from column 20) to the
// column before the last.
constexpr int kNoteX = 32;

// A field's width on the form: the record's, but the ISBN's takes a hyphenated ISBN-13.
int formwidth(int f) {
    return f == kIsbnField ? kHyphenatedIsbn : bookfields[f].width;
}

std::string codepoint(char32_t c) {
    char u[16];
    std::snprintf(u, sizeof u, "U+%04X", unsigned(c));
    return u;
}

// "U+00C0 (A with grave) typed as A", without the words where they do not fit;
// "U+20AC is not in the PC's character set".
std::string typedwords(const pc::typed_note& n, size_t room) {
    if (n.instead.instead.empty()) return codepoint(n.typed) + " is not in the PC's character set";
    const std::string as = " typed as " + std::string(n.instead.instead);
    std::string s = codepoint(n.typed) + " (" + std::string(n.instead.what) + ")" + as;
    return s.size() <= room ? s : codepoint(n.typed) + as;
}

}  // namespace

bookform::bookform(const char* title) {
    const auto& c = colours().form;
    setwindow(1, 2, 80, getscreenlen() - 2, c.frame.fg, c.frame.bk, 1);
    screenframe(*this, title, c.title);
    iconcolor = colours().icons;
    setIO(c.labels.fg, c.labels.bk, c.fields.fg, c.fields.bk, c.current.fg, c.current.bk,
          c.message.fg, c.message.bk, 1, 10);
    for (int i = 0; i < kBookFields; ++i) {
        const formfield& f = formfields[i];
        addfield(2, f.row, formwidth(i), f.next, f.prev, f.label, "");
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
    if (r == korva::command::none && refusefull()) return korva::command::edited;
    if (r == korva::command::none) r = oIO::handle_key_event();
    if (r == korva::command::none) r = oButton::handle_key_event();
    return r;
}

// A character typed into a full field would push the text's last one out (insert) or change
// nothing (overtype at its end): it is refused with the bell and a note instead, so nothing is
// cut without a word.
bool bookform::refusefull() {
    const int k = getkeycode();
    const fieldrec* f = field(oIO::current);
    if (f == nullptr || !istextkey(k)) return false;
    const int len = int(std::strlen(f->text.get()));
    if (len < f->maxlen || (insmode == 0 && textpos < len)) return false;
    setlastevent(korva::eventkind::none);
    pc::bell();
    note(std::string(bookfields[oIO::current - 1].label) + " is full: it holds " +
         std::to_string(f->maxlen) + " characters");
    keynoted_ = true;
    return true;
}

// After each event: the keyboard's note of what was typed instead, or of a character refused
// (with the bell), goes on the status row, where it stays until the next note or until the
// form is emptied, so that a fast typist or a paste still shows it.
void bookform::afterevent() {
    pc::typed_note n;
    if (pc::take_typed_note(&n) && !keynoted_) {
        if (n.instead.instead.empty()) pc::bell();
        note(typedwords(n, size_t(getscreenwid() - kNoteX)));
    }
    keynoted_ = false;
}

void bookform::note(const std::string& text) {
    std::string line = text;
    line.resize(size_t(getscreenwid() - kNoteX), ' ');
    oScreen::writeat(kNoteX, getscreenlen(), colours().bars.fg, colours().bars.bk, line.c_str());
    noted_ = !text.empty();
}

int bookform::handle_mouse_event() {
    return pass_press_inside([this] {
        int r = oIO::handle_mouse_event();
        return r != korva::command::none ? r : oButton::handle_mouse_event();
    });
}

int bookform::run() {
    setlastcmd(korva::command::none);
    setpushed(0);
    while (getlastcmd() != korva::command::finished && getpushed() == 0) {
        handle_events();
        afterevent();
    }
    return getlastcmd();
}

void bookform::empty() {
    if (noted_) note("");
    releasecurrent();
    initfieldinfo();
    oIO::current = 1;
    display_form();
}

void bookform::fill(const bookrecord& rec) {
    if (isopen == 1) releasecurrent();
    for (int i = 0; i < kBookFields; ++i) {
        fieldrec* f = field(i + 1);
        if (f == nullptr || !f->text) continue;
        size_t n = size_t(fieldtextlen(rec, i));
        const char* text = rec.bytes + bookfields[i].offset;
        while (n > 0 && text[n - 1] == ' ') --n;
        n = std::min(n, size_t(f->maxlen));
        std::memcpy(f->text.get(), text, n);
        f->text[n] = '\0';
    }
    oIO::current = 1;
    if (isopen == 1) display_form();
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
            // The ISBN as its rule gives it: an ISBN's digits, a wrong check digit or a text
            // too long for the record refused with a word, never cut.
            auto rec = std::make_unique<bookrecord>();
            std::string why;
            bool isbn = true;
            for (int i = 0; i < kBookFields; ++i) {
                const char* text = form.getfield(i + 1);
                if (i == kIsbnField) {
                    isbn = setisbn(*rec, text, &why);
                    continue;
                }
                size_t n = strnlen(text, size_t(bookfields[i].width));
                std::memcpy(rec->bytes + bookfields[i].offset, text, n);
            }
            if (!isbn) {
                showerror(why.c_str());
            } else if (addbook(*rec) == 1) {
                form.empty();
            }
            cursoron();
        } else if (pushed == bookform::clear) {
            form.empty();
        } else if (pushed == bookform::quit || form.getlastcmd() == korva::command::finished) {
            break;
        }
    }
    form.closewin();
    fillarea(1, statusrow, getscreenwid(), statusrow, colours().bars.fg, colours().bars.bk, ' ');
}
