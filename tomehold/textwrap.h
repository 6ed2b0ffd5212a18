// textwrap: a text broken into lines that fit a window's width.
#pragma once

struct textline {
    int start, len;  // the line is len characters of the text from start
};

// Breaks `text` into lines of at most `width` characters: at a space where there is one
// (the spaces there are dropped), inside a word longer than a line where there is none. A
// text that fits is one line, exactly as given.
// Fills at most maxlines lines and returns how many; the rest of a longer text is dropped.
int wraptext(const char* text, int width, textline* lines, int maxlines);
