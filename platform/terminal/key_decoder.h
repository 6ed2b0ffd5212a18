// Terminal keys and mouse reports to PC events.
//
// The decoder is fed what ncurses' getch returns, one value at a time: bytes, and the KEY_
// codes of the sequences the terminal description names. It gives the PC's events:
// ordinary characters as their code page 437 byte (UTF-8 decoded where the locale is UTF-8; a
// letter CP437 lacks as its nearest letters, another character it lacks as refused:
// typed_keys.h), Backspace 8 whether the terminal sends BS or DEL,
// Enter 13, Tab 9, Ctrl+letters 1-26, a lone Esc 27, and the extended keys as 0 and the PC
// scan code.
//
// Sequences the description does not name arrive as bytes and are read here as xterm sends
// them: CSI keys (ESC [ number ; modifier final) and SS3 keys (ESC O final), and the mouse
// reports, SGR ("\e[<b;x;yM", release "m") and X10 ("\e[M" and three bytes; in a UTF-8
// locale a coordinate may come as a two-byte character, as mode 1005 sends it), which go to
// mouse_reports. Alt arrives as an Esc prefix (ESC and a key ncurses found waiting right
// behind it) or as the 8th bit (a byte that starts no complete UTF-8 character, or any byte
// from 80h in other locales); an Alt key the PC has gives its code, others are dropped. A
// sequence that means no PC key is read to its end and dropped: nothing inside a sequence
// is ever taken for a key of its own.
//
// What terminals send that is never a key:
// - Control strings, the answers to colour, status and graphics queries: OSC (ESC ]), DCS
//   (ESC P), SOS (ESC X), PM (ESC ^) and APC (ESC _), ended by ST (ESC \ or the C1 byte 9Ch),
//   by BEL for OSC, or cut short by CAN or SUB (consumed) or by an Esc (which begins the next
//   sequence, as in terminals' own parsers). They are dropped as they stream, whatever their
//   length: only the first bytes of a DCS are kept, to read a cursor shape answer. ESC P or
//   ESC X with nothing behind it in its read is Alt+P or Alt+X typed.
// - The 8-bit C1 controls, with what belongs to them: CSI (9Bh) to its final byte, SS2 and
//   SS3 (8Eh, 8Fh) with the next character, the strings DCS, SOS, OSC, PM, APC (90h, 98h,
//   9Dh, 9Eh, 9Fh) to their end. The host never asks for 8-bit controls, so a terminal
//   sends them only as a stray answer: even a key in that form is dropped. In a UTF-8
//   locale they come as the characters U+0080-U+009F (C2h 9Bh for CSI) and are read so; a
//   lone byte 80h-9Fh there starts no character, and is read as the same C1 control, as in
//   other locales: the only other thing it could be, Alt with a control character, is a PC
//   key just for 88h (Alt+Backspace) and 8Dh (Alt+Enter), which stay those keys.
// - X10 reports with a coordinate byte 0 (xterm's mark for a cell past 223) are read whole
//   and dropped.
// - Bracketed paste (ESC [ 200 ~ text ESC [ 201 ~): the text arrives as the printable
//   characters it holds, UTF-8 mapped as typed characters are, up to kMostPasted of them;
//   every control inside (Esc, Enter, Tab, an Alt or cursor key sequence) is dropped, so a
//   paste only ever types.
//
// A sequence may arrive split across reads; the decoder keeps its place. When nothing more
// is waiting the host calls `idle`, which ends what is complete (ncurses has already waited
// the escape delay behind an Esc, so an Esc with nothing after it is a lone Esc) and tells
// whether a sequence (a control string, a paste) is still open; if its rest does not come
// soon, `expire` drops it and a paste ends there.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/terminal/mouse_reports.h"

namespace pc::term {

// What the terminal answered to the host's queries, read from its answers (never keys).
struct terminal_replies {
    int cursor_style = -1;    // the DECSCUSR number a DECRQSS " q" answer gave; -1: none yet
    bool attributes = false;  // a primary device attributes answer (CSI ? ... c) came
};

class key_decoder {
  public:
    // The bytes the terminal description gives key code `code`, for codes the decoder does
    // not know (modified keys a description names under extended names), or "".
    using sequence_of = std::function<std::string(int code)>;

    // Characters a paste delivers at most; the rest of a longer paste is dropped.
    static constexpr int kMostPasted = 4096;

    // `kmous_sgr`: the description's mouse prefix (KEY_MOUSE) is the SGR form "\e[<"; else
    // it is the X10 form "\e[M".
    key_decoder(bool utf8, bool kmous_sgr, sequence_of lookup = {});

    // Decodes one value of getch (ERR is ignored).
    void feed(int c, std::vector<input_event>& out);
    // Nothing more is waiting now. True while a sequence is still open.
    bool idle(std::vector<input_event>& out);
    // The rest of an open sequence did not come: it is dropped (an incomplete UTF-8
    // character's first byte is Alt and that byte's lower 7 bits, as the 8th bit means);
    // a paste ends.
    void expire(std::vector<input_event>& out);

    const mouse_reports& mouse() const { return mouse_; }
    const terminal_replies& replies() const { return replies_; }
    bool pasting() const { return pasting_; }
    // Inside a control string or a paste: what follows is no key (or text only) until its
    // end, so it may be read in bulk, byte by byte as it came.
    bool in_bulk() const { return pasting_ || state_ == state::control_string; }
    // An Esc is the last thing read, with nothing after it yet.
    bool at_escape() const { return !pasting_ && state_ == state::esc; }

  private:
    enum class state { ground, esc, csi, linux_fkey, ss3, utf8, x10, control_string };
    enum class paste_state { text, esc, csi, ss3 };
    static constexpr int kMaxParams = 16;
    static constexpr int kKeptOfString = 32;  // bytes of a DCS kept to read an answer

    void ground(int c, std::vector<input_event>& out);
    void after_esc(int c, std::vector<input_event>& out);
    void in_csi(int c, std::vector<input_event>& out);
    void in_ss3(int c, std::vector<input_event>& out);
    void in_utf8(int c, std::vector<input_event>& out);
    void in_x10(int c, std::vector<input_event>& out);
    void x10_value(int v, std::vector<input_event>& out);
    void in_string(int c, std::vector<input_event>& out);
    void end_string(bool terminated);
    void in_paste(int c, std::vector<input_event>& out);
    void paste_text(int c, std::vector<input_event>& out);
    void pasted(int b, std::vector<input_event>& out);
    void special(int c, bool alt, std::vector<input_event>& out);
    void high_byte(int c, bool alt, std::vector<input_event>& out);
    void c1_control(int c, bool raw, std::vector<input_event>& out);
    void finish_csi(int final, std::vector<input_event>& out);
    void begin(state s, bool alt);
    void begin_string(int introducer, bool seven_bit);

    bool utf8_, kmous_sgr_;
    sequence_of lookup_;
    mouse_reports mouse_;
    terminal_replies replies_;

    state state_ = state::ground;
    bool alt_ = false;      // the sequence came after an Esc prefix (Alt)
    bool drop_ = false;     // the sequence came in its 8-bit form: read, but no key
    bool esc_esc_ = false;  // in state esc: two Escs so far
    // CSI: private marker, parameters, intermediates, malformed.
    int private_ = 0;
    int params_[kMaxParams] = {};
    int nparams_ = 0;
    bool digits_ = false, overflow_ = false, intermediate_ = false, odd_ = false;
    bool empty_ = false;  // a parameter without digits
    int ndigits_ = 0;     // digits of the parameter so far
    // SS3: a modifier digit; UTF-8: the character so far and the bytes still to come.
    int ss3_mod_ = 0;
    bool ss3_any_ = false;
    char32_t u_ = 0;
    int lead_ = 0, more_ = 0, got_ = 0;
    // X10: the report's values so far; a two-byte character's first byte.
    int x10_[3] = {};
    int x10_n_ = 0;
    int x10_lead_ = 0;
    // A control string: its introducer (the 7-bit letter: P X ] ^ _), whether it came as
    // ESC and that letter, an Esc just read inside it, the UTF-8 character's first byte and
    // the bytes still to come, and the first bytes of its text.
    int str_kind_ = 0;
    bool str_seven_ = false, str_esc_ = false;
    int str_lead_ = 0, str_more_ = 0;
    long str_len_ = 0;
    char kept_[kKeptOfString] = {};
    // A paste: where its own small reader is, the end marker's number, a UTF-8 character in
    // it, and the characters delivered.
    bool pasting_ = false;
    paste_state paste_ = paste_state::text;
    int paste_number_ = 0;
    bool paste_odd_ = false;
    char32_t paste_u_ = 0;
    int paste_more_ = 0;
    int pasted_ = 0;
};

// The event for Alt and printable ASCII `c`, if the PC has one (letters and digits, - and
// =, Backspace as 8 or 127 and Enter as 13).
bool alt_key(int c, input_event& out);

}  // namespace pc::term
