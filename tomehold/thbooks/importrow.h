// importrow: the rows of a CSV file of books as book records, with the checks Add Books
// makes before a book is stored and those a file needs besides.
//
// The header row names the columns, in any order: the field names export writes (ISBN,
// TITLE, AUTHOR, PUBLISHER, PRICE, ONHAND, ONORDER, REORDER, SOURCE, COMMENT), in any case,
// spaces around them left out. ISBN and TITLE must be there; the others may be missing
// (their fields stay blank). A column of another name, or one named twice, refuses the file.
//
// A row's texts are UTF-8; each is stored as code page 437 bytes, without trailing spaces
// (the field's padding), leading spaces kept, as typed; the ISBN by its rule
// (tomehold/store/isbn.h: an ISBN as its digits, a wrong check digit refused). A row is
// refused, with the reason, when it breaks the CSV rules, has another number of fields than
// the header, holds a text code page 437 does not have (or a control character, or bytes that
// are not UTF-8; with --nearest a letter it lacks is its nearest letters instead), or a text
// longer than its field (never cut), or fails bookfault (bookrecord.h): an empty ISBN or
// title, a count that is not a number its field holds.
#pragma once

#include <string>
#include <vector>

#include "tomehold/store/bookrecord.h"
#include "tomehold/thbooks/csvread.h"

class importcolumns {
  public:
    // Reads the header row; false, with the reason, when it names no book fields as above.
    bool header(const csvrecord& r, std::string* why);
    // The book of a row; false, with the reason ("Title is too long: 64 characters, at
    // most 60 fit"), when it is refused. With nearest, letters code page 437 lacks are stored
    // as their nearest letters, counted in *near when given.
    bool record(const csvrecord& r, bookrecord& rec, std::string* why, bool nearest = false,
                int* near = nullptr) const;
    // Whether every field of the row is empty, as spreadsheets write rows at a sheet's end.
    static bool blank(const csvrecord& r);

  private:
    std::vector<int> fields_;  // column to field number (0-based)
};
