// thbooks report usage [--days N | --from DATE --to DATE]: the Usage Report
// (tomehold/store/usage.h) for the last 90 days unless another period is asked for: per book
// sold in it, the copies sold, sold per month, on hand, and the months of stock left at that
// rate, the books sold most first. The transactions are read, and the books sold found
// through the ISBN index and copied out, under one hold of the store's reader lock; a
// damaged record of THLOG.DBF is left out and said (exit status 1).
#include <cstdio>
#include <string>
#include <vector>

#include "tomehold/store/bookstore.h"
#include "tomehold/store/usage.h"
#include "tomehold/thbooks/booktext.h"
#include "tomehold/thbooks/cmdsupport.h"
#include "tomehold/thbooks/commands.h"
#include "tomehold/thbooks/csvwrite.h"
#include "tomehold/thbooks/jsonwrite.h"
#include "tomehold/thbooks/money.h"
#include "tomehold/thbooks/texttable.h"
#include "tomehold/thbooks/usageread.h"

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

void write(outformat format, outfile& out, usageperiod p, const std::vector<usagerow>& rows) {
    std::string& b = out.buffer();
    const std::string period =
        datetext(p.from) + " to " + datetext(p.to) + " (" + std::to_string(p.days()) + " days)";
    if (format == outformat::table && rows.empty()) {
        out.write("No book was sold from " + period + ".\n");
    } else if (format == outformat::table) {
        out.write("Usage from " + period + "\n");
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
            out.flush();
        }
    } else {
        b += '[';
        for (size_t i = 0; i < rows.size(); ++i) {
            const usagerow& r = rows[i];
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
        b += rows.empty() ? "]\n" : "\n]\n";
    }
}

}  // namespace

int usagereport(const invocation& inv) {
    usageperiod p;
    if (!commandperiod(inv, false, &p)) return kExitUnusable;
    std::vector<usagerow> rows;
    int64_t damaged = 0;
    std::string why;
    const bool ok = readusage(p, &rows, &damaged, &why);
    if (damaged > 0) {
        std::fprintf(stderr, "thbooks: %s: %lld damaged %s left out\n", kLogFile,
                     static_cast<long long>(damaged), damaged == 1 ? "record" : "records");
    }
    outfile out;
    if (ok) write(inv.format, out, p, rows);
    return endoutput(out, ok, why, damaged > 0 ? kExitRefused : kExitDone);
}
