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

// A pick menu (see above).
class oMenu : public oWindow {
  public:
    static constexpr int maxoptions = 50;                  // the most options a menu holds
    static constexpr int chosen = korva::command::chosen;  // run's code when an option was chosen

    // Cannot be dragged, closed, expanded or resized and has a plain header until the
    // program says otherwise.
    oMenu();
    // Closes the menu if it is open and frees its options' texts.
    ~oMenu() override;

    int handle_mouse_event() override;
    int handle_key_event() override;
    // Shows the menu centred (once), then handles events until an option is chosen
    // (`chosen`) or the window is closed (`korva::command::finished`). Returns that code; the
    // choice is in getpick.
    int run() override;
    void snaptocenter() override;  // shows the menu centred when it is not shown
    void display_info() override;  // all options, then the bar on the current one

    // The menu's window at screen cell (x, y) (its size comes from the options), its frame in fg on
    // bk (bk also behind the options) with style 0 single or 1 double line; the options in optfg,
    // the highlight bar in hifg on hibk, the hot letters in hotfg.
    void setmenu(int x, int y, int fg, int bk, int optfg, int hifg, int hibk, int hotfg, int style);
    // The columns between the frame and the options' texts, on each side (3 unless set).
    void setgap(int g);
    // Appends an option (copied): `~` before its hot letter, "-" for a separator line; the 51st,
    // and a separator as the first, are dropped.
    void addoption(const char* text);
    // addoption taking an unsigned char string or a korva::textptr.
    template <korva::textarg::any T>
    void addoption(T text) {  // an unsigned char string, too
        addoption(korva::textarg::chars(text));
    }
    // Takes option i's hot letter (the character after its `~`) from its text.
    void addtohotlist(int i);
    // The length of the longest option's text, `~` counted.
    int largestpick();
    // Draws option i's text in fg on bk, its hot letter in the hot colour.
    void writeoption(int i, int fg, int bk);
    // Draws a separator line across interior row i.
    void makeline(int i);
    // 1 when option i is a separator.
    int seperator(int i);
    // Draws option i in the highlight bar.
    void highlight(int i);
    // Draws option i in the options' colours.
    void unhighlight(int i);
    void openmenu();                        // shows the menu where it is placed
    void closemenu();                       // hides it
    int withinbounds(int x, int y);         // the option on row y when x is an interior column
    int withinbounds(int i, int x, int y);  // i when (x, y) is on option i's row, frame included
    // The number of the option chosen last; 0 for none.
    int getpick();
    // The second entry point: shows the menu where it is placed (not centred), clears the
    // last command and handles events until an option is chosen or the window is closed.
    // Returns the number of the option chosen, or 0 when the window was closed.
    int gomenu();

  protected:
    std::array<std::unique_ptr<char[]>, maxoptions + 1> options;  // 1 to numoptions
    std::array<uint8_t, maxoptions + 1> hotlist;                  // as written, 0 for none
    int16_t current;     // the option under the highlight bar
    int16_t pick;        // the option chosen, 0 for none
    int16_t numoptions;  // the number of options
    int16_t optfg;       // the options' foreground
    int16_t hifg;        // the highlight bar's foreground
    int16_t hibk;        // the highlight bar's background
    int16_t hotfg;       // the hot letters' foreground
    int16_t closed;      // 1 while the menu has not shown its window
    int16_t gap;         // columns between the frame and the texts
    int16_t largest;     // the longest text's length

  private:
    void drawrow(int i, int fg, int bk);
    int pick_by_mouse();
};
