// oScreen: the screen object programs draw through. It is an event_handler, so every screen,
// window and control is also an event source.
//
// Drawing comes in two families: the relative one (writecenter, fillarea, drawbox, ...) is
// built on the virtual primitives writeat, chwriteat and attribln, so on a window it lands
// inside the window, clipped; the absolute one (abswritecenter, absfillarea, absdrawbox,
// ...) calls the cell writers directly at screen coordinates. Every primitive writes to the
// current output target vvseg:vvofs, so output follows the virtual screen while it is on.
#pragma once

#include <cstdint>

#include "korva/event_handler.h"
#include "korva/image.h"

namespace korva {

// The hardware cursor as the video service holds it: its cell on the screen (1-based, as
// oScreen::movexy takes it) and its shape, the start and end scan lines (bit 5 of the start
// hides it).
struct cursorstate {
    int x = 1;          // the column
    int y = 1;          // the row
    uint8_t start = 6;  // the first scan line; 20h and above: hidden
    uint8_t end = 7;    // the last scan line
};

}  // namespace korva

// The screen as a drawing surface and an event source (see above).
class oScreen : public event_handler {
  public:
    // A screen object: white on black, filled with spaces by clrscr.
    oScreen();

    // Virtual operations, in table order after event_handler's three.
    virtual void setfgcolor(int c);
    // Sets the background colour (0-15) of clrscr.
    virtual void setbkcolor(int c);
    // The foreground colour of clrscr.
    virtual int getfgcolor();
    // The background colour of clrscr.
    virtual int getbkcolor();
    // Writes s at cell (x, y) in colours fg on bk (a window: its interior cell, clipped).
    virtual void writeat(int x, int y, int fg, int bk, const char* s);
    // Writes s at (x, y), keeping the cells' colours.
    virtual void plainwriteat(int x, int y, const char* s);
    // Writes character ch at (x, y) in fg on bk.
    virtual void chwriteat(int x, int y, int fg, int bk, uchar ch);
    // Writes character ch at (x, y), keeping its colours.
    virtual void plainchwriteat(int x, int y, uchar ch);
    // Darkens cell (x, y) as a shadow does: its character kept, its colour cut to dim on black.
    virtual void writeshadow(int x, int y);
    // Sets the colours of cells x1 to x2 of row y, keeping their characters.
    virtual void attribln(int y, int x1, int x2, int fg, int bk);
    virtual void movexy(int x, int y);     // hardware cursor to screen cell (x, y)
    virtual void wherexy(int& x, int& y);  // the hardware cursor's cell, 1-based like movexy

    // Sets the character clrscr fills with.
    void setfillchar(int c);

    // Video modes and the cursor.
    void setvidmode(int m);  // row m of vmodes; refused modes fall back to the start-up mode
    // 43 rows (350 lines and the 8 x 8 font): 1, or 0 when the adapter refuses.
    int setvga43();
    // 50 rows (the 8 x 8 font over a 25-row screen's 400 lines): 1, or 0 when the adapter is
    // no colour VGA.
    int setvga50();
    // Sets the video mode found at start-up again.
    void restoreoldvmode();
    // Shows the hardware cursor.
    void cursoron();
    // Hides the hardware cursor.
    void cursoroff();
    // Makes the cursor a whole cell.
    void blockcursor();
    // Makes the cursor an underline.
    void linecursor();
    // The hardware cursor's screen cell and shape, whatever object asks, for restorecursor.
    korva::cursorstate savecursor();
    // Puts the hardware cursor back at the cell and in the shape savecursor found (a dialog
    // over a form's field gives the field its cursor back).
    void restorecursor(const korva::cursorstate& c);
    // The screen's width in columns (sWid).
    int getscreenwid();
    // The screen's length in rows (sLen).
    int getscreenlen();
    // The segment of the current output target (the display, or the virtual screen).
    int getvvseg();
    // The offset of the current output target.
    int getvvofs();

    // The relative family.
    void writecenter(int y, int fg, int bk, const char* s);
    // Writes s on row y centred between columns x1 and x2.
    void writebetween(int y, int x1, int x2, int fg, int bk, const char* s);
    // Fills the rectangle (x1, y1) to (x2, y2) with ch in fg on bk.
    void fillarea(int x1, int y1, int x2, int y2, int fg, int bk, uchar ch);
    // Fills the whole object (the screen, or a window's interior) with ch in fg on bk.
    void fillscreen(int fg, int bk, uchar ch);
    // Fills row y with spaces in fg on bk.
    void clearline(int y, int fg, int bk);
    // Fills columns x1 to x2 of row y with spaces.
    void clearline(int y, int x1, int x2, int fg, int bk);
    // Sets the colours of the rectangle (x1, y1) to (x2, y2).
    void attribarea(int x1, int y1, int x2, int y2, int fg, int bk);
    // Sets the colours of the whole object.
    void attribscreen(int fg, int bk);
    // Fills the whole object with the fill character in its colours (setfgcolor, setbkcolor,
    // setfillchar).
    void clrscr();
    // Draws a horizontal line on row y from x1 to x2: style 0 single, 1 double.
    void drawline(int y, int x1, int x2, int fg, int bk, int style);
    // Draws a frame with corners (x1, y1) and (x2, y2): style 0 single, 1 double.
    void drawbox(int x1, int y1, int x2, int y2, int fg, int bk, int style);

    // The absolute family.
    void abswritecenter(int y, int fg, int bk, const char* s);
    // As writebetween, at screen cells.
    void abswritebetween(int y, int x1, int x2, int fg, int bk, const char* s);
    // As fillarea, at screen cells.
    void absfillarea(int x1, int y1, int x2, int y2, int fg, int bk, uchar ch);
    // Fills the whole screen.
    void absfillscreen(int fg, int bk, uchar ch);
    // As clearline, on screen row y.
    void absclearline(int y, int fg, int bk);
    // As clearline, at screen cells.
    void absclearline(int y, int x1, int x2, int fg, int bk);
    // As attribarea, at screen cells.
    void absattribarea(int x1, int y1, int x2, int y2, int fg, int bk);
    // Sets the colours of the whole screen.
    void absattribscreen(int fg, int bk);
    // As clrscr, on the whole screen.
    void absclrscr();
    // As drawline, at screen cells.
    void absdrawline(int y, int x1, int x2, int fg, int bk, int style);
    // As drawbox, at screen cells.
    void absdrawbox(int x1, int y1, int x2, int y2, int fg, int bk, int style);

    // Whole-screen copy, images and the virtual screen.
    void save_screen();
    // Puts the copy save_screen made back on the screen, keeping the copy.
    void show_screen();
    // Puts the copy back on the screen and frees it.
    void restore_screen();
    // Copies the screen cells (x1, y1) to (x2, y2) into a new image im; its cells, or null when the
    // rectangle is empty or no memory could be had.
    uint8_t* save_image(int x1, int y1, int x2, int y2, image& im);
    // Puts image im on the screen with its top-left cell at (x, y); the image is kept.
    void show_image(int x, int y, image im);
    // Puts image im at (x, y) and frees its cells.
    void restore_image(int x, int y, image& im);
    // Starts the virtual screen: a copy of the display that takes all output until it is shown (one
    // at a time, program-wide).
    void activate_virtual();
    // Shows the virtual screen on the display and ends it.
    void deactivate_virtual();
    // Copies the current output target onto the display in one block.
    void display_virtual();

  protected:
    uint8_t* virtualbuf;   // the virtual screen's cells while it is active
    uint8_t* savedscreen;  // the copy made by save_screen
    int16_t fgcolor;       // colours and character of clrscr and absclrscr: the foreground
    int16_t bkcolor;       // the background
    int16_t fillchar;      // the character
};

// 1 while a virtual screen is active (one at a time, program-wide).
extern int16_t virtualon;
