// inventory: the Inventory Report, the stock and its value, made here for thbooks report
// inventory and for tomehold's Book Reports alike, so that the two never differ. Every book
// with copies on hand (a count other than blank or 0) is listed in title order with its
// copies, its price and its value (price x copies), then the totals: books, copies and
// value, the value of each currency sign apart (a shop that prices in $ and £ has two
// values; prices without a sign are one currency of their own). A book whose price cannot
// be read as money (money.h) is listed apart and counted in none of the totals, not as 0. A
// book whose count of copies on hand is not a number is left out and said.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tomehold/store/bookrecord.h"
#include "tomehold/thbooks/booktext.h"
#include "tomehold/thbooks/outfile.h"
#include "tomehold/thbooks/outformat.h"

// What the report keeps of a book: its texts held in place (a report takes its books while
// the store is held, and keeps only these of each).
struct stockrow {
    fieldcopy<bookfields[kIsbnField].width> isbn;  // code page 437
    fieldcopy<bookfields[kTitleField].width> title;
    fieldcopy<bookfields[4].width> price;  // PRICE, the spaces before it left out
    int32_t onhand = 0;                    // tenths
    bool priced = false;
    unsigned char sign = 0;  // the price's currency sign, 0 for none
    int64_t cents = 0;
    int64_t value = 0;  // thousandths: cents x tenths
};

class stocklist {
  public:
    struct totals {
        int64_t books = 0, copies = 0, value = 0;  // copies in tenths, value in thousandths
    };
    // The totals of each currency sign (0: prices without one), in the order of their bytes.
    using bysign = std::map<unsigned char, totals>;

    // Takes a book of the store, in any order.
    void add(const bookrecord& rec);
    // The books in stock in title order; once every book is added.
    void finish();
    // The report in columns for people (the books, the totals, the books whose price is not
    // money apart), as CSV or as JSON.
    void write(outformat format, outfile& out) const;

    const std::vector<stockrow>& rows() const { return rows_; }
    const totals& all() const { return all_; }
    const bysign& each() const { return each_; }
    // The books left out, a line each ("0-201-63361-2: Books on Hand is not a number
    // ("many"); left out").
    const std::vector<std::string>& leftout() const { return leftout_; }

  private:
    std::vector<stockrow> rows_;
    totals all_;
    bysign each_;
    std::vector<std::string> leftout_;
};
