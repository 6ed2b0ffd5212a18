/*
 * Picks the books whose copies on hand and on order do not exceed their reorder point and writes
 * them as a table, CSV or JSON. A record given to add becomes a small row, is dropped, or is noted
 * as left out; finish then sorts the rows, so write must follow it to give title order. Counts
 * stay in tenths until they are written as text.
 */
#include "tomehold/thbooks/reorder.h"

#include <algorithm>
#include <tuple>

#include "tomehold/store/bookstore.h"
#include "tomehold/thbooks/booktext.h"
#include "tomehold/thbooks/csvwrite.h"
#include "tomehold/thbooks/jsonwrite.h"
#include "tomehold/thbooks/money.h"
#include "tomehold/thbooks/texttable.h"

namespace {

constexpr int kOnHand = 5, kOnOrder = 6, kReorder = 7;

std::string cell(const reorderrow& r, int i) {
    return r.blank[i] ? std::string() : tenthstext(r.count[i]);
}

void writerows(outformat format, outfile& out, const std::vector<reorderrow>& rows) {
    static const char* const names[] = {"ONHAND", "ONORDER", "REORDER"};
    // CSV and JSON rows are appended straight to the output's buffer, which grows until flush is
    // called; hence the flush after each row, which writes only once enough has gathered.
    std::string& b = out.buffer();
    if (format == outformat::table && rows.empty()) {
        out.write("No book is at or below its reorder point.\n");
    } else if (format == outformat::table) {
        texttable t({{"ISBN", kIsbnKeyLen},
                     {"Title", kTitleKeyLen, false, true},
                     {"On hand", 5, true},
                     {"On order", 5, true},
                     {"Reorder point", 5, true},
                     {"To order", 6, true}},
                    out, out.width());
        for (const reorderrow& r : rows)
            t.add({r.isbn.text(), r.title.text(), cell(r, 0), cell(r, 1), cell(r, 2),
                   tenthstext(r.toorder)});
        t.finish();
    } else if (format == outformat::csv) {
        csvrow(b, {"ISBN", "TITLE", "ONHAND", "ONORDER", "REORDER", "TOORDER"});
        for (const reorderrow& r : rows) {
            csvrow(b, {toutf8(r.isbn.view()), toutf8(r.title.view()), cell(r, 0), cell(r, 1),
                       cell(r, 2), tenthstext(r.toorder)});
            out.flush();
        }
    } else {
        b += '[';
        for (size_t i = 0; i < rows.size(); ++i) {
            const reorderrow& r = rows[i];
            b += i == 0 ? "\n{" : ",\n{";
            bool first = true;
            jsonname(b, first, "ISBN");
            jsonstring(b, toutf8(r.isbn.view()));
            jsonname(b, first, "TITLE");
            jsonstring(b, toutf8(r.title.view()));
            for (int c = 0; c < 3; ++c) {
                jsonname(b, first, names[c]);
                // A blank count is null here but an empty cell in the table and CSV, so it stays
                // distinct from 0.
                b += r.blank[c] ? "null" : tenthstext(r.count[c]);
            }
            jsonname(b, first, "TOORDER");
            b += tenthstext(r.toorder) + "}";
            out.flush();
        }
        b += rows.empty() ? "]\n" : "\n]\n";
    }
}

}  // namespace

void reorderlist::add(const bookrecord& rec) {
    reorderrow r;
    const int fields[] = {kOnHand, kOnOrder, kReorder};
    for (int i = 0; i < 3; ++i) {
        countkind k = countof(rec, fields[i], &r.count[i]);
        r.blank[i] = k == countkind::blank;
        if (k != countkind::notnumber) continue;
        leftout_.push_back(fieldtext(rec, kIsbnField) + ": " + bookfields[fields[i]].label +
                           " is not a number (\"" + fieldtext(rec, fields[i]) + "\"); left out");
        // The first bad count ends the work on this book, so it gets one line in leftout_ and no
        // row.
        return;
    }
    // A sum equal to the point still passes, with 0 to order. On hand 2, on order 1 and point 5
    // are 20, 10 and 50 tenths: 30 is not above 50, so toorder is 20, written as "2".
    if (r.blank[2] || r.count[0] + r.count[1] > r.count[2]) return;
    r.toorder = r.count[2] - r.count[0] - r.count[1];
    r.isbn.take(rec, kIsbnField);
    r.title.take(rec, kTitleField);
    rows_.push_back(r);
}

void reorderlist::finish() {
    std::sort(rows_.begin(), rows_.end(), [](const reorderrow& a, const reorderrow& b) {
        // Compares the code page 437 bytes, not letters by alphabet; the ISBN orders books of the
        // same title.
        return std::pair(a.title.view(), a.isbn.view()) < std::pair(b.title.view(), b.isbn.view());
    });
}

void reorderlist::write(outformat format, outfile& out) const {
    writerows(format, out, rows_);
}
