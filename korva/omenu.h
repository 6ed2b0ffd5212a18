// oMenu: a vertical pick menu of up to 50 one-line options in a window it sizes itself.
//
// Option i lies on interior row i, its text from column gap + 1. A `~` marks the next
// character as the option's hot letter; a text beginning with `-` is a separator, drawn as a
// line and skipped by the arrows. Up and Down move the highlight bar (wrapping), Enter, the
// hot letter (either case; extended keys never match) or a click chooses. Esc does nothing: a
// menu is left by a choice or by closing its window.
//
// Use: construct; setmenu; the window settings wanted; setgap; addoption from top to bottom;
// run; closemenu; getpick. Each addoption sets the window's size (2 * gap + the longest text,
// `~` counted, + 1 columns; options + 2 rows) and makes that its smallest size.
//
// A menu is a window and nothing else, so it derives from oWindow as a plain base.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "korva/owindow.h"
#include "korva/texts.h"

class oMenu : public oWindow {
  public:
    static constexpr int maxoptions = 50;
    static constexpr int chosen = command::chosen;

    // Cannot be dragged, closed, expanded or resized and has a plain header until the
    // program says otherwise.
    oMenu();
    ~oMenu() override;

    int handle_mouse_event() override;
    int handle_key_event() override;
    // Shows the menu centred (once), then handles events until an option is chosen
    // (`chosen`) or the window is closed (`command::finished`). Returns that code; the choice is in
    // getpick.
    int run() override;
    void snaptocenter() override;  // shows the menu centred when it is not shown
    void display_info() override;  // all options, then the bar on the current one

    void setmenu(int x, int y, int fg, int bk, int optfg, int hifg, int hibk, int hotfg, int style);
    void setgap(int g);
    void addoption(const char* text);
    template <textarg::any T>
    void addoption(T text) {  // an unsigned char string, too
        addoption(textarg::chars(text));
    }
    void addtohotlist(int i);
    int largestpick();
    void writeoption(int i, int fg, int bk);
    void makeline(int i);
    int seperator(int i);
    void highlight(int i);
    void unhighlight(int i);
    void openmenu();                        // shows the menu where it is placed
    void closemenu();                       // hides it
    int withinbounds(int x, int y);         // the option on row y when x is an interior column
    int withinbounds(int i, int x, int y);  // i when (x, y) is on option i's row, frame included
    int getpick();
    // The second entry point: shows the menu where it is placed (not centred), clears the
    // last command and handles events until an option is chosen or the window is closed.
    // Returns the number of the option chosen, or 0 when the window was closed.
    int gomenu();

  protected:
    std::array<std::unique_ptr<char[]>, maxoptions + 1> options;  // 1 to numoptions
    std::array<uint8_t, maxoptions + 1> hotlist;                  // as written, 0 for none
    int16_t current;
    int16_t pick;
    int16_t numoptions;
    int16_t optfg;
    int16_t hifg;
    int16_t hibk;
    int16_t hotfg;
    int16_t closed;  // 1 while the menu has not shown its window
    int16_t gap;
    int16_t largest;

  private:
    void drawrow(int i, int fg, int bk);
    int pick_by_mouse();
};
