#include "platform/terminal/key_decoder.h"

#include <string_view>

#include "platform/cp437.h"
#include "platform/key_names.h"
#include "platform/terminal/ncurses.h"
#include "platform/typed_keys.h"

namespace pc::term {
namespace {

constexpr int kEsc = 27;
constexpr int kBel = 7, kCan = 0x18, kSub = 0x1A;
// The C1 controls that have something behind them.
constexpr int kC1Ss2 = 0x8E, kC1Ss3 = 0x8F, kC1Dcs = 0x90, kC1Sos = 0x98, kC1Csi = 0x9B,
              kC1St = 0x9C, kC1Osc = 0x9D, kC1Pm = 0x9E, kC1Apc = 0x9F;
// A number of more than six digits is no terminal's: its sequence is dropped.
constexpr int kMostDigits = 6;

// xterm's modifier parameter m: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta). The PC knows one
// modifier per key, Alt before Ctrl before Shift; Meta it has not.
bool modifier_of(int m, bool alt, modifier& out) {
    if (m < 1) m = 1;
    if (m > 8) return false;
    int bits = m - 1;
    out = (alt || (bits & 2)) ? modifier::alt
          : (bits & 4)        ? modifier::ctrl
          : (bits & 1)        ? modifier::shift
                              : modifier::none;
    return true;
}

void push_edit(edit_key k, modifier m, std::vector<input_event>& out) {
    out.push_back(input_event::extended(edit_scan_code(k, m)));
}

void push_function(int n, modifier m, std::vector<input_event>& out) {
    uint8_t s = function_scan_code(n, m);
    if (s != 0) out.push_back(input_event::extended(s));
}

bool is_letter(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The editing key of a CSI or SS3 final (A B C D H F), if it is one.
bool final_edit_key(int final, edit_key& k) {
    switch (final) {
        case 'A':
            k = edit_key::up;
            return true;
        case 'B':
            k = edit_key::down;
            return true;
        case 'C':
            k = edit_key::right;
            return true;
        case 'D':
            k = edit_key::left;
            return true;
        case 'H':
            k = edit_key::home;
            return true;
        case 'F':
            k = edit_key::end;
            return true;
        default:
            return false;
    }
}

}  // namespace

bool alt_key(int c, input_event& out) {
    if (c >= '1' && c <= '9') {
        out = input_event::extended(uint8_t(scan::alt_1 + c - '1'));
        return true;
    }
    switch (c) {
        case '0':
            out = input_event::extended(uint8_t(scan::alt_1 + 9));
            return true;
        case '-':
            out = input_event::extended(scan::alt_minus);
            return true;
        case '=':
            out = input_event::extended(scan::alt_equals);
            return true;
        case 8:
        case 127:
            out = input_event::extended(scan::alt_backspace);
            return true;
        case 13:
            out = input_event::extended(scan::alt_enter);
            return true;
        default:
            break;
    }
    if (c > 0 && c < 128) {
        uint8_t s = letter_scan_code(char(c));
        if (s != 0) {
            out = input_event::extended(s);
            return true;
        }
    }
    return false;
}

key_decoder::key_decoder(bool utf8, bool kmous_sgr, sequence_of lookup, eight_bit_letters letters)
    : utf8_(utf8), kmous_sgr_(kmous_sgr), lookup_(std::move(lookup)), letters_(letters) {}

void key_decoder::expect_replies(bool on) {
    awaiting_ = on;
}

void key_decoder::let_go(std::vector<input_event>& out) {
    mouse_.let_go(out);
}

void key_decoder::begin(state s, bool alt) {
    state_ = s;
    alt_ = alt;
    drop_ = false;
    private_ = 0;
    nparams_ = 0;
    params_[0] = 0;
    digits_ = overflow_ = intermediate_ = odd_ = empty_ = false;
    inter_ = 0;
    ndigits_ = 0;
    ss3_mod_ = 0;
    ss3_any_ = false;
    x10_n_ = 0;
    x10_lead_ = 0;
}

void key_decoder::begin_string(int introducer, bool seven_bit) {
    begin(state::control_string, false);
    str_kind_ = introducer;
    str_seven_ = seven_bit;
    str_esc_ = false;
    str_lead_ = str_more_ = 0;
    str_len_ = 0;
}

void key_decoder::feed(int c, std::vector<input_event>& out) {
    if (c == ERR) return;
    const std::size_t before = out.size();
    step(c, out);
    // A key while a button is reported down: the press's release was lost (or the user types
    // with a button held), and the PC would read no key before the release. The buttons go up
    // before the key, so the key is never held back by the mouse.
    if (mouse_.held() == 0) return;
    for (std::size_t i = before; i < out.size(); ++i)
        if (out[i].kind == input_event::key) {
            std::vector<input_event> ups;
            mouse_.let_go(ups);
            out.insert(out.begin() + std::ptrdiff_t(i), ups.begin(), ups.end());
            return;
        }
}

void key_decoder::step(int c, std::vector<input_event>& out) {
    if (pasting_) {
        in_paste(c, out);
        return;
    }
    switch (state_) {
        case state::ground:
            ground(c, out);
            return;
        case state::esc:
            after_esc(c, out);
            return;
        case state::csi:
            in_csi(c, out);
            return;
        case state::linux_fkey:
            // The linux console's F1-F5: ESC [ [ A-E.
            state_ = state::ground;
            if (c >= 'A' && c <= 'E') {
                if (!drop_) push_function(c - 'A' + 1, alt_ ? modifier::alt : modifier::none, out);
            } else if (c < 0x40 || c > 0x7E) {
                ground(c, out);
            }
            return;
        case state::ss3:
            in_ss3(c, out);
            return;
        case state::utf8:
            in_utf8(c, out);
            return;
        case state::x10:
            in_x10(c, out);
            return;
        case state::control_string:
            in_string(c, out);
            return;
    }
}

void key_decoder::in_x10(int c, std::vector<input_event>& out) {
    if (x10_lead_ != 0) {
        int lead = x10_lead_;
        x10_lead_ = 0;
        if (c >= 0x80 && c <= 0xBF) {  // a coordinate above 95 as mode 1005 sends it
            x10_value(((lead & 0x1F) << 6) | (c & 0x3F), out);
            return;
        }
        // No continuation: the first byte was a plain X10 byte, and this one comes next.
        x10_value(lead, out);
        feed(c, out);
        return;
    }
    if (c > 255 || (c > 0 && c < 32)) {  // no report byte: the report is broken off
        state_ = state::ground;
        ground(c, out);
        return;
    }
    if (utf8_ && c >= 0xC2 && c <= 0xDF) {
        x10_lead_ = c;
        return;
    }
    x10_value(c, out);
}

void key_decoder::x10_value(int v, std::vector<input_event>& out) {
    x10_[x10_n_++] = v;
    if (x10_n_ < 3) return;
    state_ = state::ground;
    // A coordinate byte 0 is xterm's "past the last cell it can say": no position at all.
    if (!drop_ && x10_[1] != 0 && x10_[2] != 0) mouse_.x10(x10_[0], x10_[1], x10_[2], out);
}

void key_decoder::in_string(int c, std::vector<input_event>& out) {
    if (c >= KEY_MIN) {
        // ncurses read an Esc and a key's sequence: the Esc ended the string.
        end_string(false);
        special(c, false, out);
        return;
    }
    if (str_esc_) {
        str_esc_ = false;
        if (c == '\\') {  // ST
            end_string(true);
            return;
        }
        // An Esc ends the string and begins what follows.
        end_string(false);
        begin(state::esc, false);
        esc_esc_ = false;
        after_esc(c, out);
        return;
    }
    if (str_more_ > 0) {
        if (c >= 0x80 && c <= 0xBF) {
            if (str_lead_ == 0xC2 && c == kC1St) {  // U+009C: ST as a UTF-8 character
                end_string(true);
                return;
            }
            if (--str_more_ == 0) str_lead_ = 0;
            ++str_len_;
            return;
        }
        str_more_ = 0;  // a broken character: this byte stands for itself
        str_lead_ = 0;
    }
    if (c == kEsc) {
        str_esc_ = true;
        return;
    }
    if (c == kCan || c == kSub || (c == kBel && str_kind_ == ']') || c == kC1St) {
        end_string(c != kCan && c != kSub);
        return;
    }
    if (const int more = pc::utf8_follows(uint8_t(c)); utf8_ && more > 0) {
        str_lead_ = c;
        str_more_ = more;
    }
    if (str_len_ == 0) str_first_ = c;
    if (str_kind_ == 'P' && str_len_ < kKeptOfString) kept_[str_len_] = char(c);
    if (str_len_ < 0x7FFFFFFF) ++str_len_;
}

std::size_t key_decoder::skip_string(const unsigned char* p, std::size_t n) {
    if (pasting_ || state_ != state::control_string || str_esc_ || str_more_ > 0 || str_len_ == 0 ||
        (str_kind_ == 'P' && str_len_ < kKeptOfString))
        return 0;
    // The bytes that end a string or begin a UTF-8 character (inside which 9Ch is no ST).
    static const auto stops = [] {
        std::array<uint8_t, 256> t{};
        for (int c : {kEsc, kBel, kCan, kSub, kC1St}) t[std::size_t(c)] = 1;
        for (int c = 0xC2; c <= 0xF4; ++c) t[std::size_t(c)] = 2;
        return t;
    }();
    const uint8_t mask = utf8_ ? 3 : 1;
    std::size_t i = 0;
    while (i < n && (stops[p[i]] & mask) == 0) ++i;
    str_len_ = str_len_ + long(i) < 0x7FFFFFFF ? str_len_ + long(i) : 0x7FFFFFFF;
    return i;
}

// A DCS that ended with ST, while the host waits for the answers to its queries, may be
// one: to DECRQSS " q" "1$r" (some terminals say "0$r" for a valid request), the DECSCUSR
// number, " q"; to XTVERSION ">|" and the terminal's name and version. At any other time
// it is no answer of the host's and is dropped.
void key_decoder::end_string(bool terminated) {
    state_ = state::ground;
    if (!awaiting_ || !terminated || str_kind_ != 'P' || str_len_ > kKeptOfString) return;
    std::string_view t(kept_, std::size_t(str_len_));
    if (t.substr(0, 2) == ">|") {
        replies_.version = std::string(t.substr(2));
        return;
    }
    if (!t.empty() && (t[0] == '0' || t[0] == '1')) t.remove_prefix(1);
    if (t.size() < 4 || t.substr(0, 2) != "$r" || t.substr(t.size() - 2) != " q") return;
    t = t.substr(2, t.size() - 4);
    if (t.size() > 2) return;
    int n = 0;
    for (char d : t) {
        if (d < '0' || d > '9') return;
        n = n * 10 + (d - '0');
    }
    replies_.cursor_style = n;
}

void key_decoder::in_paste(int c, std::vector<input_event>& out) {
    if (c >= KEY_MIN) {  // a key's sequence inside the text: no text
        paste_ = paste_state::text;
        return;
    }
    switch (paste_) {
        case paste_state::esc:
            paste_ = paste_state::text;
            if (c == '[') {
                paste_ = paste_state::csi;
                paste_number_ = 0;
                paste_odd_ = false;
                return;
            }
            if (c == 'O') {
                paste_ = paste_state::ss3;
                return;
            }
            break;  // the Esc is dropped; what follows it is text
        case paste_state::ss3:
            paste_ = paste_state::text;
            if (c >= 0x40 && c <= 0x7E) return;  // an SS3 key, dropped
            break;
        case paste_state::csi:
            if (c >= '0' && c <= '9') {
                if (paste_number_ < 100000) paste_number_ = paste_number_ * 10 + (c - '0');
                return;
            }
            if (c >= 0x20 && c <= 0x3F) {
                paste_odd_ = true;
                return;
            }
            paste_ = paste_state::text;
            if (c >= 0x40 && c <= 0x7E) {  // a whole sequence, dropped; or the end
                if (c == '~' && !paste_odd_ && paste_number_ == 201) pasting_ = false;
                return;
            }
            break;
        case paste_state::text:
            break;
    }
    paste_text(c, out);
}

void key_decoder::paste_text(int c, std::vector<input_event>& out) {
    if (paste_more_ > 0) {
        if (c >= 0x80 && c <= 0xBF) {
            paste_u_ = (paste_u_ << 6) | char32_t(c & 0x3F);
            if (--paste_more_ == 0 && (paste_u_ < 0x80 || paste_u_ > 0x9F)) {
                // As typed: a letter the code page lacks as its nearest letters; a C1
                // control is no text.
                std::vector<input_event> keys;
                typed_events(paste_u_, keys);
                for (const input_event& e : keys) {
                    if (pasted_ >= kMostPasted) break;
                    ++pasted_;
                    out.push_back(e);
                }
            }
            return;
        }
        paste_more_ = 0;  // a broken character is dropped
    }
    if (c == kEsc) {
        paste_ = paste_state::esc;
        return;
    }
    if (c < 0x80) {
        pasted(c, out);
        return;
    }
    if (!utf8_) {  // another locale: the letter its encoding gives the byte, if any
        if (c <= 0xFF && letters_[std::size_t(c - 0x80)] != 0)
            pasted(letters_[std::size_t(c - 0x80)], out);
        return;
    }
    const int more = pc::utf8_follows(uint8_t(c));
    if (more > 0) {
        paste_more_ = more;
        paste_u_ = char32_t(c & (0x3F >> more));
    }
    // Other bytes from 80h begin no character: no text.
}

// One character of a paste: text only (a CP437 code from 32, not DEL).
void key_decoder::pasted(int b, std::vector<input_event>& out) {
    if (b < 32 || b == 127 || b > 255 || pasted_ >= kMostPasted) return;
    ++pasted_;
    out.push_back(input_event::byte(uint8_t(b)));
}

void key_decoder::ground(int c, std::vector<input_event>& out) {
    if (c == kEsc) {
        begin(state::esc, false);
        esc_esc_ = false;
        return;
    }
    if (c >= KEY_MIN) {
        special(c, false, out);
        return;
    }
    if (c >= 0x80) {
        high_byte(c, false, out);
        return;
    }
    switch (c) {
        case 0:
            out.push_back(input_event::extended(0x03));  // Ctrl+@ as on the PC
            return;
        case 127:
            out.push_back(input_event::byte(8));  // Backspace sending DEL
            return;
        default:
            if (c > 0) out.push_back(input_event::byte(uint8_t(c)));
            return;
    }
}

void key_decoder::after_esc(int c, std::vector<input_event>& out) {
    if (c == '[') {
        begin(state::csi, esc_esc_);
        return;
    }
    if (c == 'O') {
        begin(state::ss3, esc_esc_);
        return;
    }
    if (!esc_esc_ && (c == 'P' || c == 'X' || c == ']' || c == '^' || c == '_')) {
        begin_string(c, true);
        return;
    }
    if (esc_esc_) {
        // Two Escs and no sequence: the first was a key of its own.
        out.push_back(input_event::byte(kEsc));
        esc_esc_ = false;
        after_esc(c, out);
        return;
    }
    if (c == kEsc) {
        esc_esc_ = true;
        return;
    }
    state_ = state::ground;
    if (c >= KEY_MIN) {
        special(c, true, out);
        return;
    }
    if (c >= 0x80) {
        high_byte(c, true, out);
        return;
    }
    input_event e;
    if (alt_key(c, e)) out.push_back(e);
}

void key_decoder::in_csi(int c, std::vector<input_event>& out) {
    bool first = nparams_ == 0 && !digits_ && private_ == 0 && !intermediate_ && !odd_;
    if (first && c == '[') {
        state_ = state::linux_fkey;
        return;
    }
    if (c >= 0x30 && c <= 0x3F && intermediate_) {  // parameters after intermediates
        odd_ = true;
        return;
    }
    if (c >= '0' && c <= '9') {
        if (++ndigits_ > kMostDigits)
            overflow_ = true;
        else if (nparams_ < kMaxParams)
            params_[nparams_] = params_[nparams_] * 10 + (c - '0');
        digits_ = true;
        return;
    }
    if (c == ';' || c == ':') {
        if (!digits_) empty_ = true;
        if (nparams_ < kMaxParams) ++nparams_;
        if (nparams_ < kMaxParams) params_[nparams_] = 0;
        digits_ = false;
        ndigits_ = 0;
        return;
    }
    if (c >= 0x3C && c <= 0x3F) {  // < = > ?: a private marker, first of all only
        if (first)
            private_ = c;
        else
            odd_ = true;
        return;
    }
    if (c >= 0x20 && c <= 0x2F) {
        if (intermediate_) odd_ = true;  // no answer the host reads has two
        intermediate_ = true;
        inter_ = c;
        return;
    }
    if (c >= 0x40 && c <= 0x7E) {
        if (nparams_ > 0 && !digits_) empty_ = true;
        if (nparams_ < kMaxParams && (digits_ || nparams_ > 0)) ++nparams_;
        state_ = state::ground;
        finish_csi(c, out);
        return;
    }
    // A control character, a byte from 80h or a key: the sequence is broken off, dropped.
    state_ = state::ground;
    ground(c, out);
}

void key_decoder::finish_csi(int final, std::vector<input_event>& out) {
    int n = nparams_ < kMaxParams ? nparams_ : kMaxParams;
    if (odd_) return;
    if (awaiting_ && !drop_ && !overflow_ && private_ == '?') {
        // The answers to the host's start-up queries: DECRQM of bracketed paste (CSI ? 2004 ;
        // n $ y), then the primary device attributes, asked last, so all answers are in.
        if (intermediate_ && inter_ == '$' && final == 'y' && n == 2 && params_[0] == 2004)
            replies_.paste_mode = params_[1];
        if (!intermediate_ && final == 'c') {
            replies_.attributes = true;
            awaiting_ = false;
        }
        return;
    }
    if (intermediate_) return;
    if (private_ == 0 && final == 'M' && n == 0) {  // an X10 report's three bytes follow
        bool drop = drop_;
        begin(state::x10, false);
        drop_ = drop;
        return;
    }
    if (drop_) return;
    if (private_ == '<') {
        if ((final == 'M' || final == 'm') && n == 3 && !overflow_ && !empty_)
            mouse_.sgr(params_[0], params_[1], params_[2], final == 'm', out);
        return;
    }
    // xterm's modified function keys marked as its own (modifyFunctionKeys 3, which the host
    // asks for): CSI > number ; modifier final, as without the mark.
    const bool marked =
        private_ == '>' && n == 2 && (final == '~' || (final >= 'P' && final <= 'S'));
    if ((private_ != 0 && !marked) || overflow_) return;
    // CSI row ; column R is a cursor position report, the answer to a query the host never
    // sends: another program's, late. Unmarked, F3 with modifiers (CSI 1 ; m R) has the same
    // bytes as the report of row 1, so it is taken for a report too.
    if (final == 'R' && !marked) return;
    if (final == '~' && n == 1 && params_[0] == 200) {  // a bracketed paste begins
        pasting_ = true;
        paste_ = paste_state::text;
        paste_more_ = 0;
        pasted_ = 0;
        return;
    }
    int number = n >= 1 ? params_[0] : 0;
    modifier m;
    if (!modifier_of(n >= 2 ? params_[1] : 1, alt_, m)) return;
    if (n > 2) return;
    edit_key k;
    if (final_edit_key(final, k)) {
        if (number <= 1) push_edit(k, m, out);
        return;
    }
    if (final >= 'P' && final <= 'S') {
        if (number <= 1) push_function(final - 'P' + 1, m, out);
        return;
    }
    if (final == 'Z') {
        if (n == 0) out.push_back(input_event::extended(scan::shift_tab));
        return;
    }
    if (final != '~') return;
    switch (number) {
        case 1:
        case 7:
            push_edit(edit_key::home, m, out);
            return;
        case 2:
            push_edit(edit_key::ins, m, out);
            return;
        case 3:
            push_edit(edit_key::del, m, out);
            return;
        case 4:
        case 8:
            push_edit(edit_key::end, m, out);
            return;
        case 5:
            push_edit(edit_key::pgup, m, out);
            return;
        case 6:
            push_edit(edit_key::pgdn, m, out);
            return;
        default:
            break;
    }
    // F1-F12 as 11-15, 17-21, 23, 24.
    static constexpr int kFunctionNumbers[12] = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24};
    for (int f = 0; f < 12; ++f)
        if (kFunctionNumbers[f] == number) push_function(f + 1, m, out);
}

void key_decoder::in_ss3(int c, std::vector<input_event>& out) {
    if (c >= '0' && c <= '9') {  // older xterms: ESC O 5 P for Ctrl+F1
        ss3_mod_ = ss3_mod_ * 10 + (c - '0');
        if (ss3_mod_ > 99) ss3_mod_ = 99;
        ss3_any_ = true;
        return;
    }
    if (c < 0x40 || c > 0x7E) {
        state_ = state::ground;
        if (!ss3_any_ && !drop_) {
            // ESC O and then no final: Alt+O.
            input_event e;
            if (alt_key('O', e)) out.push_back(e);
        }
        ground(c, out);
        return;
    }
    state_ = state::ground;
    modifier m;
    if (drop_ || !modifier_of(ss3_mod_, alt_, m)) return;
    edit_key k;
    if (final_edit_key(c, k)) {
        push_edit(k, m, out);
    } else if (c >= 'P' && c <= 'S') {
        push_function(c - 'P' + 1, m, out);
    } else if (c == 'M') {
        out.push_back(input_event::byte(13));  // keypad Enter
    } else if (c >= 'j' && c <= 'y') {
        out.push_back(input_event::byte(uint8_t("*+,-./0123456789"[c - 'j'])));  // keypad
    } else if (c == 'X') {
        out.push_back(input_event::byte('='));
    }
}

void key_decoder::high_byte(int c, bool alt, std::vector<input_event>& out) {
    if (c >= 0x80 && c <= 0x9F) {
        c1_control(c);
        return;
    }
    if (utf8_) {
        const int more = pc::utf8_follows(uint8_t(c));
        if (more > 0) {
            begin(state::utf8, alt);
            more_ = more;
            got_ = 0;
            u_ = char32_t(c & (0x3F >> more));
        }
        // A byte that starts no character is no key: dropped (never Alt).
        return;
    }
    // Another locale: the letter the terminal's encoding gives the byte, if any.
    const uint8_t b = letters_[std::size_t(c - 0x80)];
    if (!alt && b >= 32 && b != 127) out.push_back(input_event::byte(b));
}

// A C1 control: a byte 80h-9Fh, or the character U+0080-U+009F in UTF-8. What has something
// behind it is read with it and dropped; the others are dropped alone.
void key_decoder::c1_control(int c) {
    switch (c) {
        case kC1Csi:
            begin(state::csi, false);
            drop_ = true;
            return;
        case kC1Ss2:
        case kC1Ss3:
            begin(state::ss3, false);
            drop_ = true;
            return;
        case kC1Dcs:
        case kC1Sos:
        case kC1Osc:
        case kC1Pm:
        case kC1Apc:
            begin_string(c - 0x40, false);  // as its 7-bit form, ESC and that letter
            return;
        default:
            return;
    }
}

void key_decoder::in_utf8(int c, std::vector<input_event>& out) {
    if (c < 0x80 || c > 0xBF) {
        // Not a continuation: the character is broken and dropped; this byte comes next.
        state_ = state::ground;
        ground(c, out);
        return;
    }
    u_ = (u_ << 6) | char32_t(c & 0x3F);
    if (++got_ < more_) return;
    state_ = state::ground;
    if (u_ >= 0x80 && u_ <= 0x9F) {
        c1_control(int(u_));
        return;
    }
    if (alt_) return;  // Alt and a character the PC has no Alt key for
    // A character is typed text, never a control: the PC's glyphs for the codes below 32
    // and 127 (a pasted ♪ is code 13) would arrive as Enter, Backspace or Del. A letter the
    // code page lacks comes as its nearest letters, another character as refused.
    typed_events(u_, out);
}

void key_decoder::special(int c, bool alt, std::vector<input_event>& out) {
    if (c == KEY_MOUSE) {
        if (kmous_sgr_) {
            begin(state::csi, false);
            private_ = '<';
        } else {
            begin(state::x10, false);
        }
        return;
    }
    modifier am = alt ? modifier::alt : modifier::none;
    if (c >= KEY_F(1) && c <= KEY_F(63)) {
        // Terminal descriptions number the modified function keys in blocks of 12: Shift,
        // Ctrl, Ctrl+Shift, Alt, Alt+Shift.
        int n = c - KEY_F0 - 1;
        static constexpr modifier kBlock[6] = {modifier::none, modifier::shift, modifier::ctrl,
                                               modifier::ctrl, modifier::alt,   modifier::alt};
        push_function(n % 12 + 1, alt ? modifier::alt : kBlock[n / 12], out);
        return;
    }
    switch (c) {
        case KEY_BACKSPACE:
            out.push_back(alt ? input_event::extended(scan::alt_backspace) : input_event::byte(8));
            return;
        case KEY_ENTER:
            out.push_back(alt ? input_event::extended(scan::alt_enter) : input_event::byte(13));
            return;
        case KEY_BTAB:
            if (!alt) out.push_back(input_event::extended(scan::shift_tab));
            return;
        case KEY_UP:
        case KEY_SR:
            push_edit(edit_key::up, am, out);
            return;
        case KEY_DOWN:
        case KEY_SF:
            push_edit(edit_key::down, am, out);
            return;
        case KEY_LEFT:
        case KEY_SLEFT:
            push_edit(edit_key::left, am, out);
            return;
        case KEY_RIGHT:
        case KEY_SRIGHT:
            push_edit(edit_key::right, am, out);
            return;
        case KEY_HOME:
        case KEY_A1:
        case KEY_FIND:
        case KEY_SHOME:
            push_edit(edit_key::home, am, out);
            return;
        case KEY_END:
        case KEY_C1:
        case KEY_SELECT:
        case KEY_SEND:
            push_edit(edit_key::end, am, out);
            return;
        case KEY_PPAGE:
        case KEY_A3:
        case KEY_SPREVIOUS:
            push_edit(edit_key::pgup, am, out);
            return;
        case KEY_NPAGE:
        case KEY_C3:
        case KEY_SNEXT:
            push_edit(edit_key::pgdn, am, out);
            return;
        case KEY_IC:
        case KEY_SIC:
            push_edit(edit_key::ins, am, out);
            return;
        case KEY_DC:
        case KEY_SDC:
            push_edit(edit_key::del, am, out);
            return;
        default:
            break;
    }
    // A key the description names that is none of these: read its sequence as if it had
    // come byte by byte (modified keys under extended names: kUP5 is "\e[1;5A"). A key
    // named by a single byte (linux: ^Z is "suspend") is that byte.
    std::string seq = lookup_ ? lookup_(c) : std::string();
    if (seq.empty()) return;
    if (seq.size() == 1) {
        if (!alt) ground(uint8_t(seq[0]), out);
        return;
    }
    if (alt) {
        begin(state::esc, false);
        esc_esc_ = false;
    }
    for (char ch : seq) {
        int b = static_cast<unsigned char>(ch);
        feed(b, out);
    }
    if (state_ != state::ground) {
        idle(out);
        if (state_ != state::ground) expire(out);
    }
}

bool key_decoder::idle(std::vector<input_event>& out) {
    if (pasting_) return true;
    switch (state_) {
        case state::ground:
            return false;
        case state::esc:
            // ncurses waited the escape delay already: nothing followed, lone Escs.
            out.push_back(input_event::byte(kEsc));
            if (esc_esc_) out.push_back(input_event::byte(kEsc));
            esc_esc_ = false;
            state_ = state::ground;
            return false;
        case state::ss3:
            if (!ss3_any_) {
                state_ = state::ground;
                input_event e;
                if (!drop_ && alt_key('O', e)) out.push_back(e);
                return false;
            }
            return true;
        case state::control_string:
            if (str_seven_ && !str_esc_ && (str_kind_ == 'P' || str_kind_ == 'X') &&
                (str_len_ == 0 || (str_len_ == 1 && is_letter(str_first_)))) {
                // ESC P or ESC X alone, or with one letter and no more in its read: Alt and
                // that letter was typed, then the letter. A terminal's DCS answer begins with
                // a digit or a sign (1$r, >|), and sends its end with it.
                state_ = state::ground;
                input_event e;
                if (alt_key(str_kind_, e)) out.push_back(e);
                if (str_len_ == 1) out.push_back(input_event::byte(uint8_t(str_first_)));
                return false;
            }
            return true;
        default:
            return true;
    }
}

void key_decoder::expire(std::vector<input_event>& out) {
    if (pasting_) {  // the end marker never came: what came was the paste
        pasting_ = false;
        state_ = state::ground;
        return;
    }
    idle(out);  // an incomplete character among the rest: dropped
    state_ = state::ground;
}

}  // namespace pc::term
