// Code page 437, the PC's character set, and its Unicode glyphs: one table for the whole
// project (the terminal host draws with it, tests read the display through it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

// The Unicode character shown for a CP437 byte; byte 0 shows as a space.
char32_t cp437_to_unicode(uint8_t b);
// The CP437 byte that shows `c`, or -1 when code page 437 has no such character.
int cp437_from_unicode(char32_t c);
// Appends the UTF-8 form of `c`.
void append_utf8(std::string& out, char32_t c);

// Texts. The library's texts (labels, options, messages, fields, the screen's cells) are
// code page 437 bytes; these convert them from and to UTF-8, the encoding of C++ sources
// and of terminals:
//
//   addfield(2, 2, 20, 1, 1, pc::utf8_to_cp437("Größe: ").c_str(), "");

// How many continuation bytes the UTF-8 byte b announces as the first of a character: 0 for
// an ASCII byte, 1 to 3 for a lead byte (C2h-F4h), -1 for a byte that begins none (a
// continuation byte, C0h, C1h, F5h-FFh).
constexpr int utf8_follows(unsigned char b) {
    return b < 0x80                 ? 0
           : b >= 0xC2 && b <= 0xDF ? 1
           : b >= 0xE0 && b <= 0xEF ? 2
           : b >= 0xF0 && b <= 0xF4 ? 3
                                    : -1;
}

// The next character of UTF-8 text at `at` (below its size), which moves past it; -1, moving
// one byte, for a byte that does not begin a well-formed character: a stray continuation
// byte, a sequence cut short, an overlong form, a surrogate, or a value past U+10FFFF.
int32_t next_utf8(std::string_view utf8, size_t& at);

// A letter code page 437 lacks, as the nearest letters it has: a Latin letter with an accent
// or another mark as the letter without it (À as A, ł as l, Ø as O), a ligature or a letter of
// its own as the letters it is written with (œ as oe, þ as th, ẞ as SS; ǣ as æ), and what the
// letter is in words ("A with grave"). One table for the whole project: what the terminal's
// keys type for such a letter, and what thbooks import --nearest stores.
struct nearest_letter {
    std::string_view instead;  // code page 437 bytes; empty: no such letter
    std::string_view what;     // the letter in words
};
// The nearest letters for c; empty ones for a character that is no such letter (€, a dash, a
// letter the code page has).
nearest_letter cp437_nearest(char32_t c);

// The byte that stands for a character code page 437 lacks ('?').
constexpr char cp437_replacement = '?';

// UTF-8 text as code page 437 bytes: each character as the byte that shows it; U+0000 to
// U+001F and U+007F as the bytes of the same value (so "\n" stays 0Ah). A character the code
// page lacks, and each byte that is not part of a well-formed UTF-8 character, becomes
// `replacement`; `missing`, when given, receives how many did.
std::string utf8_to_cp437(std::string_view utf8, char replacement = cp437_replacement,
                          size_t* missing = nullptr);
// Code page 437 bytes as UTF-8 text: each byte as the character it shows, except the
// control bytes 00h-1Fh and 7Fh, which stay the control characters of the same value (a line
// break stays one; cp437_to_unicode gives their glyphs). Every text made of the 256 bytes
// comes back unchanged through utf8_to_cp437.
std::string cp437_to_utf8(std::string_view cp437);
// The same for a NUL-terminated text (none: ""), such as a form's field (korva's textptr).
std::string cp437_to_utf8(const char* cp437);

// A program's message that holds code page 437 bytes a file gave it (a key, a title) among
// its ASCII words, for a terminal or a log: with utf8, each byte as the character it shows,
// the control bytes but the line break as their glyphs (an Esc a file holds never reaches a
// terminal as one); without, ASCII, any other byte as a backslash, x and its two hex digits.
std::string cp437_message(std::string_view text, bool utf8);
// Whether the character set of the user's locale (LC_CTYPE, from the environment) is UTF-8;
// sets LC_CTYPE so.
bool locale_is_utf8();

}  // namespace pc
