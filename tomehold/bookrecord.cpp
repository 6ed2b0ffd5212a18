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
    char buf[256] = {};
    std::memcpy(buf, rec.bytes + d.offset, size_t(fieldtextlen(rec, f)));
    padfield(buf, d.width);
    std::memcpy(rec.bytes + d.offset, buf, size_t(d.width));
}
