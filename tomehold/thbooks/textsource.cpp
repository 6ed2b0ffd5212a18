/*
 * Turns a file's bytes into UTF-8 text, one byte at a time. A call to get that finds no replayed
 * or pending byte goes to more, which settles the encoding on its first call, then takes a
 * character from decode, counts its line and has put lay out its UTF-8 bytes. UTF-8 input takes
 * the same path a byte at a time, so there a "character" is one byte, checked but unaltered. Bad
 * input never stops the reading: fault records the first place and the text goes on.
 */
#include "tomehold/thbooks/textsource.h"

#include <fmt/format.h>

#include <cerrno>

namespace {

// Windows-1252's characters for the bytes 80h-9Fh; the five it leaves undefined are the
// control characters of their number, as web browsers read them.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Differs from the -2 that marks ahead_ as empty, so an end of file met while looking ahead can be
// held there.
constexpr int32_t kEnd = -1;
constexpr int32_t kReplacement = 0xFFFD;

// Folds only a, and only A-Z, so b must already be in lower case, as the names in kNames are.
bool samename(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (x != b[i]) return false;
    }
    return true;
}

}  // namespace

// *e is left as it was when no name matches.
bool encodingnamed(std::string_view name, encoding* e) {
    static const struct {
        const char* name;
        encoding e;
    } kNames[] = {
        {"utf-8", encoding::utf8},
        {"utf8", encoding::utf8},
        {"windows-1252", encoding::windows1252},
        {"cp1252", encoding::windows1252},
        {"latin-1", encoding::latin1},
        {"latin1", encoding::latin1},
        {"iso-8859-1", encoding::latin1},
    };
    for (const auto& n : kNames) {
        if (!samename(name, n.name)) continue;
        *e = n.e;
        return true;
    }
    return false;
}

const char* encodingname(encoding e) {
    switch (e) {
        case encoding::utf8:
            return "UTF-8";
        case encoding::utf16le:
        case encoding::utf16be:
            return "UTF-16";
        case encoding::windows1252:
            return "Windows-1252";
        case encoding::latin1:
            return "Latin-1";
    }
    return "";
}

textsource::textsource(std::FILE* f, encoding named) : f_(f), enc_(named) {}

// With started_ set and no file, a leading EF BB BF here stays text, and raw reports the end once
// replay_ is used up.
textsource::textsource(std::string text) : started_(true), replay_(std::move(text)) {}

// A doubled quote flips quoted twice and so changes nothing. For "a,b", CR, "c", the line is "a,b"
// with its CR, and the "c" read to look for an LF is kept in after.
std::string textsource::firstline() {
    std::string line, after;
    bool quoted = false;
    for (int c = get(); c != EOF; c = get()) {
        line += static_cast<char>(c);
        if (c == '"') quoted = !quoted;
        if (quoted || (c != '\n' && c != '\r')) continue;
        if (c == '\r') {
            // CR LF is one line end; after a CR alone the next line has begun.
            if (const int d = get(); d == '\n') {
                line += '\n';
            } else if (d != EOF) {
                after += static_cast<char>(d);
            }
        }
        break;
    }
    // Any part of replay_ not yet read must follow what was just taken from it, so this needs the
    // old rat_, before it is reset.
    replay_ = line + after + replay_.substr(rat_);
    rat_ = 0;
    return line;
}

// Bytes put back come out first, the latest first, and are not counted again in offset_.
int textsource::raw() {
    if (rawbacks_ > 0) return rawback_[--rawbacks_];
    if (f_ == nullptr) return EOF;
    // One thread reads the file: the stream's lock is not taken for every byte.
    const int c = getc_unlocked(f_);
    if (c == EOF) {
        // err_ must end up nonzero even if errno is 0, since the caller sees EOF for a failure and
        // for a true end alike.
        if (std::ferror(f_) && err_ == 0) err_ = errno != 0 ? errno : EIO;
        return EOF;
    }
    ++offset_;
    return c;
}

void textsource::fault(const std::string& words) {
    if (faultline_ != 0) return;
    faultline_ = line_;
    faultwords_ = words;
}

// CR counts at once and an LF straight after it does not, so CR LF moves line_ by one. It runs
// after decode, so a fault carries the line its character stands on.
void textsource::countline(int32_t cp) {
    if (cp == '\r' || (cp == '\n' && !cr_)) ++line_;
    cr_ = cp == '\r';
}

// The next character of the file; kEnd at its end.
int32_t textsource::decode() {
    switch (enc_) {
        case encoding::utf8: {
            const int b = raw();
            if (b == EOF) {
                if (follows_ > 0) fault("the file ends inside a character");
                follows_ = 0;
                return kEnd;
            }
            // Passed through: only checked, byte by byte.
            if (follows_ > 0) {
                // The fault names the lead byte: E9h followed by a space gives "byte E9h".
                if (b < lo_ || b > hi_) {
                    fault(fmt::format("byte {:02X}h", lead_));
                    follows_ = 0;
                } else {
                    --follows_;
                    lo_ = 0x80;
                    hi_ = 0xBF;
                }
            } else if (b >= 0x80) {
                lead_ = b;
                // The narrower ranges shut out overlong forms (after E0h, F0h), surrogates (EDh)
                // and values above 10FFFFh (F4h).
                lo_ = b == 0xE0 ? 0xA0 : b == 0xF0 ? 0x90 : 0x80;
                hi_ = b == 0xED ? 0x9F : b == 0xF4 ? 0x8F : 0xBF;
                follows_ = b >= 0xC2 && b <= 0xDF   ? 1
                           : b >= 0xE0 && b <= 0xEF ? 2
                           : b >= 0xF0 && b <= 0xF4 ? 3
                                                    : -1;
                if (follows_ < 0) {
                    fault(fmt::format("byte {:02X}h", b));
                    follows_ = 0;
                }
            }
            return b;
        }
        case encoding::utf16le:
        case encoding::utf16be: {
            const auto unit = [&]() -> int32_t {
                const int a = raw();
                if (a == EOF) return kEnd;
                const int b = raw();
                if (b == EOF) {
                    fault("the file ends inside a character");
                    return kEnd;
                }
                return enc_ == encoding::utf16le ? a | b << 8 : a << 8 | b;
            };
            const int32_t u = unit();
            if (u == kEnd || u < 0xD800 || u > 0xDFFF) return u;
            if (u <= 0xDBFF) {
                const int32_t low = unit();
                // D83Dh then DE00h gives 10000h + F400h + 200h = 1F600h.
                if (low >= 0xDC00 && low <= 0xDFFF)
                    return 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
                // If the file ended halfway through the second unit, that fault was recorded first
                // and stands.
                fault(fmt::format("half a character ({:04X}h)", u));
                if (low != kEnd) {
                    // Not the other half: read again as a character of its own.
                    const bool le = enc_ == encoding::utf16le;
                    // raw hands back the last byte put first, so the unit's second byte goes in
                    // before its first: for 41 00 in little endian, 00 and then 41.
                    unraw(le ? low >> 8 : low & 0xFF);
                    unraw(le ? low & 0xFF : low >> 8);
                }
                return kReplacement;
            }
            fault(fmt::format("half a character ({:04X}h)", u));
            return kReplacement;
        }
        case encoding::windows1252: {
            const int b = raw();
            if (b == EOF) return kEnd;
            // From A0h up the byte is its own code point, as in Latin-1; 80h becomes 20ACh.
            return b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : b;
        }
        case encoding::latin1: {
            const int b = raw();
            return b == EOF ? kEnd : b;
        }
    }
    return kEnd;
}

// Replaces pending_, so it may run only when that is used up, as it is when get calls more. 20ACh
// becomes E2 82 AC.
void textsource::put(int32_t cp) {
    pending_.clear();
    at_ = 0;
    if (enc_ == encoding::utf8) {
        pending_ += static_cast<char>(cp);  // a byte passed through
        return;
    }
    const auto u = static_cast<uint32_t>(cp);
    if (u < 0x80) {
        pending_ += static_cast<char>(u);
    } else if (u < 0x800) {
        pending_ += static_cast<char>(0xC0 | u >> 6);
        pending_ += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        pending_ += static_cast<char>(0xE0 | u >> 12);
        pending_ += static_cast<char>(0x80 | (u >> 6 & 0x3F));
        pending_ += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        pending_ += static_cast<char>(0xF0 | u >> 18);
        pending_ += static_cast<char>(0x80 | (u >> 12 & 0x3F));
        pending_ += static_cast<char>(0x80 | (u >> 6 & 0x3F));
        pending_ += static_cast<char>(0x80 | (u & 0x3F));
    }
}

int textsource::more() {
    if (!started_) {
        started_ = true;
        // The byte order mark, which names the encoding; anything else is put back.
        const int a = raw(), b = a == EOF ? EOF : raw();
        if (a == 0xFF && b == 0xFE) {
            enc_ = encoding::utf16le;
            marked_ = true;
        } else if (a == 0xFE && b == 0xFF) {
            enc_ = encoding::utf16be;
            marked_ = true;
        } else if (a == 0xEF && b == 0xBB) {
            const int c = raw();
            if (c == 0xBF) {
                enc_ = encoding::utf8;
                marked_ = true;
            } else {
                // Put back in reverse, so that raw gives a, b, c again.
                if (c != EOF) unraw(c);
                unraw(b);
                unraw(a);
            }
        } else {
            if (b != EOF) unraw(b);
            if (a != EOF) unraw(a);
        }
    }
    int32_t cp = ahead_ != -2 ? ahead_ : decode();
    ahead_ = -2;
    if (cp == 0x1A) {
        // A Ctrl-Z with nothing after it ends the file, as DOS programs wrote it.
        ahead_ = decode();
        // Otherwise the Ctrl-Z is text and the character after it waits in ahead_ for the next
        // call. Of two at the end of a file, the first is kept and the second dropped.
        if (ahead_ == kEnd) return EOF;
    }
    if (cp == kEnd) return EOF;
    countline(cp);
    put(cp);
    // The cast keeps a byte of 80h or more from turning negative and being taken for EOF.
    return static_cast<unsigned char>(pending_[at_++]);
}
