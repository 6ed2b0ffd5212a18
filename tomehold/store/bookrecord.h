// bookrecord: the data part of one book's table record, ten fixed-width text fields laid end
// to end with no separators and no terminator (337 bytes; the table adds its deletion flag in
// front). A field holds its text left-aligned and padded with spaces to its width; an empty
// field is spaces across its width, as dBASE stores a blank field, so that every dBASE reader
// reads it as blank (zero bytes there made readers refuse the table or show NULs).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

struct bookfield {
    const char* name;  // the table's field name
    int16_t offset;    // first byte in the record
    int16_t width;
    char type;  // as declared in the table header
    uint8_t decimals;
    const char* label;  // what the user knows it by, as the form names it
};

constexpr int kBookFields = 10;
constexpr int kBookRecordLen = 337;
// A book's record as the table holds it: the flag byte, then the book.
constexpr int kBookTableRecLen = 1 + kBookRecordLen;

// Field 1 to 10 is bookfields[0] to bookfields[9], declared so when a table is created. The
// three counts are declared N(5,1) and hold the text as typed, once bookfault has found it a
// number such a field holds. SOURCE and COMMENT hold free text and are declared C(60);
// tables made while they were declared N(60,1), with empty fields as zero bytes, are still
// book tables: they open and take new books unchanged (the program never reads the types
// back).
inline constexpr bookfield bookfields[kBookFields] = {
    {"ISBN", 0, 15, 'C', 0, "ISBN"},
    {"TITLE", 15, 60, 'C', 0, "Title"},
    {"AUTHOR", 75, 60, 'C', 0, "Author"},
    {"PUBLISHER", 135, 60, 'C', 0, "Publisher"},
    {"PRICE", 195, 7, 'C', 0, "Price"},
    {"ONHAND", 202, 5, 'N', 1, "Books on Hand"},
    {"ONORDER", 207, 5, 'N', 1, "Books on Order"},
    {"REORDER", 212, 5, 'N', 1, "Reorder Point"},
    {"SOURCE", 217, 60, 'C', 0, "Source"},
    {"COMMENT", 277, 60, 'C', 0, "Comment"},
};
constexpr int kIsbnField = 0, kTitleField = 1;

struct bookrecord {
    char bytes[kBookRecordLen] = {};
};

// The whole record as the table holds it: the flag byte, then the book.
inline std::vector<unsigned char> tablerecord(unsigned char flag, const bookrecord& rec) {
    std::vector<unsigned char> out(kBookTableRecLen);
    out[0] = flag;
    std::memcpy(out.data() + 1, rec.bytes, kBookRecordLen);
    return out;
}

// Pads a non-empty text with spaces to `width` characters; an empty text, or one already as
// long or longer, is left as it is. The buffer holds at least width + 1 characters.
void padfield(char* text, int width);

// The length of field f's text (0-based field number): up to its width, shorter when a
// zero byte ends it.
int fieldtextlen(const bookrecord& rec, int f);
// Completes field f in place as it is stored: the text, then spaces to the field's width.
void completefield(bookrecord& rec, int f);

// What a count's text holds, as its N(5,1) field reads it.
enum class countkind : uint8_t {
    blank,      // nothing but spaces (or nothing)
    number,     // a number from -99.9 to 999.9 with one decimal at most
    notnumber,  // anything else
};
// Reads a count's text, n bytes unless a zero byte ends it first: an optional sign, digits
// and a point, with spaces before and after it, as dBASE right-aligns a number. The value of
// a number goes to tenths (when not null) in tenths: "12" 120, " -2.5" -25; 0 otherwise.
countkind readcount(const char* p, int n, int32_t* tenths);

// What keeps a book's typed fields from being stored, as bookfault finds it.
enum class bookfaultkind : uint8_t {
    none,
    emptykey,  // the ISBN or the title is empty or only spaces: the store refuses it silently
    isbn,      // an ISBN whose check digit is wrong (isbn.h)
    count,     // a count that its N(5,1) field cannot hold as a number
};
// Says what is wrong with a book's typed fields, the first fault in field order, without
// reading any file: the ISBN and the title must hold something besides spaces; an ISBN (ten
// or thirteen digits, isbn.h) must have the right check digit; Books on
// Hand, Books on Order and Reorder Point must each be empty (or only spaces) or a number
// from -99.9 to 999.9 with one decimal at most (an optional sign, digits, a point), what
// dBASE writes in five characters with one decimal. Spaces around a number are taken: dBASE
// itself right-aligns numbers with leading spaces. The text is not changed: a count is
// stored as typed. `why` (n bytes, always terminated) names the field in words, "" when the
// book is sound ("ISBN is empty", "ISBN 0-201-63361-X: the check digit should be 2", "Books
// on Hand must be a number from -99.9 to 999.9, one decimal at most"). Without testisbn the
// check digit is not tested: a change that keeps the ISBN a store made before holds keeps it,
// whatever it is.
bookfaultkind bookfault(const bookrecord& rec, char* why, size_t n, bool testisbn = true);
