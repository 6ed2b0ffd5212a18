// oWindow: a framed rectangle on the text screen with an optional title bar, close box,
// expand box, resize grip and drop shadow.
//
// Geometry is the frame rectangle in screen cells, frame included: left, top, right,
// bottom, with wid = right - left + 1 and len = bottom - top + 1. The interior starts at
// screen cell (originx, originy) = (left + 1, top + 1); interior cell (1, 1) is the cell
// right inside the frame's top-left corner.
//
// Opening a window saves the cells under it and under its shadow as images and draws it;
// closing puts them back. The library keeps no list of windows, so windows are closed in
// the reverse order of opening.
//
// The output primitives are overridden: coordinates given to a window are interior
// coordinates, and output is clipped to the interior, so the whole relative drawing family
// of oScreen draws inside the window. The window's own frame is drawn with the absolute
// family.
//
// Command codes of the handlers (`command`, event_handler.h): none, finished (closed),
// expanded, contracted, moved (dragged, or Ctrl+F5), resized, press_inside (a left press
// inside the interior; buttonx and buttony then hold interior coordinates), help_shown (F1).
//
// Controls derive from oWindow as a virtual base (a program class that is both a form and
// a set of buttons owns one window), so the default constructor is the one they get.
#pragma once

#include <cstdint>

#include "korva/image.h"
#include "korva/oscreen.h"

// Placement when opened: as placed, centred horizontally, vertically, or both ways.
enum windowjust { nojust, horizjust, vertjust, centerjust };

// A framed window (see above).
class oWindow : public oScreen {
  public:
    // A window with its frame's top-left corner at screen cell (x, y), wid columns by len rows
    // frame included, frame colour fg on bk (bk also the interior's), style 0 single line, 1 double
    // line; not yet open.
    oWindow(int x, int y, int wid, int len, int fg, int bk, int style);
    // A window whose place, size and colours are set later (setwindow); not yet open.
    oWindow();
    // Resets lastcmd and lastevent; an open window is disposed (its images are released
    // and the screen is left as it is).
    ~oWindow() override;
    //@{
    // Not copied: an open window owns the images of what it covers.
    oWindow(const oWindow&) = delete;
    oWindow& operator=(const oWindow&) = delete;
    //@}

    // Virtual operations, in table order: event_handler's three, oScreen's twelve, then
    // the window's own.
    int handle_mouse_event() override;
    int handle_key_event() override;
    int run() override;               // handle_events until lastcmd is 1; returns 1
    void setfgcolor(int c) override;  // the frame's foreground
    void setbkcolor(int c) override;  // the frame's and interior's background
    // The frame's foreground.
    int getfgcolor() override;
    // The frame's and interior's background.
    int getbkcolor() override;
    // Writes s at interior cell (x, y), clipped to the interior.
    void writeat(int x, int y, int fg, int bk, const char* s) override;
    // As writeat, keeping the cells' colours.
    void plainwriteat(int x, int y, const char* s) override;
    // Writes ch at interior cell (x, y) when it lies inside.
    void chwriteat(int x, int y, int fg, int bk, uchar ch) override;
    // As chwriteat, keeping the cell's colours.
    void plainchwriteat(int x, int y, uchar ch) override;
    // Darkens interior cell (x, y) as a shadow does.
    void writeshadow(int x, int y) override;
    // Sets the colours of interior columns x1 to x2 of row y, clipped.
    void attribln(int y, int x1, int x2, int fg, int bk) override;
    void movexy(int x, int y) override;  // cursor off when outside the interior
    virtual void snaptocenter();         // close, open centred both ways, keep justify
    virtual void display_info();         // derived classes draw their contents here
    virtual void display_help();         // derived classes show help here (F1)
    // The pointer in interior coordinates when it is strictly inside the frame, else in
    // screen coordinates.
    void getmouse(int& x, int& y, int& b) override;

    // Settings; they show the next time the window is opened.
    void setwindow(int x, int y, int wid, int len, int fg, int bk, int style);
    // Where openwin places the window: as placed, or centred (windowjust).
    void setjustify(windowjust j);
    // The title s (copied) on the top row: tj 0 left, 1 right, 2 centred, in tfg on tbk.
    void settitle(const char* s, int tj, int tfg, int tbk);
    // Whether the window may be dragged by its top row (1) or not (0).
    void dragging(int v);
    // Whether the window may be expanded (F5, the expand box).
    void expanding(int v);
    // Whether the window may be sized from its grip.
    void resizing(int v);
    // Whether the window may be closed (Alt+F3, the close box).
    void closing(int v);
    void setshadow(int on, int dir);  // changed only while the window is closed
    // 1: the top row between the corners is filled in the title's colours.
    void setsolidheader(int v);
    // Whether the top row is filled in the title's colours.
    int getsolidheader();
    // The smallest width sizing leaves the window.
    void setminwid(int v);
    // The smallest length sizing leaves the window.
    void setminlen(int v);
    // The screen rectangle the window stays within when dragged, sized or expanded (expanded, it
    // fills it).
    void setboundaries(int l, int t, int r, int b);

    // The frame's left column (screen cells).
    int getleft();
    // The frame's top row.
    int gettop();
    // The frame's right column.
    int getright();
    // The frame's bottom row.
    int getbottom();
    // The window's width, frame included.
    int getwid();
    // The window's length, frame included.
    int getlen();
    // The frame's style: 0 single line, 1 double line.
    int getstyle();
    // The shadow's direction (setshadow).
    int getshaddir();

    // Opening and closing.
    // Saves what the window and its shadow will cover, draws them, and calls display_info.
    void openwin();
    // Draws the title on the top row.
    void showtitle();
    // Writes s on the open window's bottom frame row from its third cell, in fg on bk, cut
    // before the resize grip (a frame cell kept before it); the rest of the row between the
    // corners is the frame's line again, so an empty s shows the plain frame. A list shows
    // its typed search there, a viewer its line.
    void showfooter(const char* s, int fg, int bk);
    void closewin();    // restores what the window and its shadow covered
    void disposewin();  // forgets the window without restoring the screen
    // Draws the shadow, saving what it covers.
    void drawshadow();
    // Puts back what the shadow covered.
    void hideshadow();

    // Interaction.
    // Expands the window to fill its boundaries, remembering its place.
    void expandwin();
    // Puts an expanded window back where it was.
    void contractwin();
    // Moves the window with the pointer while the left button is held.
    void mDragwin();
    // Sizes the window with the pointer while the left button is held.
    void mSizewin();

    // Hot areas, tested against mousex, mousey (screen cells).
    int withinwindow();  // strictly inside the frame; rewrites mousex/mousey to interior
    // Whether the last mouse event is on the close box.
    int onclose();
    // Whether it is on the expand box.
    int onexpand();
    // Whether it is on the top row, where a drag starts.
    int ondrag();
    // Whether it is on the resize grip.
    int onresize();

    // A new copy of s clipped to the interior from interior column x of row y: empty when
    // the start lies outside, cut at the right interior edge. The caller deletes[] it; the
    // second string is not used.
    char* makewinstr(int x, int y, const char* s, const char* unused);

  protected:
    // The window answers a mouse event first; only a press inside its interior goes on to
    // `inside` (the controls of a class that combines them), whose code is then the answer.
    template <class Inside>
    int pass_press_inside(Inside inside) {
        const int r = oWindow::handle_mouse_event();
        return r == korva::command::press_inside ? inside() : r;
    }

    // Polls until nothing is reported: the held button has been released and no key waits
    // (keys read meanwhile are dropped).
    void drain();

    // s at interior (x, y) in fg on bk without its first `~`, and the character after the
    // `~` again in hotfg: a label or an option with its hot letter. With no heap for the
    // copy nothing is drawn, as output that needs a buffer is skipped.
    void writehotstr(int x, int y, int fg, int bk, int hotfg, const char* s);

    image under;    // the cells under the frame rectangle
    image hshadow;  // the cells under the horizontal shadow strip
    image vshadow;  // the cells under the vertical shadow strip
    //@{
    // The frame rectangle, screen cells.
    int16_t left, top, right, bottom;
    //@}
    //@{
    // The geometry before expandwin.
    int16_t oldleft, oldtop, oldright, oldbottom;  // geometry before expandwin
    //@}
    //@{
    // The first cell of the horizontal shadow strip.
    int16_t hshadx, hshady;  // first cell of each shadow strip
    //@}
    //@{
    // The first cell of the vertical shadow strip.
    int16_t vshadx, vshady;
    //@}
    //@{
    // 1 when that strip was drawn and its image saved.
    int16_t hshadsaved, vshadsaved;  // 1 when that strip was drawn and its image saved
    //@}
    //@{
    // The length and width, frame included.
    int16_t len, wid;
    //@}
    //@{
    // The width and length before expandwin.
    int16_t oldwid, oldlen;
    //@}
    //@{
    // The frame's foreground; the frame's and interior's background.
    int16_t fg, bk;  // frame foreground; frame and interior background
    //@}
    int16_t shadow;      // 1: draw a shadow
    int16_t shaddir;     // 1 up-left, 2 up-right, 3 down-left, 4 down-right; others none
    int16_t isopen;      // 1 while on the screen
    int16_t style;       // 0 single line, 1 double line
    windowjust justify;  // placement when opened
    char title[130];     // the title's text
    int16_t titlejust;   // 0 left, 1 right, 2 centred on the top row
    //@{
    // The title's colours.
    int16_t titlefg, titlebk;
    //@}
    int16_t solidheader;  // 1: the top row between the corners is filled in title colours
    //@{
    // 1 where the window may be dragged, closed, expanded, sized.
    int16_t candrag, canclose, canexpand, canresize;
    //@}
    int16_t iconcolor;  // foreground of the close, expand and resize marks
    int16_t expanded;   // 1 while the window fills its boundaries
    //@{
    // The smallest size sizing leaves.
    int16_t minwid, minlen;
    //@}
    //@{
    // The rectangle the window stays within.
    int16_t bleft, btop, bright, bbottom;  // the rectangle the window stays within
    //@}
    //@{
    // The screen cell of interior (1, 1).
    int16_t originx, originy;  // screen cell of interior (1, 1)
    //@}
};
