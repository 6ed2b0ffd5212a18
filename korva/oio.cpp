/*
 * Edits one-line text fields held in heap buffers and repaints them as they change. setIO comes
 * first, addfield copies its field colours, and display_form draws the result; handle_key_event
 * and handle_mouse_event then change the text, the cursor or the current field. Typed characters
 * go through type to insertstr or overtpstr and reach the screen through showfield. The methods
 * share current, homex, curx and textpos, and display_field sets homex and curx for whichever
 * field it draws, so the current field has to be drawn last before the cursor is placed.
 */
#include "korva/oio.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "korva/texts.h"

namespace {

int length(const char* s) {
    return int(std::strlen(s));
}

}  // namespace

oIO::oIO()
    : curx(0),
      insmode(1),
      textpos(0),
      homex(1),
      fillch(' '),
      current(1),
      messx(0),
      messy(0),
      nfields(0),
      labelfg(15),
      labelbk(1),
      fieldfg(0),
      fieldbk(7),
      curfg(15),
      curbk(4),
      Mfg(15),
      Mbk(1) {}

oIO::~oIO() = default;

void oIO::setIO(int labelfg_, int labelbk_, int fieldfg_, int fieldbk_, int curfg_, int curbk_,
                int Mfg_, int Mbk_, int messx_, int messy_) {
    labelfg = int16_t(labelfg_);
    labelbk = int16_t(labelbk_);
    fieldfg = int16_t(fieldfg_);
    fieldbk = int16_t(fieldbk_);
    curfg = int16_t(curfg_);
    curbk = int16_t(curbk_);
    Mfg = int16_t(Mfg_);
    Mbk = int16_t(Mbk_);
    messx = int16_t(messx_);
    messy = int16_t(messy_);
}

// A field is added whole or not at all: nfields grows only after the record and its three strings
// exist, and an early return frees what was made. Slots count from 1, which leaves 0 to mean no
// field.
void oIO::addfield(int x, int y, int maxlen, int next, int prev, const char* label,
                   const char* message) {
    if (nfields >= maxfields) return;
    std::unique_ptr<fieldrec> f(new (std::nothrow) fieldrec{});
    if (!f) return;  // no heap: the field is dropped, as a 256th one is
    f->message = korva::copystr(message);
    f->label = korva::copystr(label);
    const int n = maxlen > 0 ? maxlen : 0;
    f->text.reset(new (std::nothrow) char[std::size_t(n) + 1]());  // zeroed: empty
    if (!f->message || !f->label || !f->text) return;
    f->x = int16_t(x);
    f->y = int16_t(y);
    f->maxlen = int16_t(n);
    f->fg = fieldfg;
    f->bk = fieldbk;
    f->next = int16_t(next);
    f->prev = int16_t(prev);
    fields[++nfields] = std::move(f);
}

int oIO::istextkey(int code) {
    return (code >= 32 && code <= 126) || (code >= 128 && code <= 254) ? 1 : 0;
}

// The limit is the current field's maxlen even when s is some other string, so s needs maxlen + 1
// bytes. With maxlen 3, X at 1 makes "ab" into "aXb" and "abc" into "aXb" too, losing the c. At
// pos 3 of the full text nothing is stored, yet the result is 1.
int oIO::insertstr(char* s, uchar c, int pos) {
    fieldrec* f = field(current);
    int n = length(s);
    if (!f || pos < 0 || pos > n) return 0;
    int maxlen = f->maxlen;
    if (n < maxlen) {
        std::memmove(s + pos + 1, s + pos, std::size_t(n - pos) + 1);
        s[pos] = char(c);
    } else if (pos < maxlen) {
        // Full: the last character is pushed out.
        std::memmove(s + pos + 1, s + pos, std::size_t(maxlen - pos - 1));
        s[pos] = char(c);
        s[maxlen] = '\0';
    }
    return 1;
}

int oIO::overtpstr(char* s, uchar c, int pos) {
    if (pos < 0 || pos >= length(s)) return 0;
    s[pos] = char(c);
    return 1;
}

int oIO::deletestr(char* s, int pos) {
    int n = length(s);
    if (pos < 0 || pos >= n) return 0;
    // The count takes in the terminator: with five characters and pos 2, two characters and the
    // NUL move left.
    std::memmove(s + pos, s + pos + 1, std::size_t(n - pos));
    return 1;
}

// One row of fillch through the window's writeat; skipped, like all filling, without heap.
void oIO::clearfield(int i) {
    fieldrec* f = field(i);
    if (!f || f->maxlen < 1) return;
    const int x = f->x + length(f->label.get());
    fillarea(x, f->y, x + f->maxlen - 1, f->y, f->fg, f->bk, fillch);
}

// The text goes to homex, which display_field set for the last field drawn, so this suits the
// current field only; clearfield works out its own column. The fill comes first so that a
// shortened text leaves no old characters behind it.
void oIO::showfield(int i) {
    fieldrec* f = field(i);
    if (!f) return;
    clearfield(i);
    if (f->text[0] != '\0') writeat(homex, f->y, f->fg, f->bk, f->text.get());
}

void oIO::display_field(int i) {
    fieldrec* f = field(i);
    if (!f) return;
    homex = curx = int16_t(f->x + length(f->label.get()));
    clearfield(i);
    writeat(f->x, f->y, labelfg, labelbk, f->label.get());
    if (f->text[0] != '\0') writeat(homex, f->y, f->fg, f->bk, f->text.get());
    movexy(curx, f->y);
}

void oIO::display_form() {
    if (nfields < 1) return;
    cursoroff();
    for (int i = 1; i <= nfields; ++i) display_field(i);
    display_message();
    // The loop has left homex at the last field. Drawing the current one again brings it back, and
    // goendstr depends on that.
    markcurrent();
    goendstr();
}

void oIO::display_info() {
    display_form();
}

void oIO::display_message() {
    fieldrec* f = field(current);
    if (!f || f->message[0] == '\0') return;
    writeat(messx, messy, Mfg, Mbk, f->message.get());
}

void oIO::clear_message() {
    fieldrec* f = field(current);
    if (!f || f->message[0] == '\0') return;
    clearline(messy, messx, messx + length(f->message.get()), Mfg, getbkcolor());
}

void oIO::markcurrent() {
    setFfg(curfg);
    setFbk(curbk);
    display_field(current);
}

void oIO::releasecurrent() {
    setFfg(fieldfg);
    setFbk(fieldbk);
    display_field(current);
}

void oIO::gonextfield() {
    fieldrec* f = field(current);
    if (!f) return;
    int old = current;
    // Both calls act on field(current), so they must run before current changes: the old field
    // gets its plain colours and its own message is blanked.
    releasecurrent();
    clear_message();
    current = int16_t(field(f->next) ? f->next : old);
    markcurrent();
    if (current != old) goendstr();
    display_message();
}

void oIO::goprevfield() {
    fieldrec* f = field(current);
    if (!f) return;
    int old = current;
    releasecurrent();
    clear_message();
    current = int16_t(field(f->prev) ? f->prev : old);
    markcurrent();
    if (current != old) goendstr();
    display_message();
}

// Reads fields[current] without a null test, so callers check field(current) first; homex must
// also belong to the current field.
int oIO::lastcol() const {
    return homex + fields[current]->maxlen - 1;
}

void oIO::setcursorshape() {
    if (insmode)
        linecursor();
    else
        blockcursor();
}

void oIO::goendstr() {
    fieldrec* f = field(current);
    if (!f) return;
    int n = length(f->text.get());
    // With homex 10 and maxlen 5, three characters put the cursor on 13; five would give 15, so it
    // stays on 14 while textpos is 5.
    curx = int16_t(std::min(homex + n, lastcol()));
    textpos = int16_t(n);
    movexy(curx, f->y);
    setcursorshape();
}

void oIO::gohomestr() {
    fieldrec* f = field(current);
    if (!f) return;
    textpos = 0;
    curx = homex;
    movexy(curx, f->y);
    setcursorshape();
}

int oIO::withinfield(int i) {
    fieldrec* f = field(i);
    if (!f || buttony() != f->y) return 0;
    int mx = buttonx();
    // For x 2, a six-letter label and maxlen 10, columns 2 to 17 count.
    return mx >= f->x && mx <= f->x + length(f->label.get()) + f->maxlen - 1 ? 1 : 0;
}

int oIO::whichfield() {
    for (int i = 1; i <= nfields; ++i)
        if (withinfield(i)) return i;
    return 0;
}

int oIO::withinIO() {
    fieldrec* f = field(current);
    if (!f || buttony() != f->y) return 0;
    int mx = buttonx();
    // The column just behind the text counts, so that a click there can place the cursor for
    // appending.
    return mx >= homex && mx <= homex + length(f->text.get()) ? 1 : 0;
}

void oIO::initfieldinfo() {
    for (int i = 1; i <= nfields; ++i) fields[i]->text[0] = '\0';
}

void oIO::clearallfields() {
    if (nfields < 1) return;
    initfieldinfo();
    cursoroff();
    int keep = current;
    for (int i = 1; i <= nfields; ++i) {
        // releasecurrent works on current, so each field takes a turn as current to be redrawn
        // empty in the field colours; keep then restores the real one.
        current = int16_t(i);
        releasecurrent();
    }
    current = int16_t(keep);
    markcurrent();
    goendstr();
}

void oIO::type(uchar c) {
    fieldrec* f = field(current);
    if (!f) return;
    char* t = f->text.get();
    int r = insmode ? insertstr(t, c, textpos) : overtpstr(t, c, textpos);
    if (r != 1) return;
    ++textpos;
    ++curx;
    // Past the last column the cursor stays put. With homex 10 and maxlen 5, the fifth character
    // moves curx from 14 to 15, then back to 14, and textpos becomes 5.
    if (curx > lastcol()) {
        textpos = int16_t(length(t));
        curx = int16_t(lastcol());
    }
    movexy(curx, f->y);
    showfield(current);
}

int oIO::handle_key_event() {
    int k = getkeycode();
    fieldrec* f = field(current);
    switch (k) {
        case korva::keys::enter:
        case korva::keys::down:
            gonextfield();
            return korva::command::next_field;
        case korva::keys::up:
        case korva::keys::ctrl_o:
            goprevfield();
            return korva::command::prev_field;
        case korva::keys::ctrl_y:
            if (f) {
                f->text[0] = '\0';
                display_field(current);
                markcurrent();
                goendstr();
            }
            return korva::command::field_emptied;
        case korva::keys::esc:
        case korva::keys::f10:
            return korva::command::finished;
        case korva::keys::home:
            gohomestr();
            return korva::command::edited;
        case korva::keys::end:
            goendstr();
            return korva::command::edited;
        case korva::keys::left:
            if (f) {
                --curx;
                --textpos;
                if (curx < homex) {
                    curx = homex;
                    textpos = 0;
                }
                movexy(curx, f->y);
            }
            return korva::command::cursor_left;
        case korva::keys::right:
            if (f && textpos < length(f->text.get())) {
                ++curx;
                ++textpos;
                if (curx > lastcol()) {
                    textpos = int16_t(length(f->text.get()));
                    curx = int16_t(lastcol());
                }
                movexy(curx, f->y);
            }
            return korva::command::cursor_right;
        case korva::keys::ins:
            insmode = int16_t(insmode ? 0 : 1);
            setcursorshape();
            return korva::command::edited;
        case korva::keys::del:
            if (f && deletestr(f->text.get(), textpos)) showfield(current);
            return korva::command::edited;
        case korva::keys::backspace:  // at position 0 it removes the first character
            if (f) {
                if (textpos > 0) --textpos;
                int removed = deletestr(f->text.get(), textpos);
                // In a full field of 5 the cursor sits on the last column with textpos 5.
                // Backspace makes textpos 4, which is that same column, so curx stays; from
                // textpos 4 it goes down to 3 and the cursor moves with it.
                if (f->maxlen > textpos + 1 && curx > homex) --curx;
                movexy(curx, f->y);
                if (removed) showfield(current);
            }
            return korva::command::edited;
        default:
            break;
    }
    if (istextkey(k)) {
        setlastevent(korva::eventkind::none);
        type(uchar(k));
        return korva::command::edited;
    }
    return korva::command::none;
}

int oIO::handle_mouse_event() {
    int n = whichfield();
    if (n != 0 && n == current) {
        if (withinIO()) {
            // markcurrent puts curx back to homex, so it has to come before the clicked column is
            // stored. With homex 10, a click on 13 gives textpos 3.
            markcurrent();
            curx = int16_t(std::max(buttonx(), int(homex)));
            textpos = int16_t(curx - homex);
            movexy(curx, buttony());
            cursoron();
            drain();
        }
        return korva::command::none;
    }
    if (n == 0) return korva::command::none;
    releasecurrent();
    clear_message();
    current = int16_t(n);
    markcurrent();
    goendstr();
    display_message();
    cursoron();
    drain();
    return korva::command::field_picked;
}

void oIO::goIO() {
    while (getlastcmd() != korva::command::finished) handle_events();
}

// Gives the field's own buffer, not a copy, so writing through it changes the text without drawing
// it and must stay within maxlen characters and a terminator.
korva::textptr oIO::getfield(int i) {
    fieldrec* f = field(i);
    return f ? f->text.get() : nullptr;
}

korva::textptr oIO::getmessage(int i) {
    fieldrec* f = field(i);
    return f ? f->message.get() : nullptr;
}

int oIO::numfields() {
    return nfields;
}
int oIO::getcurrent() {
    return current;
}
int oIO::getmessy() {
    return messy;
}
int oIO::getMfg() {
    return Mfg;
}
int oIO::getMbk() {
    return Mbk;
}

void oIO::setFfg(int c) {
    if (fieldrec* f = field(current)) f->fg = int16_t(c);
}

void oIO::setFbk(int c) {
    if (fieldrec* f = field(current)) f->bk = int16_t(c);
}
