// oIO: a data-entry form of up to 255 one-line fields inside a window.
//
// Each field is a label at a window-relative place followed by a text area of `maxlen`
// columns; an optional message shows on the message line while the field is current. The
// current field is drawn in its own colours and holds the cursor. Typing inserts or
// overtypes (Ins toggles); Enter and Down go to the field's `next`, Up and Ctrl+O to its
// `prev`; a click on a field's label or text makes it current. Esc and F10 end the form.
//
// In a full field the cursor stops on the last column while `textpos` (where typing and
// deleting act) is at the end of the text.
//
// A field takes as text the printable characters of code page 437 (istextkey): codes 32 to
// 126 and 128 to 254, the accented letters among them, as a PC with a national keyboard types
// them. Control codes, 127, 255 (a blank that is not a space) and the extended keys stay keys.
//
// The window is a virtual base, shared with oButton in a form with buttons. The handlers here
// do not ask the window first: the program class calls the window's handler, then the form's,
// then the buttons'.
//
// Results (`command`): none (not a form event), finished (Esc or F10), edited (text edited
// or the cursor moved within the field), field_picked (the mouse made another field
// current), next_field / prev_field, field_emptied (Ctrl+Y), cursor_right, cursor_left.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "korva/owindow.h"
#include "korva/texts.h"

struct fieldrec {
    std::unique_ptr<char[]> message;  // empty for none
    std::unique_ptr<char[]> label;
    std::unique_ptr<char[]> text;  // maxlen + 1 bytes
    int16_t x, y;                  // window-relative place of the label
    int16_t maxlen;
    int16_t fg, bk;      // the field's colours of the moment
    int16_t next, prev;  // field numbers; out of range means stay
};

class oIO : virtual public oWindow {
  public:
    static constexpr int maxfields = 255;

    oIO();
    ~oIO() override;

    virtual void display_message();  // the current field's message at (messx, messy)
    virtual void clear_message();    // blanks it again
    void display_info() override;    // display_form
    int handle_mouse_event() override;
    int handle_key_event() override;

    // Colours of labels, fields, the current field and messages, and the message line's
    // place. Call before addfield: each field takes the field colours when it is added.
    void setIO(int labelfg, int labelbk, int fieldfg, int fieldbk, int curfg, int curbk, int Mfg,
               int Mbk, int messx, int messy);
    // Appends a field; draws nothing. A 256th field is dropped.
    void addfield(int x, int y, int maxlen, int next, int prev, const char* label,
                  const char* message);
    // 1 when a key code is text a field takes, else 0.
    static int istextkey(int code);
    int insertstr(char* s, uchar c, int pos);  // within the current field's maxlen
    int overtpstr(char* s, uchar c, int pos);
    int deletestr(char* s, int pos);
    // The same taking unsigned char strings, or any mix.
    template <textarg::any L, textarg::any M>
    void addfield(int x, int y, int maxlen, int next, int prev, L label, M message) {
        addfield(x, y, maxlen, next, prev, textarg::chars(label), textarg::chars(message));
    }
    template <textarg::writable T>
    int insertstr(T s, uchar c, int pos) {
        return insertstr(textarg::writable_chars(s), c, pos);
    }
    template <textarg::writable T>
    int overtpstr(T s, uchar c, int pos) {
        return overtpstr(textarg::writable_chars(s), c, pos);
    }
    template <textarg::writable T>
    int deletestr(T s, int pos) {
        return deletestr(textarg::writable_chars(s), pos);
    }
    void clearfield(int i);
    void showfield(int i);
    void display_field(int i);
    void display_form();
    void markcurrent();
    void releasecurrent();
    void gonextfield();
    void goprevfield();
    void goendstr();
    void gohomestr();
    int withinfield(int i);
    int whichfield();
    int withinIO();
    void initfieldinfo();
    void clearallfields();
    void goIO();  // handle_events until lastcmd is 1
    // Owned by the form; null outside 1 to numfields. Read as char* or unsigned char*.
    textptr getfield(int i);
    textptr getmessage(int i);
    int numfields();
    int getcurrent();
    int getmessy();
    int getMfg();
    int getMbk();
    void setFfg(int c);
    void setFbk(int c);

  protected:
    int16_t curx;
    int16_t insmode;
    int16_t textpos;
    int16_t homex;
    uint8_t fillch;
    int16_t current;
    int16_t messx, messy;
    int16_t nfields;
    int16_t labelfg, labelbk;
    int16_t fieldfg, fieldbk;
    int16_t curfg, curbk;
    int16_t Mfg, Mbk;
    std::array<std::unique_ptr<fieldrec>, maxfields + 1> fields;  // 1 to nfields

    fieldrec* field(int i) { return i >= 1 && i <= nfields ? fields[i].get() : nullptr; }

  private:
    int lastcol() const;  // the current field's last column
    void setcursorshape();
    void type(uchar c);
};
