// The program's pick menus. Each is an oMenu built by one recipe (the colour scheme's menu
// colours, a single-line frame with a close box and a shadow, kept between the banner row and
// the status row); they differ in title and options.
#pragma once

#include <functional>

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

// " Change Colors ": the colour schemes, highlight first on scheme `first` (0-based). Esc
// leaves it as its close box does.
class colourmenu : public oMenu {
  public:
    explicit colourmenu(int first);
    int handle_key_event() override;
    // Shows the menu where it is placed and handles events until a scheme is chosen or the
    // window is left; `moved` is called with the scheme (0-based) each time the highlight
    // comes to another one. Returns the scheme chosen, or -1.
    int choose(const std::function<void(int)>& moved);
    // The menu in the menu colours of the scheme in use; shown so when next opened.
    void recolour();
};

// Option numbers, counted from 1 with the separators.
namespace mainpick {
constexpr int transactions = 1, maintenance = 2, reports = 3, setup = 5, about = 6, exit = 8;
}
namespace maintpick {
constexpr int addbooks = 1, deletebooks = 2, editbooks = 3;
}
namespace reportpick {
constexpr int reorder = 1, usage = 2, inventory = 3;
}
namespace setuppick {
constexpr int tall = 1, normal = 2, colours = 3;
}
