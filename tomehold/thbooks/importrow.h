// importrow: the rows of a CSV file of books as book records, with the checks Add Books
// makes before a book is stored and those a file needs besides.
//
// The header row names the columns, in any order: by the field names export writes (ISBN,
// TITLE, AUTHOR, PUBLISHER, PRICE, ONHAND, ONORDER, REORDER, SOURCE, COMMENT) or the labels
// of the Add Books form ("Title", "Books on Hand"), in any case, spaces around them left out.
// Its separator is the one of comma, semicolon and tab that makes it name the most book
// fields (a comma when none does better). ISBN and TITLE must be there; the other fields may
// be missing (they stay blank). A column of another name is not a book field: it is left out
// (the caller says so, once); a field named twice refuses the file.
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

// The separator of a header line (as textsource::firstline gives it): ',', ';' or '\t'.
char findseparator(const std::string& headline);

class importcolumns {
  public:
    // Reads the header row; false, with the reason, when it names no book fields as above.
    // With isbnonly, a TITLE column may be missing (rows that change stored books).
    bool header(const csvrecord& r, std::string* why, bool isbnonly = false);
    // The names of the columns that are no book field, in their order, as the header gives
    // them.
    const std::vector<std::string>& leftout() const { return leftout_; }
    // The book of a row; false, with the reason ("Title is too long: 64 characters, at
    // most 60 fit"), when it is refused. given[f] tells whether the row gives field f a text
    // (a column of it, not empty). Without whole, the book is not checked by bookfault: the
    // caller checks it once the fields not given are filled in.
    bool record(const csvrecord& r, bookrecord& rec, std::string* why,
                bool (*given)[kBookFields] = nullptr, bool whole = true) const;
    // Whether the header has a column of field f.
    bool has(int f) const;
    // With on, a letter code page 437 lacks is stored as its nearest letters (--nearest).
    void nearest(bool on) { nearest_ = on; }
    // The letters the last record stored as their nearest.
    int nearletters() const { return near_; }
    // Whether every field of the row is empty, as spreadsheets write rows at a sheet's end.
    static bool blank(const csvrecord& r);

  private:
    std::vector<int> fields_;  // column to field number (0-based), -1 for one left out
    std::vector<std::string> leftout_;
    bool nearest_ = false;
    mutable int near_ = 0;
};
