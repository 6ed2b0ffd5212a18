/*
 * Pads, measures and checks the fixed-width fields of a book record. fieldtextlen gives the length
 * that completefield pads from and bookfault tests, so a field of zero bytes and one of spaces
 * both count as empty. bookfault leaves the record as it is, stops at the first fault and takes
 * its rule for counts from readcount.
 */
#include "tomehold/store/bookrecord.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "tomehold/store/isbn.h"

void padfield(char* text, int width) {
    size_t n = std::strlen(text);
    if (n == 0 || n >= size_t(width)) return;
    std::memset(text + n, ' ', size_t(width) - n);
    text[width] = '\0';
}

int fieldtextlen(const bookrecord& rec, int f) {
    return int(strnlen(rec.bytes + bookfields[f].offset, size_t(bookfields[f].width)));
}

void completefield(bookrecord& rec, int f) {
    const bookfield& d = bookfields[f];
    char* p = rec.bytes + d.offset;
    const int n = fieldtextlen(rec, f);
    // Unlike padfield, this fills an empty field with spaces too, and it writes no terminator,
    // which would land on the next field's first byte.
    std::memset(p + n, ' ', size_t(d.width - n));
}

namespace {

// True for n of 0, so a field that starts with a zero byte is empty as well.
bool onlyspaces(const char* p, int n) {
    for (int i = 0; i < n; ++i)
        if (p[i] != ' ') return false;
    return true;
}

}  // namespace

countkind readcount(const char* p, int n, int32_t* tenths) {
    if (tenths != nullptr) *tenths = 0;
    int i = 0, end = int(strnlen(p, size_t(n)));
    while (i < end && p[i] == ' ') ++i;
    while (end > i && p[end - 1] == ' ') --end;
    if (i == end) return countkind::blank;
    const bool minus = p[i] == '-';
    if (p[i] == '-' || p[i] == '+') ++i;
    int whole = 0, digits = 0, decimals = 0, tenth = 0;
    bool point = false;
    for (; i < end; ++i) {
        const char c = p[i];
        if (c == '.' && !point) {
            point = true;
        } else if (c < '0' || c > '9') {
            return countkind::notnumber;
        } else if (point) {
            if (++decimals > 1) return countkind::notnumber;
            tenth = c - '0';
        } else {
            // The cap keeps a long run of digits from overflowing; once reached it stays at 10000,
            // which the range test below refuses.
            whole = std::min(whole * 10 + (c - '0'), 10000);
            ++digits;
        }
    }
    // A lone sign or point has no digit and is refused, while "5." and ".5" pass.
    if (digits + decimals == 0 || whole > (minus ? 99 : 999)) return countkind::notnumber;
    // The sign goes on the sum, as a whole part of 0 cannot carry it: "-0.5" gives -(0 * 10 + 5) =
    // -5.
    if (tenths != nullptr) *tenths = (minus ? -1 : 1) * (whole * 10 + tenth);
    return countkind::number;
}

namespace {

// The fault, with the field's name and what is wrong with it in `why`.
bookfaultkind fault(bookfaultkind kind, int f, const char* what, char* why, size_t n) {
    if (n > 0) std::snprintf(why, n, "%s %s", bookfields[f].label, what);
    return kind;
}

}  // namespace

bookfaultkind bookfault(const bookrecord& rec, char* why, size_t n, bool testisbn) {
    if (n > 0) why[0] = '\0';
    for (int f : {kIsbnField, kTitleField})
        if (onlyspaces(rec.bytes + bookfields[f].offset, fieldtextlen(rec, f)))
            return fault(bookfaultkind::emptykey, f, "is empty", why, n);
    const std::string_view isbntext(rec.bytes + bookfields[kIsbnField].offset,
                                    size_t(fieldtextlen(rec, kIsbnField)));
    // Only a wrong check digit is a fault; any other kind readisbn returns passes.
    if (const isbnread isbn = readisbn(isbntext); testisbn && isbn.kind == isbnkind::wrongcheck) {
        if (n > 0) std::snprintf(why, n, "%s", wrongcheckwords(isbntext, isbn.shouldbe).c_str());
        return bookfaultkind::isbn;
    }
    for (int f = 0; f < kBookFields; ++f) {
        if (bookfields[f].type != 'N') continue;
        if (readcount(rec.bytes + bookfields[f].offset, fieldtextlen(rec, f), nullptr) ==
            countkind::notnumber)
            return fault(bookfaultkind::count, f,
                         "must be a number from -99.9 to 999.9, one decimal at most", why, n);
    }
    return bookfaultkind::none;
}
