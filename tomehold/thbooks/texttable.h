// texttable: rows of cells in aligned columns, as thbooks lists books for people.
//
// Cells are code page 437 bytes, each one column wide on a terminal; the table writes them
// as UTF-8. A column is as wide as its widest cell and its heading. The table holds its
// first rows to measure them; a table that grows past them is written as it comes, each
// column as wide as the widest cell it can have (a field's width), so that a listing of a
// million books needs no more memory than one of a thousand. With a width (a terminal's),
// the columns that may shrink (long texts: titles, authors) are narrowed, the widest first,
// until a row fits, and a cell cut short ends in "…". Numbers are aligned on the right.
// Columns are two spaces apart; no line ends in spaces. A table without rows writes nothing,
// not even its headings.
#pragma once

#include <string>
#include <vector>

#include "tomehold/thbooks/outfile.h"

struct tablecolumn {
    const char* head;
    int most;              // the widest a cell of it can be
    bool number = false;   // aligned on the right
    bool shrinks = false;  // may be narrowed to fit the width
};

class texttable {
  public:
    // width: the columns to fit into; 0 for no limit.
    texttable(std::vector<tablecolumn> columns, outfile& out, int width);
    texttable(const texttable&) = delete;
    texttable& operator=(const texttable&) = delete;

    void add(std::vector<std::string> cells);
    // Writes what is held (the whole table, when it is small).
    void finish();

    // How many rows are held to be measured before the table is written as it comes.
    static constexpr size_t kHeldRows = 10000;

  private:
    void measure(bool bycontent);
    void fit();
    void line(const std::vector<std::string>& cells);

    std::vector<tablecolumn> cols_;
    outfile& out_;
    int width_;
    std::vector<int> widths_;
    std::vector<std::vector<std::string>> held_;
    bool streaming_ = false;
};
