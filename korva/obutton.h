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

struct buttonrec {
    std::unique_ptr<char[]> label;  // the label as given, `~` included
    int16_t x, y;                   // window-relative place of the first character
    int16_t fg, bk;                 // colours while not current
    int16_t hifg, hibk;             // colours while current or pressed
    int16_t hotfg;                  // the hot letter's foreground
};

class oButton : virtual public oWindow {
  public:
    static constexpr int maxbuttons = 255;

    oButton();
    ~oButton() override;

    void display_info() override;  // pushed = 0, then display_buttons
    int handle_key_event() override;
    int handle_mouse_event() override;
    int run() override;  // handle_events until lastcmd is 1

    // Appends a button; draws nothing. A 256th button is dropped. The label may also be an
    // unsigned char string.
    void addbutton(const char* label, int x, int y, int fg, int bk, int hifg, int hibk, int hotfg);
    template <textarg::any T>
    void addbutton(T label, int x, int y, int fg, int bk, int hifg, int hibk, int hotfg) {
        addbutton(textarg::chars(label), x, y, fg, bk, hifg, hibk, hotfg);
    }
    void sethotkey(int i);
    void writelabel(int i);
    void writehilabel(int i);
    void writebuttonshadow(int i);
    void writebutton(int i);
    void hidebutton(int i);
    void highlight();
    void unhighlight();
    void pressbutton(int i);
    void releasebutton(int i);
    void display_buttons();
    void gonextbutton();
    void goprevbutton();
    void setcurrent(int i);
    int withinbutton(int i);
    int onwhichbutton();
    int pushbutton();  // follows a press on a button to its release; returns pushed
    int getpushed();
    void setpushed(int v);

  protected:
    int16_t numbuttons;
    int16_t current;
    int16_t pushed;
    int16_t isdown;
    int16_t pressed;
    std::array<std::unique_ptr<buttonrec>, maxbuttons + 1> buttons;  // 1 to numbuttons
    std::array<int16_t, maxbuttons + 1> hotkeys;                     // Alt+letter codes, 0 none

  private:
    bool valid(int i) const { return i >= 1 && i <= numbuttons; }
    int visiblelen(int i) const;  // the label's length without its `~`
    void writeface(int i, int fg, int bk);
    void pushbykey(int i);  // sinks button i for a moment and springs it back
};
