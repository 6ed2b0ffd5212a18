/*
 * Draws a set of push buttons in a window and lets the mouse, Enter, Space or an Alt letter push
 * them. Buttons are numbered from 1, slot 0 staying unused, and most methods ignore a number
 * outside the set. A push by mouse or key goes through pressbutton and releasebutton, which shift
 * the button's stored column and shift it back. The handlers report only that a push happened; its
 * number waits in pushed for getpushed.
 */
#include "korva/obutton.h"

#include <cstring>
#include <new>

#include "korva/texts.h"
#include "platform/delay.h"

namespace {

constexpr uchar lowerhalf = 0xDC;
constexpr uchar upperhalf = 0xDF;
constexpr int pressms = 100;  // how long a button pushed by a key stays down

// Shadow directions 2 and 4 lie to the right; 1, 3 and any other to the left (buttons sink
// one column left then, with no shadow drawn).
bool toright(int dir) {
    return dir == 2 || dir == 4;
}

}  // namespace

// current starts at 1 although the set is empty, so the first button added is the current one;
// until then drawing it does nothing, because valid rejects it.
oButton::oButton() : numbuttons(0), current(1), pushed(0), isdown(0), pressed(0) {
    hotkeys.fill(0);
}

oButton::~oButton() = default;

void oButton::addbutton(const char* label, int x, int y, int fg, int bk, int hifg, int hibk,
                        int hotfg) {
    if (numbuttons >= maxbuttons) return;
    std::unique_ptr<buttonrec> b(new (std::nothrow) buttonrec{});
    if (!b) return;  // no heap: the button is dropped, as a 256th one is
    b->label = korva::copystr(label);
    // Without memory for the label the new record frees itself and numbuttons is unchanged, so the
    // numbering keeps no gaps.
    if (!b->label) return;
    b->x = int16_t(x);
    b->y = int16_t(y);
    b->fg = int16_t(fg);
    b->bk = int16_t(bk);
    b->hifg = int16_t(hifg);
    b->hibk = int16_t(hibk);
    b->hotfg = int16_t(hotfg);
    buttons[++numbuttons] = std::move(b);
    // This must follow the increment above, since sethotkey ignores a number that valid does not
    // yet accept.
    sethotkey(numbuttons);
}

void oButton::sethotkey(int i) {
    if (!valid(i)) return;
    const char* t = std::strchr(buttons[i]->label.get(), '~');
    // A `~` at the very end hands altkey the terminating zero, which is not typeable, so the
    // button gets no hot key.
    hotkeys[i] = int16_t(t ? altkey(uchar(t[1])) : 0);
}

int oButton::visiblelen(int i) const {
    const char* s = buttons[i]->label.get();
    int n = int(std::strlen(s));
    // Only the first `~` is dropped from the count: "~Save" is stored as 5 characters and shows as
    // 4.
    return std::strchr(s, '~') ? n - 1 : n;
}

// The label without its first `~`, whatever its length (the window clips it), and the hot
// letter again in the hot colour.
void oButton::writeface(int i, int fg, int bk) {
    const buttonrec& b = *buttons[i];
    writehotstr(b.x, b.y, fg, bk, b.hotfg, b.label.get());
}

void oButton::writelabel(int i) {
    if (valid(i)) writeface(i, buttons[i]->fg, buttons[i]->bk);
}

void oButton::writehilabel(int i) {
    if (valid(i)) writeface(i, buttons[i]->hifg, buttons[i]->hibk);
}

// The shadow is a strip on the row above or below plus one cell beside the label. With direction
// 4, a label of 4 at column 10, row 5 gets its strip at columns 11 to 14 of row 6 and its side
// cell at column 14 of row 5. The half blocks are drawn in colour 0 on the window's background.
void oButton::writebuttonshadow(int i) {
    if (!valid(i)) return;
    const buttonrec& b = *buttons[i];
    int len = visiblelen(i);
    int bk = getbkcolor();
    int first, last, row;  // the strip
    uchar stripch, sidech;
    int side;  // column of the side cell, on the label's row
    switch (getshaddir()) {
        case 1:
            first = b.x - 1, last = b.x + len - 1, row = b.y - 1;
            stripch = lowerhalf, side = b.x - 1, sidech = upperhalf;
            break;
        case 2:
            first = b.x + 1, last = b.x + len, row = b.y - 1;
            stripch = lowerhalf, side = b.x + len, sidech = upperhalf;
            break;
        case 3:
            first = b.x - 1, last = b.x + len - 1, row = b.y + 1;
            stripch = upperhalf, side = b.x - 1, sidech = lowerhalf;
            break;
        case 4:
            first = b.x + 1, last = b.x + len, row = b.y + 1;
            stripch = upperhalf, side = b.x + len, sidech = lowerhalf;
            break;
        default:
            showmouse();
            return;
    }
    for (int c = first; c <= last; ++c) chwriteat(c, row, 0, bk, stripch);
    chwriteat(side, b.y, 0, bk, sidech);
    showmouse();
}

void oButton::writebutton(int i) {
    writelabel(i);
    writebuttonshadow(i);
    showmouse();
}

void oButton::hidebutton(int i) {
    if (!valid(i)) return;
    const buttonrec& b = *buttons[i];
    int len = visiblelen(i);
    int x1, y1;
    switch (getshaddir()) {
        case 1:
            x1 = b.x - 1, y1 = b.y - 1;
            break;
        case 2:
            x1 = b.x, y1 = b.y - 1;
            break;
        case 3:
            x1 = b.x - 1, y1 = b.y;
            break;
        case 4:
            x1 = b.x, y1 = b.y;
            break;
        default:
            return;
    }
    // The area is two rows high and one column wider than the label, enough for label and shadow
    // together. With direction 4, a label of 4 at column 10, row 5 clears columns 10 to 14 of rows
    // 5 and 6.
    fillarea(x1, y1, x1 + len, y1 + 1, getfgcolor(), getbkcolor(), ' ');
}

void oButton::highlight() {
    writehilabel(current);
    showmouse();
}

void oButton::unhighlight() {
    writelabel(current);
    showmouse();
}

void oButton::pressbutton(int i) {
    // One flag serves the whole set, so only one button can be down at a time, and a second press
    // cannot shift the column twice.
    if (pressed != 0 || !valid(i)) return;
    pressed = 1;
    hidebutton(i);
    // The stored column itself moves, so drawing and hit tests follow the sunk button. The hiding
    // above must come first, while the old column is still known.
    buttons[i]->x += toright(getshaddir()) ? 1 : -1;
    writehilabel(i);
}

void oButton::releasebutton(int i) {
    if (pressed != 1 || !valid(i)) return;
    pressed = 0;
    hidebutton(i);
    // Undoes the shift made by pressbutton, which works only if the same button is passed and the
    // shadow direction has not changed in between.
    buttons[i]->x -= toright(getshaddir()) ? 1 : -1;
    writehilabel(i);
    writebuttonshadow(i);
}

void oButton::display_buttons() {
    if (numbuttons < 1) return;
    for (int i = 1; i <= numbuttons; ++i) writebutton(i);
    highlight();
}

void oButton::display_info() {
    pushed = 0;
    display_buttons();
}

void oButton::gonextbutton() {
    if (numbuttons < 1) return;
    // The old button must be redrawn before current changes, because unhighlight draws whichever
    // button current names.
    unhighlight();
    // Wraps at the end: with 3 buttons, 3 is followed by 1, and goprevbutton goes from 1 to 3.
    current = int16_t(current >= numbuttons ? 1 : current + 1);
    highlight();
}

void oButton::goprevbutton() {
    if (numbuttons < 1) return;
    unhighlight();
    current = int16_t(current <= 1 ? numbuttons : current - 1);
    highlight();
}

// While the window is closed only the choice is kept: it shows when the window opens (a
// dialog picks its button before it centres itself and opens).
void oButton::setcurrent(int i) {
    if (!valid(i)) return;
    if (isopen != 1) {
        current = int16_t(i);
        return;
    }
    unhighlight();
    current = int16_t(i);
    highlight();
}

// The hit area uses the stored length, `~` counted. While a button is held down it widens by
// one column toward the place the button sank from, so it covers both places.
int oButton::withinbutton(int i) {
    if (!valid(i)) return 0;
    const buttonrec& b = *buttons[i];
    int mx = buttonx(), my = buttony();
    if (my != b.y) return 0;
    int len = int(std::strlen(b.label.get()));
    // For "~Save" at column 10 the row is hit from 10 to 14. Sunk to column 11 with direction 4 it
    // spans 11 to 15, and the widening below takes in column 10 again.
    int lo = b.x, hi = b.x + len - 1;
    if (isdown == 1) {
        int dir = getshaddir();
        if (dir == 1 || dir == 3)
            ++hi;
        else
            --lo;
    }
    return mx >= lo && mx <= hi ? 1 : 0;
}

int oButton::onwhichbutton() {
    for (int i = 1; i <= numbuttons; ++i)
        if (withinbutton(i)) return i;
    return 0;
}

// Follows the pointer in its own polling loop, without returning to handle_events until the push
// is over. The button sinks while the pointer is on it, rises when the pointer is dragged off and
// sinks again if it comes back with the button still held.
int oButton::pushbutton() {
    int mx = buttonx(), my = buttony(), mb = buttonb();
    int n = onwhichbutton();
    if (n == 0) return pushed;
    int px = 0, py = 0;
    auto poll = [&] {
        getmouse(mx, my, mb);  // window-relative inside the frame
        // withinbutton reads the shared position, not these locals, so each poll must store it or
        // the hit test would keep seeing the old cell.
        setbuttonx(mx);
        setbuttony(my);
        showmouse();
    };
    while (mb == 1) {
        if (withinbutton(n)) {
            pushed = 0;
            unhighlight();
            current = int16_t(n);
            highlight();
            hidebutton(n);
            isdown = 1;
            int b;
            // The class-qualified call gives screen cells, which the setmouse calls need; the
            // window-relative mx and my would put the pointer in the wrong place.
            mouse::getmouse(px, py, b);
            pressbutton(n);
            // The pointer moves one column with the button and so stays over the same letter; px
            // keeps the column from before the move.
            mouse::setmouse(toright(getshaddir()) ? px + 1 : px - 1, py);
        }
        do poll();
        while (withinbutton(n) && mb == 1);
        // Released while still over the button: it is raised after the loop.
        if (mb == 0) break;
        if (!withinbutton(n)) {
            // Dragged off while held: the button rises until the pointer comes back.
            isdown = 0;
            releasebutton(n);
            highlight();
            do poll();
            while (!withinbutton(n) && mb != 0);
        }
    }
    // Does nothing if dragging off has already raised the button, as pressed is then 0.
    releasebutton(n);
    if (withinbutton(n)) {
        // Takes the pointer back to where it was before it moved with the button.
        mouse::setmouse(px, py);
        pushed = int16_t(n);
    }
    return pushed;
}

int oButton::handle_mouse_event() {
    return pushbutton() != 0 ? korva::command::pushed : korva::command::none;
}

void oButton::pushbykey(int i) {
    // The same pair of calls as for the mouse shows the push, and the program waits about 100 ms
    // in between. The button ends up in its highlight colours.
    pressbutton(i);
    pc::delay_ms(pressms);
    releasebutton(i);
}

int oButton::handle_key_event() {
    int k = getkeycode();
    switch (k) {
        case korva::keys::up:
        case korva::keys::left:
            goprevbutton();
            return korva::command::prev_button;
        case korva::keys::down:
        case korva::keys::right:
            gonextbutton();
            return korva::command::next_button;
        case korva::keys::esc:
            // Clearing the number lets a caller that reads getpushed after the loop tell Esc from
            // a push.
            pushed = 0;
            return korva::command::finished;
        case korva::keys::enter:
        case korva::keys::space:
            // current is 1 even in an empty set, so without this test a button that does not exist
            // would be reported as pushed.
            if (numbuttons < 1) return korva::command::none;
            pushed = current;
            pushbykey(current);
            return korva::command::pushed;
        default:
            break;
    }
    for (int i = 1; i <= numbuttons; ++i) {
        // Zero marks a button without a hot key and must not match. If two labels share a letter,
        // the lower number wins.
        if (hotkeys[i] != 0 && hotkeys[i] == k) {
            unhighlight();
            current = int16_t(i);
            pushbykey(i);
            highlight();
            pushed = int16_t(i);
            return korva::command::pushed;
        }
    }
    return korva::command::none;
}

// A push does not end this loop, only finished does. A derived class that wants a button to close
// the window has to answer finished from its own handler.
int oButton::run() {
    while (getlastcmd() != korva::command::finished) handle_events();
    return getlastcmd();
}

int oButton::getpushed() {
    return pushed;
}

void oButton::setpushed(int v) {
    pushed = int16_t(v);
}
