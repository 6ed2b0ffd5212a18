// Terminal keys and mouse reports to PC events.
//
// The decoder is fed what ncurses' getch returns, one value at a time: bytes, and the KEY_
// codes of the sequences the terminal description names. It gives the PC's events:
// ordinary characters as their code page 437 byte (UTF-8 decoded where the locale is UTF-8;
// characters CP437 lacks are dropped), Backspace 8 whether the terminal sends BS or DEL,
// Enter 13, Tab 9, Ctrl+letters 1-26, a lone Esc 27, and the extended keys as 0 and the PC
// scan code.
//
// Sequences the description does not name arrive as bytes and are read here as xterm sends
// them: CSI keys (ESC [ number ; modifier final) and SS3 keys (ESC O final), and the mouse
// reports, SGR ("\e[<b;x;yM", release "m") and X10 ("\e[M" and three bytes), which go to
// mouse_reports. Alt arrives as an Esc prefix (ESC and a key ncurses found waiting right
// behind it) or as the 8th bit (a byte that starts no complete UTF-8 character, or any byte
// from 80h in other locales); an Alt key the PC has gives its code, others are dropped. A
// sequence that means no PC key is read to its end and dropped: nothing inside a sequence
// is ever taken for a key of its own.
//
// A sequence may arrive split across reads; the decoder keeps its place. When nothing more
// is waiting the host calls `idle`, which ends what is complete (ncurses has already waited
// the escape delay behind an Esc, so an Esc with nothing after it is a lone Esc) and tells
// whether a sequence is still open; if its rest does not come soon, `expire` drops it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/terminal/mouse_reports.h"

namespace pc::term {

class key_decoder {
  public:
    // The bytes the terminal description gives key code `code`, for codes the decoder does
    // not know (modified keys a description names under extended names), or "".
    using sequence_of = std::function<std::string(int code)>;

    // `kmous_sgr`: the description's mouse prefix (KEY_MOUSE) is the SGR form "\e[<"; else
    // it is the X10 form "\e[M".
    key_decoder(bool utf8, bool kmous_sgr, sequence_of lookup = {});

    // Decodes one value of getch (ERR is ignored).
    void feed(int c, std::vector<input_event>& out);
    // Nothing more is waiting now. True while a sequence is still open.
    bool idle(std::vector<input_event>& out);
    // The rest of an open sequence did not come: it is dropped (an incomplete UTF-8
    // character's first byte is Alt and that byte's lower 7 bits, as the 8th bit means).
    void expire(std::vector<input_event>& out);

    const mouse_reports& mouse() const { return mouse_; }

  private:
    enum class state { ground, esc, csi, linux_fkey, ss3, utf8, x10 };
    static constexpr int kMaxParams = 16;

    void ground(int c, std::vector<input_event>& out);
    void after_esc(int c, std::vector<input_event>& out);
    void in_csi(int c, std::vector<input_event>& out);
    void in_ss3(int c, std::vector<input_event>& out);
    void in_utf8(int c, std::vector<input_event>& out);
    void special(int c, bool alt, std::vector<input_event>& out);
    void high_byte(int c, bool alt, std::vector<input_event>& out);
    void finish_csi(int final, std::vector<input_event>& out);
    void begin(state s, bool alt);

    bool utf8_, kmous_sgr_;
    sequence_of lookup_;
    mouse_reports mouse_;

    state state_ = state::ground;
    bool alt_ = false;      // the sequence came after an Esc prefix (Alt)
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
    // X10: the report's bytes so far.
    int x10_[3] = {};
    int x10_n_ = 0;
};

// The event for Alt and printable ASCII `c`, if the PC has one (letters and digits, - and
// =, Backspace as 8 or 127 and Enter as 13).
bool alt_key(int c, input_event& out);

}  // namespace pc::term
