// oList: a scrolling list of one-line rows that the caller's source gives on demand, in a
// window of the caller's size, with a highlight bar on the current row and a scroll bar on
// the right frame.
//
// The rows are never loaded. At every redraw the list asks its `listsource` how many rows
// there are and, for each row it draws, its text: a list of a million rows opens and scrolls
// as fast as one of ten and in the same memory, and a source whose count changes (another
// program added books) is followed at the next redraw (a key, a click, a wheel step, a
// resize, or `redraw`). Rows count from 1; 0 means none.
//
// Keys: Up, Down, PgUp, PgDn (a page is the rows in view, and the bar keeps its place in
// it), Home, End move the bar; Enter chooses the current row (`chosen`); Esc leaves
// (`command::finished`, no row chosen). A printable key (32 to 126, 128 to 254) is typed
// into the search text, shown on the bottom frame, and the list asks the source's findrow
// for the row that text names and puts the bar there (at the top of the view when it was
// out of it); Backspace takes the last character off and searches again; after a pause of
// a second the next key starts a new text. The window's own keys (F1, F5, Ctrl+F5, Alt+F3)
// come first, as in every window.
//
// Mouse: a press on a row makes it current; a second click on the same row within half a
// second (a double click) chooses it. On the scroll bar, an arrow shows one row more above
// or below, a press in the track a page more, and the thumb drags the view; the wheel moves
// the view three rows a step, wherever the pointer is. When the mouse moves the view, the
// bar stays on its row while that row is in view, else it goes to the nearest row in view.
// Frame actions (close box, expand box, drag, resize) are the window's. A resized or
// expanded list shows as many rows as its interior has.
//
// Use: construct; setlist; the window settings wanted (settitle, setshadow, setjustify,
// closing, dragging, resizing, expanding, setboundaries); setsource; run (again as often as
// wanted); closelist; getpick. The list is a window and nothing else, so it derives from
// oWindow as a plain base, as oMenu does. The source is the caller's and must outlive the
// list's use of it.
#pragma once

#include <cstdint>

#include "korva/owindow.h"
#include "korva/scrollbar.h"

namespace korva {

// The rows of a list, given on demand by the caller (see above).
class listsource {
  public:
    // A source is the caller's: the list never deletes one.
    virtual ~listsource() = default;
    // The number of rows now (0 or more); asked at every redraw.
    virtual int32_t rowcount() = 0;
    // The text of row n, 1 to rowcount(): code page 437, NUL-terminated, drawn as far as the
    // window is wide (the rest is never read past the NUL). The text stays the source's and
    // need only last until the source's next call; null shows an empty row.
    virtual const char* rowtext(int32_t n) = 0;
    // The caller's search: the row that the typed text names (1 to rowcount()), for example
    // the first title at or after it in the list's order; 0 when it names none (the bar
    // stays; `current` is the current row). -1 here: a source without a search of its own
    // has no typed search, and the list leaves printable keys to others (command::none).
    virtual int32_t findrow(const char* typed, int32_t current);
};

// A scrolling list (see above).
class oList : public oWindow {
  public:
    static constexpr int chosen = command::chosen;  // run's code when a row was chosen
    static constexpr int scrolled =
        command::scrolled;               // a handler's code when the bar or view moved
    static constexpr int maxtyped = 79;  // the longest search text
    static constexpr int wheelrows = 3;  // the rows one wheel step moves the view
    // A double click: its second click within this many timer ticks of the first (half a second).
    static constexpr int32_t doubleclickticks = 9;
    // A pause in typing of this many ticks (a second) starts a new search text.
    static constexpr int32_t typingpauseticks = 18;

    // An empty list in a window that can be dragged, closed, expanded and resized, as a new
    // window can; setlist gives it its place, size and colours.
    oList();
    // Disposes the list's window if it is shown (the source is not the list's).
    ~oList() override;

    int handle_mouse_event() override;
    int handle_key_event() override;
    int handle_wheel_event() override;
    // Shows the list (where it is placed, or as its justify says) unless it is shown, then
    // handles events until a row is chosen (`chosen`: Enter or a double click; getpick is
    // that row) or the list is left (`command::finished`: Esc, the close box or Alt+F3;
    // getpick is 0). Returns that code. The list stays on the screen, the bar where it was,
    // until closelist; run may be called again.
    int run() override;
    // Draws every row in view, the scroll bar and the typed text; the window calls it when
    // it opens and whenever it redraws its contents.
    void display_info() override;

    // The list's window at screen cell (x, y), wid columns by len rows frame included, its
    // frame in fg on bk in style 0 single or 1 double line; the rows in rowfg on bk, the
    // current row in hifg on hibk. The scroll bar takes the frame's colours (setbarcolors).
    void setlist(int x, int y, int wid, int len, int fg, int bk, int rowfg, int hifg, int hibk,
                 int style);
    // The scroll bar's colours: its arrows, track and thumb in fg on bk.
    void setbarcolors(int fg, int bk);
    // The columns left blank before each row's text (1 unless set).
    void setgap(int g);
    // The rows to show: the caller's source (not owned; null for none, an empty list). The
    // bar goes to row 1 at the top of the view.
    void setsource(listsource* s);
    // Shows the list where it is placed, if it is not shown.
    void openlist();
    // Takes the list off the screen, if it is shown.
    void closelist();
    // Asks the source again and draws the rows in view, the bar and the typed text: a
    // change of the source (more rows, fewer, other texts) shows at once.
    void redraw();

    // The row chosen last by run or a handler (Enter, double click); 0 when the list was left.
    int32_t getpick();
    // The current row (under the bar); 0 while the list is empty.
    int32_t getcurrent();
    // Makes row n current (kept within 1 to the rows there are) and puts it in view; drawn at
    // once when the list is shown.
    void setcurrent(int32_t n);
    // The first row in view.
    int32_t getfirst();
    // The number of rows, as the source said at the last redraw.
    int32_t getcount();
    // The rows the interior shows at once (its length less the frame).
    int getrowsshown();
    // The search text typed so far (empty when none); the list's own.
    const char* gettyped();
    // Forgets the search text (and takes it off the frame).
    void cleartyped();

  protected:
    // Called by run at each turn of its loop (after an event, or the poll's wait for one):
    // where a program looks whether what its rows show was changed elsewhere. Nothing here.
    virtual void whileidle();
    // Asks the source for its count and keeps the bar and the view within it.
    void follow();
    // Makes `row` current with `first` the first row in view, both kept within the rows
    // there are and the bar in view (taken wide, so that a step past either end is no
    // overflow); draws what changed. scrolled, or command::none when
    // nothing moved.
    int go(int64_t row, int64_t first);
    // Shows the view from row `first`, the bar kept in it (see above); scrolled or none.
    int showfrom(int64_t first);
    // Draws row `row` where it is in view (a blank row past the last).
    void drawrow(int32_t row);
    // Draws the scroll bar on the right frame.
    void drawbar();
    // Draws the typed text on the bottom frame, or the plain frame without it.
    void drawtyped();
    // A typed printable key: the search text grows by it, and the source's search moves the bar.
    int typekey(uchar c);
    // The source's search for the typed text, the bar moved to the row it names.
    int search();
    // Puts the bar on a row the search named: in view, the bar moves; out of it, the row
    // comes to the top of the view with the rows after it. Nothing for a row outside 1 to
    // count.
    int moveto(int32_t row);
    // A left press inside the interior, at interior row y: the row pressed, chosen on a double
    // click.
    int pressrow(int y);

    listsource* source;        // the rows; not owned
    int32_t current;           // the row under the bar
    int32_t first;             // the first row in view
    int32_t count;             // the rows, as the source said when last asked
    int32_t drawncount;        // the rows when the list was last drawn whole
    int32_t pick;              // the row chosen, 0 for none
    int16_t rowfg;             // the rows' foreground
    int16_t hifg;              // the bar's foreground
    int16_t hibk;              // the bar's background
    int16_t barfg;             // the scroll bar's foreground; -1: the frame's
    int16_t barbk;             // the scroll bar's background; -1: the frame's
    int16_t gap;               // blank columns before each text
    char typed[maxtyped + 1];  // the search text
    int16_t ntyped;            // its length
    int32_t typedtick;         // the timer tick of its last key
    int32_t clickrow;          // the row of the last completed click, 0 for none
    int32_t clicktick;         // the timer tick of that click
    scrollbar bar;             // the scroll bar's geometry, as last drawn
};

}  // namespace korva
