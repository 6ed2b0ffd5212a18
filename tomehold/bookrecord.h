// bookrecord: the data part of one book's table record, ten fixed-width text fields laid end
// to end with no separators and no terminator (337 bytes; the table adds its deletion flag in
// front). A field holds its text left-aligned and padded with spaces to its width; an empty
// field is spaces across its width, as dBASE stores a blank field, so that every dBASE reader
// reads it as blank (zero bytes there made readers refuse the table or show NULs).
#pragma once

#include <cstdint>

struct bookfield {
    const char* name;  // the table's field name
    int16_t offset;    // first byte in the record
    int16_t width;
    char type;  // as declared in the table header
    uint8_t decimals;
};

constexpr int kBookFields = 10;
constexpr int kBookRecordLen = 337;

// Field 1 to 10 is bookfields[0] to bookfields[9], declared so when a table is created. The
// three counts are declared N(5,1) and hold the text as typed. SOURCE and COMMENT hold free
// text and are declared C(60); tables made while they were declared N(60,1), with empty
// fields as zero bytes, are still book tables: they open and take new books unchanged (the
// program never reads the types back).
inline constexpr bookfield bookfields[kBookFields] = {
    {"ISBN", 0, 15, 'C', 0},        {"TITLE", 15, 60, 'C', 0},   {"AUTHOR", 75, 60, 'C', 0},
    {"PUBLISHER", 135, 60, 'C', 0}, {"PRICE", 195, 7, 'C', 0},   {"ONHAND", 202, 5, 'N', 1},
    {"ONORDER", 207, 5, 'N', 1},    {"REORDER", 212, 5, 'N', 1}, {"SOURCE", 217, 60, 'C', 0},
    {"COMMENT", 277, 60, 'C', 0},
};
constexpr int kIsbnField = 0, kTitleField = 1;

struct bookrecord {
    char bytes[kBookRecordLen] = {};
};

// Pads a non-empty text with spaces to `width` characters; an empty text, or one already as
// long or longer, is left as it is. The buffer holds at least width + 1 characters.
void padfield(char* text, int width);

// The length of field f's text (0-based field number): up to its width, shorter when a
// zero byte ends it.
int fieldtextlen(const bookrecord& rec, int f);
// Completes field f in place as it is stored: the text, then spaces to the field's width.
void completefield(bookrecord& rec, int f);
