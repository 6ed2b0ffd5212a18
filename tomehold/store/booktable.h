// booktable: whether a table file that start-up found is the program's own book table, or
// a file it must not append books to (another program's table, an empty or cut file, text).
#pragma once

#include <cstddef>

#include "storage/dbtable.h"
#include "tomehold/store/storefile.h"

// Empty when `table`, opened from `file`, is a book table: a dBASE III table with the ten
// book fields (names and widths in order, so the offsets follow), record length 338, a
// header length of exactly its descriptors (32 + 32 x 10 + 1), and the whole header in the
// file. Otherwise what is wrong, in a few words, in `why`. An
// interrupted write (byte 14) and the index byte (28) do not make a table unusable; the
// declared types are not compared, so tables of either declaration of SOURCE and COMMENT
// are book tables.
void booktablefault(const storefile& file, dbtable& table, char* why, size_t n);
