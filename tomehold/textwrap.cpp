/*
 * Breaks a text greedily into start and length pairs that point into it, copying nothing.
 */
#include "tomehold/textwrap.h"

#include <cstring>

int wraptext(const char* text, int width, textline* lines, int maxlines) {
    const int n = int(std::strlen(text));
    if (width < 1) return 0;
    int count = 0, pos = 0;
    while (count < maxlines) {
        while (pos < n && text[pos] == ' ' && count > 0) ++pos;
        // An empty text still gives one line, of length 0, because this test waits for the first.
        if (pos >= n && count > 0) break;
        int len = n - pos;
        int next = n;
        if (len > width) {
            // Starts one past the last column, so a word that just fits stays whole: "ab cd" at
            // width 2 gives "ab" and "cd".
            int sp = pos + width;
            while (sp > pos && text[sp] != ' ') --sp;
            len = sp > pos ? sp - pos : width;
            next = pos + len;
            while (len > 0 && text[pos + len - 1] == ' ') --len;
        }
        lines[count++] = {pos, len};
        pos = next;
        if (pos >= n) break;
    }
    return count;
}
