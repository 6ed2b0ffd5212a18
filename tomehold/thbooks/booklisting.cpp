/*
 * Writes book records one at a time as a text table, CSV or JSON. The constructor sets up the
 * table or writes what precedes the first record, add puts out one record, and finish closes the
 * listing, so finish must follow the last add or JSON lacks its closing bracket. CSV and JSON go
 * through the outfile's buffer, flushed at each record, while table rows are handed to texttable.
 * The functions after the class format a single record and need no listing object.
 */
#include "tomehold/thbooks/booklisting.h"

#include <vector>

#include "tomehold/thbooks/booktext.h"
#include "tomehold/thbooks/csvwrite.h"
#include "tomehold/thbooks/jsonwrite.h"
#include "tomehold/thbooks/money.h"

namespace {

constexpr int kPriceField = 4, kOnHandField = 5, kOnOrderField = 6;

// A count as a column shows it: its text without the spaces around it.
std::string countcell(const bookrecord& rec, int f) {
    std::string_view s = fieldbytes(rec, f);
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return std::string(s);
}

}  // namespace

booklisting::booklisting(outformat format, outfile& out) : format_(format), out_(out) {
    switch (format_) {
        case outformat::table:
            // Column widths come from bookfields, so the table follows the stored field sizes.
            table_ = std::make_unique<texttable>(
                std::vector<tablecolumn>{
                    {"ISBN", bookfields[kIsbnField].width},
                    {"Title", bookfields[kTitleField].width, false, true},
                    {"Author", bookfields[2].width, false, true},
                    {"Price", bookfields[kPriceField].width, true},
                    {"On hand", bookfields[kOnHandField].width, true},
                    {"On order", bookfields[kOnOrderField].width, true},
                },
                out_, out_.width());
            break;
        case outformat::csv:
            bookcsvheader(out_.buffer());
            break;
        case outformat::json:
            out_.write("[");
            break;
    }
}

void booklisting::add(const bookrecord& rec) {
    switch (format_) {
        case outformat::table:
            table_->add({std::string(fieldbytes(rec, kIsbnField)),
                         std::string(fieldbytes(rec, kTitleField)), std::string(fieldbytes(rec, 2)),
                         std::string(fieldbytes(rec, kPriceField)), countcell(rec, kOnHandField),
                         countcell(rec, kOnOrderField)});
            // Returns rather than breaks, because first_ and the flush below concern only the
            // formats written straight to out_.
            return;
        case outformat::csv:
            bookcsv(out_.buffer(), rec);
            break;
        case outformat::json:
            // The separator goes before a record, not after it, so no comma is left after the last
            // one, which JSON forbids.
            out_.buffer() += first_ ? "\n" : ",\n";
            bookjson(out_.buffer(), rec);
            break;
    }
    first_ = false;
    out_.flush();
}

void booklisting::finish() {
    switch (format_) {
        case outformat::table:
            table_->finish();
            break;
        case outformat::csv:
            break;
        case outformat::json:
            // With no record added this gives "[]"; otherwise the bracket gets a line of its own.
            out_.write(first_ ? "]\n" : "\n]\n");
            break;
    }
}

void bookcsvheader(std::string& out) {
    std::vector<std::string> names;
    // bookcsv goes through the same fields by index, which keeps headings and values in step.
    for (const bookfield& f : bookfields) names.emplace_back(f.name);
    csvrow(out, names);
}

// A count's field in CSV: its number, as JSON has it ("+4" and " 4" both 4), so that a
// program reading the file takes the column as numbers; its text when it is not one.
void csvcount(std::string& out, const bookrecord& rec, int f) {
    int32_t tenths = 0;
    // A blank count writes nothing, leaving an empty cell between its commas, so it is not
    // mistaken for 0.
    switch (countof(rec, f, &tenths)) {
        case countkind::blank:
            break;
        case countkind::number:
            out += tenthstext(tenths);
            break;
        case countkind::notnumber:
            csvfield(out, fieldtext(rec, f));
            break;
    }
}

void bookcsv(std::string& out, const bookrecord& rec) {
    for (int f = 0; f < kBookFields; ++f) {
        if (f > 0) out += ',';
        // The field's type in bookfields picks the form, so a field given type 'N' there is
        // written as a count without a change here.
        if (bookfields[f].type == 'N') {
            csvcount(out, rec, f);
        } else {
            csvfield(out, fieldtext(rec, f));
        }
    }
    out += "\r\n";
}

// A blank count becomes null, distinct from 0. One that is not a number is written as a string,
// which keeps the JSON valid, so a reader must expect a number, null or a string.
void jsoncount(std::string& out, const bookrecord& rec, int f) {
    int32_t tenths = 0;
    switch (countof(rec, f, &tenths)) {
        case countkind::blank:
            out += "null";
            break;
        case countkind::number:
            out += tenthstext(tenths);
            break;
        case countkind::notnumber:
            jsonstring(out, fieldtext(rec, f));
            break;
    }
}

void bookjson(std::string& out, const bookrecord& rec) {
    out += '{';
    bool first = true;
    for (int f = 0; f < kBookFields; ++f) {
        jsonname(out, first, bookfields[f].name);
        if (bookfields[f].type == 'N') {
            jsoncount(out, rec, f);
        } else {
            jsonstring(out, fieldtext(rec, f));
        }
    }
    // No newline or comma follows; booklisting::add puts those between objects.
    out += '}';
}
