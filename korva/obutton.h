// oButton: up to 255 push buttons inside a window.
//
// Each button is a one-line label at a window-relative place, drawn with a half-block shadow
// on the window's shadow side; the current one is drawn in its highlight colours. A `~` in a
// label marks the next character as the hot letter, drawn in the hot colour; Alt with that
// letter pushes the button. A mouse push sinks the button toward its shadow while held and
// counts only when released over it. Enter and Space push the current button.
//
// The window is a virtual base, so a class that is both a form and a set of buttons owns one
// window. The handlers here do not ask the window first: the program class calls the
// window's handler, and only on none (keys) or press_inside (the mouse, through
// pass_press_inside) these.
//
// Results (`command`): none (not a button event), finished (Esc; pushed = 0), pushed (its
// number in `pushed`), next_button / prev_button (the current button moved).
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "korva/owindow.h"
#include "korva/texts.h"

// One button of a set.
struct buttonrec {
    std::unique_ptr<char[]> label;  // the label as given, `~` included
    //@{
    // The window-relative place of the label's first character.
    int16_t x, y;  // window-relative place of the first character
    //@}
    //@{
    // The colours while not current.
    int16_t fg, bk;  // colours while not current
    //@}
    //@{
    // The colours while current or pressed.
    int16_t hifg, hibk;  // colours while current or pressed
    //@}
    int16_t hotfg;  // the hot letter's foreground
};

// A set of push buttons in a window (see above).
class oButton : virtual public oWindow {
  public:
    static constexpr int maxbuttons = 255;  // the most buttons a set holds

    // A set of no buttons, none pushed.
    oButton();
    // Frees the buttons' copies of their labels.
    ~oButton() override;

    void display_info() override;  // pushed = 0, then display_buttons
    int handle_key_event() override;
    int handle_mouse_event() override;
    int run() override;  // handle_events until lastcmd is 1

    // Appends a button; draws nothing. A 256th button is dropped. The label may also be an
    // unsigned char string.
    void addbutton(const char* label, int x, int y, int fg, int bk, int hifg, int hibk, int hotfg);
    // addbutton taking an unsigned char string or a korva::textptr.
    template <korva::textarg::any T>
    void addbutton(T label, int x, int y, int fg, int bk, int hifg, int hibk, int hotfg) {
        addbutton(korva::textarg::chars(label), x, y, fg, bk, hifg, hibk, hotfg);
    }
    // Takes button i's hot key (Alt with the letter after its `~`) from its label.
    void sethotkey(int i);
    // Draws button i's label in its colours.
    void writelabel(int i);
    // Draws button i's label in its highlight colours.
    void writehilabel(int i);
    // Draws button i's half-block shadow on the window's shadow side.
    void writebuttonshadow(int i);
    // Draws button i: its label and its shadow.
    void writebutton(int i);
    // Blanks button i and its shadow in the window's colours.
    void hidebutton(int i);
    // Draws the current button in its highlight colours.
    void highlight();
    // Draws the current button in its colours again.
    void unhighlight();
    // Draws button i pressed: sunk onto its shadow.
    void pressbutton(int i);
    // Draws the pressed button i up again.
    void releasebutton(int i);
    // Draws every button, the current one highlighted.
    void display_buttons();
    // Makes the next button current (wrapping).
    void gonextbutton();
    // Makes the previous button current (wrapping).
    void goprevbutton();
    // Makes button i current.
    void setcurrent(int i);
    // Whether the last mouse event (interior cell) is on button i or its shadow.
    int withinbutton(int i);
    // The button the last mouse event is on; 0 for none.
    int onwhichbutton();
    int pushbutton();  // follows a press on a button to its release; returns pushed
    // The number of the button last pushed; 0 for none.
    int getpushed();
    // Sets the button last pushed (0 forgets it).
    void setpushed(int v);

  protected:
    int16_t numbuttons;  // the number of buttons
    int16_t current;     // the current (highlighted) button
    int16_t pushed;      // the button last pushed, 0 for none
    int16_t isdown;      // 1 while the left button is held on a button
    int16_t pressed;     // 1 while a button is drawn pressed
    std::array<std::unique_ptr<buttonrec>, maxbuttons + 1> buttons;  // 1 to numbuttons
    std::array<int16_t, maxbuttons + 1> hotkeys;                     // Alt+letter codes, 0 none

  private:
    bool valid(int i) const { return i >= 1 && i <= numbuttons; }
    int visiblelen(int i) const;  // the label's length without its `~`
    void writeface(int i, int fg, int bk);
    void pushbykey(int i);  // sinks button i for a moment and springs it back
};
