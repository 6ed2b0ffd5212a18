// The colour schemes of tomehold: every colour the program draws with, one table a scheme.
// Windows take their colours from the scheme in use when they are built, so a scheme chosen
// in Change Colors applies to each window from the next one that opens, and to the desktop
// when it is painted again.
#pragma once

#include <cstdint>

struct colourpair {
    int16_t fg, bk;
};

struct colourscheme {
    const char* name;    // as the settings file names it
    const char* option;  // as Change Colors lists it, `~` before its letter

    colourpair desktop;  // the working area
    colourpair bars;     // the banner row and the status row
    int16_t icons;       // the close box's mark in every window's frame

    struct {
        colourpair frame;  // frame, and behind the options
        int16_t text;      // the options
        colourpair bar;    // the highlighted option
        int16_t hot;       // hot letters
        colourpair title;
    } menu;

    struct {
        colourpair frame, title, labels, fields, current, message;
        int16_t line;  // the line above the buttons
    } form;

    struct buttons {
        colourpair face, highlight;
        int16_t hot;
    } formbuttons, dialogbuttons;

    struct dialog {
        colourpair frame, title, text;
    } error, about, confirm;

    // The find window of Edit Books and Delete Books: every book, one a row.
    struct {
        colourpair frame, title;
        int16_t rows;    // the books' rows, on the frame's background
        colourpair bar;  // the book under the bar
    } list;

    // A report on the screen, and the card of a book about to be deleted.
    struct {
        colourpair frame, title;
        int16_t text;        // on the frame's background
        colourpair heading;  // a report's column heads and totals
    } viewer;
};

// The schemes, the first being tomehold's own.
constexpr int kColourSchemes = 4;
extern const colourscheme colourschemes[kColourSchemes];

// The scheme in use (the first until another is chosen) and its number.
const colourscheme& colours();
int colournumber();
// Makes scheme i the one in use; a number outside the table is ignored.
void usecolours(int i);
// The number of the scheme of that name, or -1.
int colourbyname(const char* name);
