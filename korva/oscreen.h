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

class oScreen : public event_handler {
  public:
    oScreen();

    // Virtual operations, in table order after event_handler's three.
    virtual void setfgcolor(int c);
    virtual void setbkcolor(int c);
    virtual int getfgcolor();
    virtual int getbkcolor();
    virtual void writeat(int x, int y, int fg, int bk, const char* s);
    virtual void plainwriteat(int x, int y, const char* s);
    virtual void chwriteat(int x, int y, int fg, int bk, uchar ch);
    virtual void plainchwriteat(int x, int y, uchar ch);
    virtual void writeshadow(int x, int y);
    virtual void attribln(int y, int x1, int x2, int fg, int bk);
    virtual void movexy(int x, int y);     // hardware cursor to screen cell (x, y)
    virtual void wherexy(int& x, int& y);  // the hardware cursor's cell, 1-based like movexy

    void setfillchar(int c);

    // Video modes and the cursor.
    void setvidmode(int m);  // row m of vmodes; refused modes fall back to the start-up mode
    int setvga43();          // 1 on success, 0 when the adapter refuses
    int setvga50();          // 1 on success, 0 when the adapter is no colour VGA
    void restoreoldvmode();
    void cursoron();
    void cursoroff();
    void blockcursor();
    void linecursor();
    int getscreenwid();
    int getscreenlen();
    int getvvseg();
    int getvvofs();

    // The relative family.
    void writecenter(int y, int fg, int bk, const char* s);
    void writebetween(int y, int x1, int x2, int fg, int bk, const char* s);
    void fillarea(int x1, int y1, int x2, int y2, int fg, int bk, uchar ch);
    void fillscreen(int fg, int bk, uchar ch);
    void clearline(int y, int fg, int bk);
    void clearline(int y, int x1, int x2, int fg, int bk);
    void attribarea(int x1, int y1, int x2, int y2, int fg, int bk);
    void attribscreen(int fg, int bk);
    void clrscr();
    void drawline(int y, int x1, int x2, int fg, int bk, int style);
    void drawbox(int x1, int y1, int x2, int y2, int fg, int bk, int style);

    // The absolute family.
    void abswritecenter(int y, int fg, int bk, const char* s);
    void abswritebetween(int y, int x1, int x2, int fg, int bk, const char* s);
    void absfillarea(int x1, int y1, int x2, int y2, int fg, int bk, uchar ch);
    void absfillscreen(int fg, int bk, uchar ch);
    void absclearline(int y, int fg, int bk);
    void absclearline(int y, int x1, int x2, int fg, int bk);
    void absattribarea(int x1, int y1, int x2, int y2, int fg, int bk);
    void absattribscreen(int fg, int bk);
    void absclrscr();
    void absdrawline(int y, int x1, int x2, int fg, int bk, int style);
    void absdrawbox(int x1, int y1, int x2, int y2, int fg, int bk, int style);

    // Whole-screen copy, images and the virtual screen.
    void save_screen();
    void show_screen();
    void restore_screen();
    uint8_t* save_image(int x1, int y1, int x2, int y2, image& im);
    void show_image(int x, int y, image im);
    void restore_image(int x, int y, image& im);
    void activate_virtual();
    void deactivate_virtual();
    void display_virtual();

  protected:
    uint8_t* virtualbuf;   // the virtual screen's cells while it is active
    uint8_t* savedscreen;  // the copy made by save_screen
    int16_t fgcolor;       // colours and character of clrscr and absclrscr
    int16_t bkcolor;
    int16_t fillchar;
};

// 1 while a virtual screen is active (one at a time, program-wide).
extern int16_t virtualon;
