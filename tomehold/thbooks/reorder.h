// reorder: the Re-Order Report, the books to order, made here for thbooks report reorder
// and for tomehold's Book Reports alike, so that the two never differ. A book with a reorder
// point is to be ordered when its copies on hand and on order together are at or below the
// point; the report says how many to order to reach it (reorder point - on hand - on
// order), in title order. A blank count of copies is taken as none; a book without a
// reorder point (blank) is never reordered. A book whose count is not a number, as another
// program may have written it, is left out and said.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tomehold/store/bookrecord.h"
#include "tomehold/thbooks/booktext.h"
#include "tomehold/thbooks/outfile.h"
#include "tomehold/thbooks/outformat.h"

// What the report keeps of a book: its texts held in place (a report takes its books while
// the store is held, and keeps only these of each).
struct reorderrow {
    fieldcopy<bookfields[kIsbnField].width> isbn;  // code page 437
    fieldcopy<bookfields[kTitleField].width> title;
    bool blank[3];     // on hand, on order, reorder point
    int32_t count[3];  // tenths
    int32_t toorder;
};

class reorderlist {
  public:
    // Takes a book of the store, in any order.
    void add(const bookrecord& rec);
    // The books to order in title order; once every book is added.
    void finish();
    // The report in columns for people ("No book is at or below its reorder point." when
    // none is), as CSV or as JSON.
    void write(outformat format, outfile& out) const;

    const std::vector<reorderrow>& rows() const { return rows_; }
    // The books left out, a line each ("0-201-63361-2: Books on Hand is not a number
    // ("many"); left out").
    const std::vector<std::string>& leftout() const { return leftout_; }

  private:
    std::vector<reorderrow> rows_;
    std::vector<std::string> leftout_;
};
