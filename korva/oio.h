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

// One field of a form.
struct fieldrec {
    std::unique_ptr<char[]> message;  // empty for none
    std::unique_ptr<char[]> label;    // the label, drawn before the text
    std::unique_ptr<char[]> text;     // maxlen + 1 bytes
    //@{
    // The window-relative place of the label.
    int16_t x, y;
    //@}
    int16_t maxlen;  // the text's width in columns
    //@{
    // The field's colours of the moment.
    int16_t fg, bk;
    //@}
    //@{
    // The field numbers Enter and Up go to; out of range means stay.
    int16_t next, prev;
    //@}
};

// A data-entry form in a window (see above).
class oIO : virtual public oWindow {
  public:
    static constexpr int maxfields = 255;  // the most fields a form holds

    // A form of no fields, its colours not yet set (setIO).
    oIO();
    // Frees the fields' texts, labels and messages.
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
    // 1 when a key code is text a field takes (a printable character of code page 437:
    // 32 to 126 and 128 to 254), else 0.
    static int istextkey(int code);
    // Inserts c at pos of s within the current field's maxlen (a full text loses its last
    // character); 1, or 0 when pos is outside the text.
    int insertstr(char* s, uchar c, int pos);
    // Puts c over the character at pos of s; 1, or 0 when pos is not inside s.
    int overtpstr(char* s, uchar c, int pos);
    // Takes the character at pos out of s; 1, or 0 when pos is not inside s.
    int deletestr(char* s, int pos);
    // The same taking unsigned char strings, or any mix.
    template <korva::textarg::any L, korva::textarg::any M>
    void addfield(int x, int y, int maxlen, int next, int prev, L label, M message) {
        addfield(x, y, maxlen, next, prev, korva::textarg::chars(label),
                 korva::textarg::chars(message));
    }
    // insertstr on an unsigned char string or a korva::textptr.
    template <korva::textarg::writable T>
    int insertstr(T s, uchar c, int pos) {
        return insertstr(korva::textarg::writable_chars(s), c, pos);
    }
    // overtpstr on an unsigned char string or a korva::textptr.
    template <korva::textarg::writable T>
    int overtpstr(T s, uchar c, int pos) {
        return overtpstr(korva::textarg::writable_chars(s), c, pos);
    }
    // deletestr on an unsigned char string or a korva::textptr.
    template <korva::textarg::writable T>
    int deletestr(T s, int pos) {
        return deletestr(korva::textarg::writable_chars(s), pos);
    }
    // Fills field i's text area with the fill character in its colours.
    void clearfield(int i);
    // Draws field i's text.
    void showfield(int i);
    // Draws field i's label and text and puts the cursor at its start.
    void display_field(int i);
    // Draws every field, the current one in its colours, with its message.
    void display_form();
    // Draws the current field in the current field's colours.
    void markcurrent();
    // Draws the current field in the field colours again.
    void releasecurrent();
    // Makes the current field's next one current.
    void gonextfield();
    // Makes the current field's previous one current.
    void goprevfield();
    // Puts the cursor behind the current field's text.
    void goendstr();
    // Puts the cursor on the current field's first column.
    void gohomestr();
    // Whether the last mouse event (interior cell) is on field i's label or text area.
    int withinfield(int i);
    // The field the last mouse event is on; 0 for none.
    int whichfield();
    // Whether the last mouse event is on the current field's text (or right behind it).
    int withinIO();
    // Empties every field's text, drawing nothing.
    void initfieldinfo();
    // Empties every field's text and draws the fields again.
    void clearallfields();
    void goIO();  // handle_events until lastcmd is 1
    // Owned by the form; null outside 1 to numfields. Read as char* or unsigned char*.
    korva::textptr getfield(int i);
    // Field i's message; owned by the form, null outside 1 to numfields.
    korva::textptr getmessage(int i);
    // The number of fields.
    int numfields();
    // The number of the current field.
    int getcurrent();
    // The message line's row.
    int getmessy();
    // The messages' foreground.
    int getMfg();
    // The messages' background.
    int getMbk();
    // Sets the current field's foreground.
    void setFfg(int c);
    // Sets the current field's background.
    void setFbk(int c);

  protected:
    int16_t curx;     // the cursor's column
    int16_t insmode;  // 1 inserting, 0 overtyping
    int16_t textpos;  // where typing and deleting act, in the current field's text
    int16_t homex;    // the current field's first text column
    uint8_t fillch;   // the character that fills a field's empty columns
    int16_t current;  // the current field's number
    //@{
    // The message line's place.
    int16_t messx, messy;
    //@}
    int16_t nfields;  // the number of fields
    //@{
    // The labels' colours.
    int16_t labelfg, labelbk;
    //@}
    //@{
    // The fields' colours.
    int16_t fieldfg, fieldbk;
    //@}
    //@{
    // The current field's colours.
    int16_t curfg, curbk;
    //@}
    //@{
    // The messages' colours.
    int16_t Mfg, Mbk;
    //@}
    std::array<std::unique_ptr<fieldrec>, maxfields + 1> fields;  // 1 to nfields

    // Field i, or null outside 1 to nfields.
    fieldrec* field(int i) { return i >= 1 && i <= nfields ? fields[i].get() : nullptr; }

  private:
    int lastcol() const;  // the current field's last column
    void setcursorshape();
    void type(uchar c);
};
