// The program's small dialogs: a window of a few centred text lines and one or two push
// buttons, shown centred, movable with the mouse, closable by its close box or Alt+F3, and
// gone again (the screen under it restored) when a button is pushed or it is left.
#pragma once

#include <memory>

#include "korva/obutton.h"
#include "tomehold/colours.h"
#include "tomehold/textwrap.h"

// The part the three dialogs share: the window settings, the handlers (the window first,
// then the buttons) and the loop. While a dialog is up the text cursor of whatever lies
// under it (a form's field) is hidden; it comes back where and as it was when the dialog
// closes.
class dialog : public oButton {
  public:
    // Opens centred, handles events until a button is pushed or the window is left, and
    // closes. The pushed button's number is then in getpushed (0 when none).
    int run() override;
    int handle_key_event() override;
    int handle_mouse_event() override;

  protected:
    // The window in the scheme's colours for this dialog (frame, title).
    dialog(int wid, int len, const colourscheme::dialog& c, const char* title);
    void okbutton(int x, int y);
    void addbutton(const char* label, int x, int y);
    // A text line centred between interior columns 1 and width - 2.
    void centred(int y, int fg, int bk, const char* s);

    bool centre = true;  // run opens the window centred, else where it is placed
};

// " Error Message ": the text and OK below it. The window is as wide as the text plus 4; a
// text wider than the screen allows is wrapped onto more rows (the window one row longer
// for each, OK below the last), so the window never reaches past the screen. It is never
// narrower than its title needs.
class errormessage : public dialog {
  public:
    errormessage();
    explicit errormessage(const char* text);
    void setmessage(const char* text);
    void display_info() override;

  private:
    static constexpr int kMaxLines = 20;
    std::unique_ptr<char[]> msgtext;
    textline lines[kMaxLines] = {};
    int nlines = 0;
};

// " About Tomehold 1.0 ": the program's name and version and who made it.
class aboutbox : public dialog {
  public:
    aboutbox();
    void display_info() override;
};

// " Confirm Exit ": OK (button 1) or Cancel (button 2).
class confirmexit : public dialog {
  public:
    confirmexit();
    void display_info() override;
};

// " New Books ": asked before books are made in a folder that has none: the folder's path
// (code page 437), and OK (button 1: make them) or Cancel (button 2). The window is as wide
// as the path plus 4, at least as Confirm Exit; a longer path is wrapped onto more rows.
class newstorebox : public dialog {
  public:
    explicit newstorebox(const char* folder);
    void display_info() override;

  private:
    static constexpr int kMaxLines = 8;
    std::unique_ptr<char[]> path;
    textline lines[kMaxLines] = {};
    int nlines = 0;
};

// A question in the style of Confirm Exit, for a step that is not the usual one (a sale of
// more copies than are on hand): the text (the window as wide as it needs, at least Confirm
// Exit's 40 columns), OK (button 1) and Cancel (button 2), Cancel highlighted first so that
// Enter alone never takes the step.
class confirmbox : public dialog {
  public:
    confirmbox(const char* title, const char* text);
    void display_info() override;

  private:
    std::unique_ptr<char[]> msgtext;
};

// Shows `text` in an Error Message window until the user dismisses it.
void showerror(const char* text);
// Asks the question of a confirmbox; 1 when the user pushed OK.
int16_t confirm(const char* title, const char* text);
