// The mouse: start-up detection of the driver and class `mouse`, whose operations each issue
// one driver function (software interrupt 33h). Text cell (x, y), 1-based, is driver
// position ((x - 1) * 8, (y - 1) * 8). Without a driver every call is harmless: nothing is
// called and the queries deliver zeros.
#pragma once

#include <cstdint>

#include "platform/regs.h"

extern int16_t amouse;      // result of the reset at start-up: non-zero when a driver answered
extern pc::regblock mregs;  // in and out registers of every driver call

int installmousedriver();
int initmouse();

class mouse {
  public:
    mouse() = default;
    virtual void getmouse(int& x, int& y, int& b);  // text cell and button bits
    virtual ~mouse() = default;

    int mouseinstalled();
    int myint();  // calls the driver with mregs; 0 without calling when there is none
    void resetmouse();
    void showmouse();
    void hidemouse();
    void setmouse(int x, int y);
    void getbuttonpress(int button, int& status, int& count, int& x, int& y);
    void getbuttonrelease(int button, int& status, int& count, int& x, int& y);
    void hmouselimit(int min, int max);
    void vmouselimit(int min, int max);
    void settextcursor(int type, int a, int b);
    void setmickeyratio(int h, int v);
    void mouse_exclusion(int x1, int y1, int x2, int y2);
};
