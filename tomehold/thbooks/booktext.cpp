/*
 * Carries field text between a record's fixed-width bytes and UTF-8. Outward, fieldtext drops the
 * padding through fieldbytes and converts the rest with toutf8. Inward, settext converts with
 * fromutf8, words a fault through faultwords, trims, hands an ISBN to setisbn, and writes other
 * fields only after the length checks.
 */
#include "tomehold/thbooks/booktext.h"

#include <fmt/format.h>

#include <cstdio>
#include <cstring>

#include "platform/cp437.h"
#include "tomehold/store/isbn.h"

std::string_view fieldbytes(const bookrecord& rec, int f) {
    const char* p = rec.bytes + bookfields[f].offset;
    // A text as long as its field has no zero byte after it, so the scan stops at the width.
    size_t n = strnlen(p, size_t(bookfields[f].width));
    while (n > 0 && p[n - 1] == ' ') --n;
    // The view points into rec: it holds only while rec lives unchanged.
    return std::string_view(p, n);
}

std::string toutf8(std::string_view cp437) {
    std::string out;
    out.reserve(cp437.size() + cp437.size() / 4);
    for (char c : cp437) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F) {
            out += c;
        } else {
            pc::append_utf8(out, pc::cp437_to_unicode(b));
        }
    }
    return out;
}

std::string fieldtext(const bookrecord& rec, int f) {
    return toutf8(fieldbytes(rec, f));
}

countkind countof(const bookrecord& rec, int f, int32_t* tenths) {
    return readcount(rec.bytes + bookfields[f].offset, bookfields[f].width, tenths);
}

textin fromutf8(std::string_view utf8, bool nearest, int* near) {
    textin t;
    t.bytes.reserve(utf8.size());
    for (size_t at = 0; at < utf8.size();) {
        // next_utf8 moves at, so the start is kept to report the first byte of a malformed
        // character.
        const size_t start = at;
        const int32_t c = pc::next_utf8(utf8, at);
        if (c < 0) {
            t.fault = textfault::notutf8;
            t.ch = static_cast<unsigned char>(utf8[start]);
        } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
            t.fault = textfault::control;
            t.ch = char32_t(c);
        } else if (int b = pc::cp437_from_unicode(char32_t(c)); b < 0) {
            const pc::nearest_letter n = pc::cp437_nearest(char32_t(c));
            if (nearest && !n.instead.empty()) {
                t.bytes += n.instead;
                // Added to, never reset here: one counter can sum over several fields.
                if (near != nullptr) ++*near;
                continue;
            }
            t.fault = textfault::notcp437;
            t.ch = char32_t(c);
        } else {
            t.bytes += static_cast<char>(b);
            continue;
        }
        // Reached only on a fault: the part converted so far is dropped.
        t.bytes.clear();
        return t;
    }
    return t;
}

void trimpadding(std::string& s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
}

std::string faultwords(const textin& t) {
    const std::string code = fmt::format("U+{:04X}", unsigned(t.ch));
    switch (t.fault) {
        case textfault::notutf8:
            return "is not UTF-8 text";
        case textfault::control:
            return std::string("holds a control character (") + code + ")";
        case textfault::notcp437: {
            std::string ch;
            pc::append_utf8(ch, t.ch);
            return "holds \u201C" + ch + "\u201D (" + code + "), which code page 437 does not have";
        }
        default:
            return "";
    }
}

bool settext(bookrecord& rec, int f, std::string_view utf8, std::string* why, bool nearest,
             int* near) {
    const bookfield& d = bookfields[f];
    textin t = fromutf8(utf8, nearest, near);
    if (t.fault != textfault::none) {
        *why = std::string(d.label) + " " + faultwords(t);
        return false;
    }
    // Trimmed before measuring: "49.95" with four spaces after it counts as 5 bytes, not 9, and
    // fits a field of 7.
    trimpadding(t.bytes);
    // An ISBN by its rule: its digits alone, so a hyphenated ISBN-13 fits.
    if (f == kIsbnField) return setisbn(rec, t.bytes, why);
    // Only a text too long for its field is tested here; a shorter one is stored even when it is
    // no number, and editbook finds it afterwards with bookfault.
    if (t.bytes.size() > size_t(d.width) && d.type == 'N' &&
        readcount(t.bytes.c_str(), int(t.bytes.size()), nullptr) == countkind::notnumber) {
        // A count that is no number is said as one, whatever its length ("sieben"): in the
        // words bookfault has for it, from a book whose count holds a text.
        bookrecord scratch;
        for (int k : {kIsbnField, kTitleField}) scratch.bytes[bookfields[k].offset] = 'x';
        scratch.bytes[d.offset] = 'x';
        char words[160];
        bookfault(scratch, words, sizeof words);
        *why = words;
        return false;
    }
    // One byte is one character in code page 437; a letter replaced by two, as œ by oe, counts as
    // two.
    if (t.bytes.size() > size_t(d.width)) {
        *why = std::string(d.label) + " is too long: " + std::to_string(t.bytes.size()) +
               " characters, at most " + std::to_string(d.width) + " fit";
        return false;
    }
    // Cleared first, or the end of a longer old text would stay: "5.00" over "49.95" would read
    // "5.005".
    std::memset(rec.bytes + d.offset, 0, size_t(d.width));
    std::memcpy(rec.bytes + d.offset, t.bytes.data(), t.bytes.size());
    return true;
}
