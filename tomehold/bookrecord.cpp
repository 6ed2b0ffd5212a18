/*
 * Measures field texts and pads them with spaces to their fixed widths.
 */
#include "tomehold/bookrecord.h"

#include <cstring>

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
    // With 10 characters in the 15-wide ISBN field, bytes 10 to 14 become spaces.
    std::memset(p + n, ' ', size_t(d.width - n));
}
