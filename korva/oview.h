// oView: a text viewer, a window of lines that the caller's source gives on demand (a report
// of a million lines as well as a page), scrolled by line, by page and by column, with the
// scroll bar of a list on its right frame and its place ("Line n of m") on the bottom frame.
//
// Each line is bytes of code page 437 with colours: the viewer's text colours, or the line's
// own, and over them runs of columns in colours of their own, so a report can mark a heading,
// a total or a word. The viewer asks the source for the number of lines and for each line it
// draws at every redraw, and reads of a line only the columns in view (and its length); it
// keeps nothing of the content, so its memory is the same for any number of lines.
//
// Keys: Up, Down one line; PgUp, PgDn a page (the lines in view); Home, End the first and
// the last page; Left, Right one column; Ctrl+Left, Ctrl+Right the interior's width of
// columns. Esc leaves (`command::finished`). The window's own keys (F1, F5, Ctrl+F5, Alt+F3)
// come first. The view stops with line 1 at the top and with the last line at the bottom
// (a text shorter than the window stays at line 1); columns stop at 1 and where the widest
// line in view ends at the right edge.
//
// Mouse: the scroll bar as a list's (the arrows a line, the track a page, the thumb drags);
// the wheel three lines a step. Frame actions are the window's; resizing shows more or fewer
// lines and columns.
//
// Use: construct; setview; the window settings wanted; setsource; run; closeview.
#pragma once

#include <cstdint>

#include "korva/owindow.h"
#include "korva/scrollbar.h"

namespace korva {

// A run of columns of a line in colours of their own.
struct viewrun {
    int32_t from = 1;    // the first column, 1 for the line's first byte
    int32_t length = 0;  // the columns it covers
    int16_t fg = 15;     // its foreground
    int16_t bk = 0;      // its background
};

// One line as the source gives it. Its text and runs stay the source's and need only last
// until the source's next call.
struct viewline {
    const char* text = nullptr;     // the bytes, code page 437; null for an empty line
    int32_t length = -1;            // the bytes of text; -1: up to its NUL (a 0 byte within
                                    // `length` shows as a blank)
    int fg = -1;                    // the line's foreground; -1: the viewer's
    int bk = -1;                    // the line's background; -1: the viewer's
    const viewrun* runs = nullptr;  // runs of columns in their own colours, over the line's
    int nruns = 0;                  // how many runs there are
};

// The lines of a viewer, given on demand by the caller.
class viewsource {
  public:
    // A source is the caller's: the viewer never deletes one.
    virtual ~viewsource() = default;
    // The number of lines now (0 or more); asked at every redraw.
    virtual int32_t linecount() = 0;
    // Line n, 1 to linecount().
    virtual viewline line(int32_t n) = 0;
};

// A text viewer (see above).
class oView : public oWindow {
  public:
    static constexpr int scrolled = command::scrolled;  // a handler's code when the view moved
    static constexpr int wheellines = 3;                // the lines one wheel step moves

    // An empty viewer in a window that can be dragged, closed, expanded and resized.
    oView();
    // Disposes the viewer's window if it is shown (the source is not the viewer's).
    ~oView() override;

    int handle_mouse_event() override;
    int handle_key_event() override;
    int handle_wheel_event() override;
    // Shows the viewer unless it is shown, then handles events until it is left (Esc, the
    // close box or Alt+F3); returns command::finished. The viewer stays on the screen, at
    // the same place in the text, until closeview.
    int run() override;
    // Draws the lines in view, the scroll bar and the place on the bottom frame.
    void display_info() override;

    // The viewer's window at screen cell (x, y), wid columns by len rows frame included, its
    // frame in fg on bk in style 0 single or 1 double line, the text in textfg on bk (where a
    // line gives no colours of its own). The place on the bottom frame is in the title's
    // colours (settitle); the scroll bar in the frame's (setbarcolors).
    void setview(int x, int y, int wid, int len, int fg, int bk, int textfg, int style);
    // The scroll bar's colours: its arrows, track and thumb in fg on bk.
    void setbarcolors(int fg, int bk);
    // The lines to show: the caller's source (not owned; null for none). The view goes to
    // line 1, column 1.
    void setsource(viewsource* s);
    // Shows the viewer where it is placed, if it is not shown.
    void openview();
    // Takes the viewer off the screen, if it is shown.
    void closeview();
    // Asks the source again and draws what is in view.
    void redraw();

    // Shows the text from line n at the top (kept within the first and the last page) and
    // column c at the left edge (1 or more); drawn at once when the viewer is shown.
    void gotoline(int32_t n, int32_t c = 1);
    // The line at the top of the view.
    int32_t getline();
    // The column at the left edge of the view.
    int32_t getcolumn();
    // The number of lines, as the source said at the last redraw.
    int32_t getcount();
    // The lines the interior shows at once.
    int getlinesshown();

  protected:
    // Asks the source for its count and keeps the view within it.
    void follow();
    // Shows the text from line `line` and column `col`, both kept within their limits; draws
    // the view when it moved. scrolled, or command::none when nothing moved.
    int showfrom(int64_t line, int64_t col);
    // Draws interior row y: the line there, or a blank row past the last.
    void drawline(int y);
    // Draws the scroll bar on the right frame.
    void drawbar();
    // Draws "Line n of m" (and the column, when not 1) on the bottom frame.
    void drawplace();
    // The greatest first column: where the widest line in view ends at the right edge.
    int32_t lastcolumn();

    viewsource* source;  // the lines; not owned
    int32_t first;       // the line at the top of the view
    int32_t column;      // the column at the left edge
    int32_t count;       // the lines, as the source said when last asked
    int32_t drawncount;  // the lines when the view was last drawn
    int32_t widest;      // the length of the widest line in view, as last drawn
    int16_t textfg;      // the text's foreground
    int16_t barfg;       // the scroll bar's foreground; -1: the frame's
    int16_t barbk;       // the scroll bar's background; -1: the frame's
    scrollbar bar;       // the scroll bar's geometry, as last drawn
};

}  // namespace korva
