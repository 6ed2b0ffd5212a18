/*
 * Writes the rows of a Usage Report in one of three formats, chosen once at the top of writeusage.
 * The table gets code page 437 cells, since texttable turns them into UTF-8 itself; CSV and JSON
 * are appended straight to the out file's buffer, so their texts are converted here first. The
 * small helpers turn a missing value into an empty text, which JSON replaces with null.
 */
#include "tomehold/thbooks/usagetext.h"

#include <cstdio>
#include <string>

#include "tomehold/store/bookstore.h"
#include "tomehold/thbooks/booktext.h"
#include "tomehold/thbooks/csvwrite.h"
#include "tomehold/thbooks/jsonwrite.h"
#include "tomehold/thbooks/money.h"
#include "tomehold/thbooks/texttable.h"

namespace {

std::string onedecimal(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

std::string onhandtext(const usagerow& r) {
    return r.onhand.blank ? std::string() : counttext(r.onhand.tenths);
}

std::string leftext(const usagerow& r) {
    return r.monthsleft ? onedecimal(*r.monthsleft) : std::string();
}

}  // namespace

void writeusage(outformat format, outfile& out, const usageperiod& p,
                const std::vector<usagerow>& rows) {
    std::string& b = out.buffer();
    const std::string period =
        datetext(p.from) + " to " + datetext(p.to) + " (" + std::to_string(p.days()) + " days)";
    if (format == outformat::table && rows.empty()) {
        out.write("No book was sold from " + period + ".\n");
    } else if (format == outformat::table) {
        out.write("Usage from " + period + "\n");
        // The widths matter once there are more rows than the table holds to measure, because
        // columns then take them as they stand. Only the title may be narrowed to fit the
        // terminal.
        texttable t({{"ISBN", kIsbnKeyLen},
                     {"Title", kTitleKeyLen, false, true},
                     {"Sold", 7, true},
                     {"Per month", 9, true},
                     {"On hand", 5, true},
                     {"Months left", 8, true}},
                    out, out.width());
        for (const usagerow& r : rows) {
            t.add({r.isbn, r.stored ? r.title : std::string("(no such book now)"),
                   counttext(r.sold), onedecimal(r.permonth), onhandtext(r), leftext(r)});
        }
        t.finish();
    } else if (format == outformat::csv) {
        csvrow(b, {"ISBN", "TITLE", "SOLD", "PERMONTH", "ONHAND", "MONTHSLEFT"});
        for (const usagerow& r : rows) {
            csvrow(b, {toutf8(r.isbn), toutf8(r.title), counttext(r.sold), onedecimal(r.permonth),
                       onhandtext(r), leftext(r)});
            // Flushing row by row keeps the buffer from growing with the length of the report.
            out.flush();
        }
    } else {
        b += '[';
        for (size_t i = 0; i < rows.size(); ++i) {
            const usagerow& r = rows[i];
            // The comma goes before each object but the first, so none trails after the last.
            b += i == 0 ? "\n{" : ",\n{";
            bool first = true;
            jsonname(b, first, "ISBN");
            jsonstring(b, toutf8(r.isbn));
            jsonname(b, first, "TITLE");
            if (r.stored) {
                jsonstring(b, toutf8(r.title));
            } else {
                b += "null";
            }
            jsonname(b, first, "SOLD");
            b += counttext(r.sold);
            jsonname(b, first, "PERMONTH");
            b += onedecimal(r.permonth);
            jsonname(b, first, "ONHAND");
            b += r.onhand.blank ? "null" : onhandtext(r);
            jsonname(b, first, "MONTHSLEFT");
            b += r.monthsleft ? leftext(r) : "null";
            b += "}";
            out.flush();
        }
        // Without rows this closes the opening bracket at once, giving [] on one line.
        b += rows.empty() ? "]\n" : "\n]\n";
    }
}
