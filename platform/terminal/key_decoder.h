// Terminal keys and mouse reports to PC events.
//
// The decoder is fed what the host reads, one value at a time: bytes, and the KEY_ codes of
// the sequences the terminal description names (ncurses' numbers, found by the host's
// key_table). It gives the PC's events: ordinary characters as their code page 437 byte
// (UTF-8 decoded where the locale is UTF-8, else the letter the locale's encoding gives a
// byte from A0h; a letter CP437 lacks as its nearest letters, another character it lacks as
// refused: typed_keys.h), Backspace 8 whether the terminal sends
// BS or DEL, Enter 13, Tab 9, Ctrl+letters 1-26, a lone Esc 27, and the extended keys as 0
// and the PC scan code.
//
// Sequences the description does not name arrive as bytes and are read here as xterm sends
// them: CSI keys (ESC [ number ; modifier final) and SS3 keys (ESC O final), and the mouse
// reports, SGR ("\e[<b;x;yM", release "m") and X10 ("\e[M" and three bytes; in a UTF-8
// locale a coordinate may come as a two-byte character, as mode 1005 sends it), which go to
// mouse_reports. Alt arrives as an Esc prefix (ESC and a key found waiting right behind it)
// or in the terminal's modifier parameter (ESC [ 1 ; 3 A); an Alt key the PC has gives its
// code, others are dropped. Never from the 8th bit: a byte that starts no character, or a
// character cut short, is dropped, whatever letter its lower bits would make (in Add Books a
// stray C1h would otherwise push Accept as Alt+A). A sequence that means no PC key is read
// to its end and dropped: nothing inside a sequence is ever taken for a key of its own.
//
// A key arriving while a mouse button is reported down lets every button go up first (the
// press's release was lost, or the user types with a button held): the PC's poll reads no
// key while a button is down, and a key must never wait for the mouse.
//
// What terminals send that is never a key:
// - Control strings, the answers to colour, status and graphics queries: OSC (ESC ]), DCS
//   (ESC P), SOS (ESC X), PM (ESC ^) and APC (ESC _), ended by ST (ESC \ or the C1 byte 9Ch),
//   by BEL for OSC, or cut short by CAN or SUB (consumed) or by an Esc (which begins the next
//   sequence, as in terminals' own parsers). They are dropped as they stream, whatever their
//   length: only the first bytes of a DCS are kept, to read the answers the host asked for.
//   ESC P or ESC X with nothing behind it in its read, or with one letter (a terminal's DCS
//   begins with a digit or a sign), is Alt+P or Alt+X typed, and then that letter.
// - Answers to queries (terminal_replies) are taken only while the host waits for its own
//   (`expect_replies`), up to the primary device attributes it asks last; at other times
//   they are another program's, late, and are dropped like any string. A cursor position
//   report (CSI row ; column R) is never asked for and always dropped: F3 with modifiers,
//   which xterm sends as CSI 1 ; m R, the same bytes as the report for row 1, is read only
//   in the form the host asks xterm for, CSI > 1 ; m R.
// - The 8-bit C1 controls, with what belongs to them: CSI (9Bh) to its final byte, SS2 and
//   SS3 (8Eh, 8Fh) with the next character, the strings DCS, SOS, OSC, PM, APC (90h, 98h,
//   9Dh, 9Eh, 9Fh) to their end; the others alone. The host never asks for 8-bit controls,
//   so a terminal sends them only as a stray answer: even a key in that form is dropped. In
//   a UTF-8 locale they come as the characters U+0080-U+009F (C2h 9Bh for CSI) and are read
//   so; a lone byte 80h-9Fh there starts no character, and is read as the same C1 control,
//   as in other locales, so that its parameters are not typed.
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

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/terminal/mouse_reports.h"

namespace pc::term {

// What the terminal answered to the host's queries, read from its answers (never keys).
struct terminal_replies {
    int cursor_style = -1;    // the DECSCUSR number a DECRQSS " q" answer gave; -1: none yet
    int paste_mode = -1;      // DECRQM of mode 2004: 0 unknown to it, 1-4 it has it; -1: none
    std::string version;      // XTVERSION's name and version ("XTerm(379)"); "" for none
    bool attributes = false;  // a primary device attributes answer (CSI ? ... c) came
};

// The CP437 letter of each byte from 80h in the locale's 8-bit encoding; 0 where it has none.
using eight_bit_letters = std::array<uint8_t, 128>;

class key_decoder {
  public:
    // The bytes the terminal description gives key code `code`, for codes the decoder does
    // not know (modified keys a description names under extended names), or "".
    using sequence_of = std::function<std::string(int code)>;

    // Characters a paste delivers at most; the rest of a longer paste is dropped.
    static constexpr int kMostPasted = 4096;

    // `kmous_sgr`: the description's mouse prefix (KEY_MOUSE) is the SGR form "\e[<"; else
    // it is the X10 form "\e[M".
    // `letters`: what a byte from 80h is outside UTF-8.
    key_decoder(bool utf8, bool kmous_sgr, sequence_of lookup = {}, eight_bit_letters letters = {});

    // Decodes one value: a byte, or a description's key code (ERR is ignored).
    void feed(int c, std::vector<input_event>& out);
    // The host has asked its queries and waits for the answers (true), or no longer does.
    void expect_replies(bool on);
    bool expecting_replies() const { return awaiting_; }
    // Every button reported down goes up where the pointer was last reported (no report of
    // the mouse came for long: its release was lost).
    void let_go(std::vector<input_event>& out);
    // Nothing more is waiting now. True while a sequence is still open.
    bool idle(std::vector<input_event>& out);
    // The rest of an open sequence did not come: it is dropped (an incomplete UTF-8
    // character too); a paste ends.
    void expire(std::vector<input_event>& out);

    const mouse_reports& mouse() const { return mouse_; }
    const terminal_replies& replies() const { return replies_; }
    bool pasting() const { return pasting_; }
    // Inside a control string: skips its text up to the next byte that may end it (or must be
    // read one at a time), at most `n` bytes from `p`; how many it skipped, 0 outside one.
    // So a string of any length costs a scan, not a step a byte.
    std::size_t skip_string(const unsigned char* p, std::size_t n);
    // An Esc is the last thing read, with nothing after it yet.
    bool at_escape() const { return !pasting_ && state_ == state::esc; }
    // Where a key's sequence may begin: between keys, or right after an Esc (Alt).
    bool at_key_start() const {
        return !pasting_ && (state_ == state::ground || state_ == state::esc);
    }

  private:
    enum class state { ground, esc, csi, linux_fkey, ss3, utf8, x10, control_string };
    enum class paste_state { text, esc, csi, ss3 };
    static constexpr int kMaxParams = 16;
    static constexpr int kKeptOfString = 32;  // bytes of a DCS kept to read an answer

    void step(int c, std::vector<input_event>& out);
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
    void c1_control(int c);
    void finish_csi(int final, std::vector<input_event>& out);
    void begin(state s, bool alt);
    void begin_string(int introducer, bool seven_bit);

    bool utf8_, kmous_sgr_;
    sequence_of lookup_;
    eight_bit_letters letters_;
    bool awaiting_ = false;  // the host waits for the answers to its queries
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
    int inter_ = 0;       // the intermediate byte
    bool empty_ = false;  // a parameter without digits
    int ndigits_ = 0;     // digits of the parameter so far
    // SS3: a modifier digit; UTF-8: the character so far and the bytes still to come.
    int ss3_mod_ = 0;
    bool ss3_any_ = false;
    char32_t u_ = 0;
    int more_ = 0, got_ = 0;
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
    int str_first_ = 0;  // the first byte of its text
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
