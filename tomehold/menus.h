// The program's four pick menus. Each is an oMenu built by one recipe (white on blue, a cyan
// bar, yellow hot letters, a single-line frame with a close box and a shadow, kept between
// the banner row and the status row); they differ in title and options.
#pragma once

#include "korva/omenu.h"

class mainmenu : public oMenu {
  public:
    mainmenu();
};

class maintmenu : public oMenu {
  public:
    maintmenu();
};

class reportmenu : public oMenu {
  public:
    reportmenu();
};

class setupmenu : public oMenu {
  public:
    setupmenu();
};

// Option numbers, counted from 1 with the separators.
namespace mainpick {
constexpr int transactions = 1, maintenance = 2, reports = 3, setup = 5, about = 6, exit = 8;
}
namespace maintpick {
constexpr int addbooks = 1;
}
