// The mouse: start-up detection of the driver and class `mouse`, whose operations each issue
// one driver function (software interrupt 33h). Text cell (x, y), 1-based, is driver
// position ((x - 1) * 8, (y - 1) * 8). Without a driver every call is harmless: nothing is
// called and the queries deliver zeros.
#pragma once

#include <cstdint>

#include "platform/regs.h"

extern int16_t amouse;      // result of the reset at start-up: non-zero when a driver answered
extern pc::regblock mregs;  // in and out registers of every driver call

// Resets the mouse driver (function 0) and keeps its answer in amouse; non-zero when there is a
// mouse.
int installmousedriver();
// The program's start: installmousedriver.
int initmouse();

// The mouse driver's functions (see above).
class mouse {
  public:
    // The driver's calls for this object; the driver itself is set up by initmouse.
    mouse() = default;
    virtual void getmouse(int& x, int& y, int& b);  // text cell and button bits
    // Nothing of the driver's state is changed.
    virtual ~mouse() = default;

    // Non-zero when a mouse driver answered at start-up.
    int mouseinstalled();
    int myint();  // calls the driver with mregs; 0 without calling when there is none
    // Resets the driver (function 0).
    void resetmouse();
    // Shows the pointer (function 1; shows and hides count).
    void showmouse();
    // Hides the pointer (function 2).
    void hidemouse();
    // Puts the pointer on text cell (x, y) (function 4).
    void setmouse(int x, int y);
    // Press data of button (0 left, 1 right, 2 middle; function 5): the buttons down now, the
    // presses since last asked, and the driver position (x, y) of the last press.
    void getbuttonpress(int button, int& status, int& count, int& x, int& y);
    // Release data of button (function 6), as getbuttonpress.
    void getbuttonrelease(int button, int& status, int& count, int& x, int& y);
    // The wheel (function 5 for the wheel, BX FFFFh): the buttons down now, the wheel's steps
    // since last asked (toward the user positive, away negative; the driver starts counting
    // again), and the driver position (x, y) of the last step. All 0 without a driver, and
    // steps 0 from a driver without a wheel (haswheel).
    void getwheel(int& status, int& steps, int& x, int& y);
    // 1 when the driver has a wheel (function 11h answers 574Dh with bit 0 of CX), else 0.
    int haswheel();
    // Keeps the pointer between driver columns min and max (function 7; 8 units a cell).
    void hmouselimit(int min, int max);
    // Keeps the pointer between driver rows min and max (function 8).
    void vmouselimit(int min, int max);
    // Sets the text pointer (function 0Ah): type 0 software, a the screen mask, b the pointer mask.
    void settextcursor(int type, int a, int b);
    // Sets the mickeys per 8 pixels, horizontal and vertical (function 0Fh).
    void setmickeyratio(int h, int v);
    // Hides the pointer while it is inside the driver rectangle (x1, y1) to (x2, y2), until the
    // next show (function 10h).
    void mouse_exclusion(int x1, int y1, int x2, int y2);
};
