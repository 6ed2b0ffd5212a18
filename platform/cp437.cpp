/*
 * Converts text between code page 437 bytes and UTF-8, with Unicode code points as the step
 * between. One table, built on first use, serves both directions: an array from byte to character
 * and a hash map back. Going in, next_utf8 decodes a character and the map finds its byte; going
 * out, the array gives the character and append_utf8 encodes it. Control bytes bypass the table in
 * the two text converters, while cp437_message can show them as glyphs.
 */
#include "platform/cp437.h"

#include <langinfo.h>

#include <array>
#include <clocale>
#include <cstring>
#include <unordered_map>

namespace pc {
namespace {

// Bytes 00h-1Fh show their glyphs (00h as a space), 20h-7Eh are ASCII, then 7Fh-FFh.
constexpr char32_t kLow[32] = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
};

// Indexed by b - 7Fh: byte 82h is entry 3, U+00E9.
constexpr char32_t kHigh[129] = {
    U'\u2302',  // 7Fh
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',
};

struct tables {
    std::array<char32_t, 256> to{};
    std::unordered_map<char32_t, uint8_t> from;
    tables() {
        for (int b = 0; b < 256; ++b) {
            to[b] = b < 32 ? kLow[b] : b < 0x7F ? char32_t(b) : kHigh[b - 0x7F];
            // Byte 0 shows as a space too, and emplace keeps the first entry for a key, so adding
            // it would map U+0020 to 0 instead of 20h.
            if (b != 0) from.emplace(to[b], uint8_t(b));
        }
    }
};

const tables& get() {
    // Built once, on the first call, and only read afterwards; initialisation of a local static is
    // thread-safe.
    static const tables t;
    return t;
}

}  // namespace

char32_t cp437_to_unicode(uint8_t b) {
    return get().to[b];
}

int cp437_from_unicode(char32_t c) {
    // The printable ASCII characters are their own bytes: no look-up for most of a text.
    if (c >= 0x20 && c < 0x7F) return int(c);
    auto it = get().from.find(c);
    return it == get().from.end() ? -1 : it->second;
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        // U+00E9 becomes C3 A9: the top bits 3 go into the lead byte, the low six bits 29h into
        // the next.
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

int32_t next_utf8(std::string_view s, size_t& at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b = byte(at);
    const int n = utf8_follows(b);
    if (n < 0) {
        ++at;
        return -1;
    }
    // The mask keeps the lead byte's payload: 1Fh, 0Fh or 07h for n of 1, 2 or 3. E2 82 AC starts
    // as 2, then grows to 82h and 20ACh as each following byte adds six bits.
    int32_t c = n == 0 ? b : b & (0x3F >> n);
    for (int i = 1; i <= n; ++i) {
        if (at + i >= s.size() || (byte(at + i) & 0xC0) != 0x80) {
            // Moving one byte, not the whole announced length, keeps a good character that follows
            // a broken one: E2 82 41 gives -1, -1, then 'A'.
            ++at;
            return -1;
        }
        c = (c << 6) | (byte(at + i) & 0x3F);
    }
    // The smallest value that needs n following bytes; E0 80 80 decodes to 0, below 800h, and is
    // refused as overlong.
    const int32_t least[] = {0, 0x80, 0x800, 0x10000};
    if (c < least[n] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
        ++at;
        return -1;
    }
    at += static_cast<size_t>(n) + 1;
    return c;
}

std::string utf8_to_cp437(std::string_view utf8, char replacement, size_t* missing) {
    std::string out;
    // Each step below reads at least one byte and writes exactly one, so the result never outgrows
    // this.
    out.reserve(utf8.size());
    size_t lacking = 0;
    for (size_t at = 0; at < utf8.size();) {
        const int32_t c = next_utf8(utf8, at);
        // Control characters skip the look-up because the table knows the low bytes only by their
        // glyphs: U+000A would come back as -1, and a line break would be replaced.
        int b = c < 0 ? -1 : c < 0x20 || c == 0x7F ? c : cp437_from_unicode(char32_t(c));
        if (b < 0) {
            ++lacking;
            b = static_cast<unsigned char>(replacement);
        }
        out += static_cast<char>(b);
    }
    if (missing != nullptr) *missing = lacking;
    return out;
}

std::string cp437_to_utf8(std::string_view cp437) {
    std::string out;
    // Every character in the table lies below U+10000, so a byte takes at most three in UTF-8.
    out.reserve(cp437.size() * 3);
    for (char ch : cp437) {
        const auto b = static_cast<uint8_t>(ch);
        append_utf8(out, b < 0x20 || b == 0x7F ? char32_t(b) : cp437_to_unicode(b));
    }
    return out;
}

std::string cp437_to_utf8(const char* cp437) {
    // A string_view must not be built from a null pointer, so that case is answered first.
    return cp437 == nullptr ? std::string() : cp437_to_utf8(std::string_view(cp437));
}

std::string cp437_message(std::string_view text, bool utf8) {
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (char ch : text) {
        const auto b = static_cast<uint8_t>(ch);
        if ((b >= 0x20 && b < 0x7F) || b == '\n') {
            out += ch;
        } else if (utf8) {
            append_utf8(out, cp437_to_unicode(b));
        } else {
            static const char hex[] = "0123456789ABCDEF";
            out += "\\x";
            // High digit first: byte 82h is written as \x82. The unsigned b keeps both indexes
            // within 0 to 15.
            out += hex[b >> 4];
            out += hex[b & 15];
        }
    }
    return out;
}

bool locale_is_utf8() {
    // Has to come before nl_langinfo, which reports on the locale in force; a C++ program starts
    // in the "C" locale. The change lasts for the whole process.
    std::setlocale(LC_CTYPE, "");
    return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

}  // namespace pc
