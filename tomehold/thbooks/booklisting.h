// booklisting: books one after another as thbooks lists them: in aligned columns (ISBN,
// title, author, price and the copies on hand and on order), or all ten fields as CSV (a
// header row of the field names, then a row a book) or as a JSON array of objects named by
// the same field names. Texts are UTF-8 without their padding; a count is its number (in CSV
// and JSON alike: "+4" and " 4" are 4), blank (JSON's null) when it is blank, or its text
// when it is not a number (as another program may have written it).
#pragma once

#include <memory>
#include <string>

#include "tomehold/store/bookrecord.h"
#include "tomehold/thbooks/outfile.h"
#include "tomehold/thbooks/outformat.h"
#include "tomehold/thbooks/texttable.h"

class booklisting {
  public:
    booklisting(outformat format, outfile& out);
    booklisting(const booklisting&) = delete;
    booklisting& operator=(const booklisting&) = delete;

    void add(const bookrecord& rec);
    // Ends the listing (the JSON array, the held rows of the columns).
    void finish();

  private:
    outformat format_;
    outfile& out_;
    std::unique_ptr<texttable> table_;
    bool first_ = true;
};

// The CSV row and the JSON object of a book, all ten fields (appended to out).
void bookcsv(std::string& out, const bookrecord& rec);
void bookjson(std::string& out, const bookrecord& rec);
// The CSV header row of the ten field names.
void bookcsvheader(std::string& out);
// A count's field in JSON: its number, null when blank, its text when not a number.
void jsoncount(std::string& out, const bookrecord& rec, int f);
