// booktext: a book's fields as UTF-8 text, for people and programs, and UTF-8 text back into
// a field's code page 437 bytes.
//
// A stored field's text is its bytes up to the first zero byte (older tables stored an empty
// field as zero bytes) without its trailing spaces: a field is padded with spaces to its
// width, so trailing spaces are never part of what was typed, and a text put back is padded
// to the same bytes. Leading spaces stay: a count typed " 5" is stored so, and comes back so.
//
// Out, each byte is the character code page 437 shows for it, the control bytes 01h-1Fh and
// 7Fh as their glyphs (U+263A, U+25D9, U+2302, ...): a stored byte never reaches a terminal
// or a file as a control, and the glyph comes back in as the same byte.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "tomehold/store/bookrecord.h"

// Field f's text (0-based field number) as the code page 437 bytes stored, in rec.
std::string_view fieldbytes(const bookrecord& rec, int f);
// Code page 437 bytes as UTF-8, controls as their glyphs.
std::string toutf8(std::string_view cp437);
// Field f's text as UTF-8.
std::string fieldtext(const bookrecord& rec, int f);
// Count field f read as a number, in tenths (bookrecord.h's readcount).
countkind countof(const bookrecord& rec, int f, int32_t* tenths);

// A text field's bytes as fieldbytes gives them, held in place: what a report keeps of a
// book it lists costs no allocation (it is taken while a writer may wait) and the field's
// width at most.
template <int Width>
struct fieldcopy {
    char bytes[Width];
    uint8_t len = 0;
    void take(const bookrecord& rec, int f) {
        const std::string_view v = fieldbytes(rec, f);
        len = uint8_t(v.size());
        v.copy(bytes, v.size());
    }
    // The spaces before the text left out.
    void trimfront() {
        const std::string_view v = view();
        const size_t skip = std::min(v.size(), v.find_first_not_of(' '));
        std::memmove(bytes, bytes + skip, v.size() - skip);
        len = uint8_t(v.size() - skip);
    }
    std::string_view view() const { return {bytes, len}; }
    std::string text() const { return std::string(view()); }
};

// Why a UTF-8 text has no code page 437 form.
enum class textfault : uint8_t {
    none,
    notutf8,   // a byte that is not part of a well-formed UTF-8 character
    control,   // a control character (U+0000-U+001F, U+007F-U+009F): a tab, a line break
    notcp437,  // a character code page 437 does not have
};

struct textin {
    textfault fault = textfault::none;
    char32_t ch = 0;    // the character at fault (its first byte for notutf8)
    std::string bytes;  // the code page 437 bytes, when there is no fault
};

// UTF-8 text as code page 437 bytes; the first fault stops it. With nearest, a letter the code
// page lacks is its nearest letters (cp437_nearest: À as A, œ as oe), counted in *near when
// given; a character without one is still a fault.
textin fromutf8(std::string_view utf8, bool nearest = false, int* near = nullptr);
// The text without its trailing spaces, as a field gives it back.
void trimpadding(std::string& cp437);
// What is wrong, as the end of a sentence that begins with the field's name: "is not UTF-8
// text", "holds a control character (U+0009)", "holds “€” (U+20AC), which code page 437 does
// not have".
std::string faultwords(const textin& t);

// Field f of rec (0-based) set to a UTF-8 text, as code page 437 bytes without trailing
// spaces (the field's padding; leading spaces kept, as typed), zero bytes after it; false,
// with the reason, when code page 437 cannot hold it ("Comment holds a control character
// (U+0009)") or it is longer than the field, never cut ("Price is too long: 8 characters, at
// most 7 fit"); a count that is no number, of any length, is said as bookfault says it
// ("Books on Hand must be a number from -99.9 to 999.9, one decimal at most"). The ISBN goes
// by its rule (isbn.h setisbn): an ISBN as its digits, a wrong check digit refused ("ISBN
// 0-201-63361-X: the check digit should be 2"). The field's name in the reason is its label.
// With nearest, letters the code page lacks are their nearest letters (fromutf8), counted in
// *near when given.
bool settext(bookrecord& rec, int f, std::string_view utf8, std::string* why, bool nearest = false,
             int* near = nullptr);
