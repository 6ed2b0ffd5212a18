// The cell writers: the only code that stores into screen memory cell by cell. Each writes
// into an explicit target seg:ofs (callers pass vvseg and vvofs), so the same writers serve
// the display and the virtual screen. Cell (x, y) is at korva::cell_offset(x, y, ofs) (video.h); a
// run continues into the next row and is cut only at the end of the target's memory block.
#pragma once

#include <cstdint>

#include "korva/uchar.h"

// Character and attribute (bk * 16 + fg) of each character of s, from (x, y) on.
void fastwritestr(int x, int y, uchar fg, uchar bk, const char* s, int seg, int ofs);
// Only the characters of s, from (x, y) on; attributes stay.
void plainwritestr(int x, int y, const char* s, int seg, int ofs);
// Character and attribute of cell (x, y).
void fastwritech(int x, int y, uchar fg, uchar bk, uchar ch, int seg, int ofs);
// Only the character of cell (x, y).
void plainwritech(int x, int y, uchar ch, int seg, int ofs);
// Only the attributes of cells x1 to x2 of row y (nothing when x2 < x1).
void fastattrib(int y, int x1, int x2, uchar fg, uchar bk, int seg, int ofs);
// Cell (x, y) and-ed with 07FFh: character kept, attribute cut to its low three bits.
void shadowchar(int x, int y, int seg, int ofs);
