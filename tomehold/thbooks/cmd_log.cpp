// thbooks log [--from DATE] [--to DATE]: the transactions of THLOG.DBF in the order made,
// those of the days asked for (every day without them): the day, the time, the ISBN, the
// kind, the copies, the price and the book's counts after it. A damaged record is left out
// and said (exit status 1). The records are copied out under the store's reader lock, then
// written.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tomehold/store/bookstore.h"
#include "tomehold/store/translog.h"
#include "tomehold/thbooks/booktext.h"
#include "tomehold/thbooks/cmdsupport.h"
#include "tomehold/thbooks/commands.h"
#include "tomehold/thbooks/csvwrite.h"
#include "tomehold/thbooks/jsonwrite.h"
#include "tomehold/thbooks/storereader.h"
#include "tomehold/thbooks/texttable.h"

namespace {

// A blank count gives an empty string, not "0": an empty cell in the table and CSV, and null in
// JSON.
std::string count(const countvalue& v) {
    return v.blank ? std::string() : counttext(v.tenths);
}

void write(outformat format, outfile& out, const std::vector<logrecord>& recs) {
    // The order here must match the cells built below, since the JSON branch pairs names[f] with
    // c[f]; a column added needs the literal 8s changed too.
    static const char* const names[] = {"DATE",   "TIME",  "ISBN",   "KIND",
                                        "COPIES", "PRICE", "ONHAND", "ONORDER"};
    std::string& b = out.buffer();
    auto cells = [](const logentry& e) {
        return std::vector<std::string>{datetext(e.date),    std::string(e.time), toutf8(e.isbn),
                                        ruleof(e.kind).word, counttext(e.copies), toutf8(e.price),
                                        count(e.onhand),     count(e.onorder)};
    };
    // Only the table replaces an empty result with a sentence; CSV still gets its header row and
    // JSON an empty array, so a program reading them finds the usual shape.
    if (format == outformat::table && recs.empty()) {
        out.write("No transaction in these days.\n");
    } else if (format == outformat::table) {
        texttable t({{"Date", 10},
                     {"Time", 8},
                     {"ISBN", 15},
                     {"Kind", 7},
                     {"Copies", 6, true},
                     {"Price", 7},
                     {"On hand", 5, true},
                     {"On order", 5, true}},
                    out, out.width());
        for (const logrecord& r : recs) {
            logentry e;
            // The result of readlog goes unchecked because listlog keeps only records that eachlog
            // reported as readable.
            readlog(reinterpret_cast<const unsigned char*>(r.bytes), &e);
            std::vector<std::string> c = cells(e);
            // The table takes the ISBN and price as stored, so the UTF-8 forms made by cells,
            // meant for CSV and JSON, are replaced.
            c[2] = std::string(e.isbn);
            c[5] = std::string(e.price);
            t.add(std::move(c));
        }
        t.finish();
    } else if (format == outformat::csv) {
        csvrow(b, {names, names + 8});
        for (const logrecord& r : recs) {
            logentry e;
            readlog(reinterpret_cast<const unsigned char*>(r.bytes), &e);
            csvrow(b, cells(e));
            out.flush();
        }
    } else {
        b += '[';
        for (size_t i = 0; i < recs.size(); ++i) {
            logentry e;
            readlog(reinterpret_cast<const unsigned char*>(recs[i].bytes), &e);
            const std::vector<std::string> c = cells(e);
            b += i == 0 ? "\n{" : ",\n{";
            bool first = true;
            for (int f = 0; f < 8; ++f) {
                jsonname(b, first, names[f]);
                // Copies and the two counts go out as bare JSON numbers; the price stays a quoted
                // string, as its text may not be a number.
                const bool number = f == kLogCopies || f == kLogOnHand || f == kLogOnOrder;
                if (!number) {
                    jsonstring(b, c[size_t(f)]);
                } else {
                    // Without null, a blank count would leave a name with no value, which is not
                    // valid JSON.
                    b += c[size_t(f)].empty() ? "null" : c[size_t(f)];
                }
            }
            b += "}";
            out.flush();
        }
        b += recs.empty() ? "]\n" : "\n]\n";
    }
}

}  // namespace

int listlog(const invocation& inv) {
    usageperiod p;
    if (!commandperiod(inv, true, &p)) return kExitUnusable;
    storereader reader;
    if (!reader.open(storereader::none)) return unusable(reader.error());
    std::vector<logrecord> recs;
    std::vector<int64_t> damaged;
    std::string why;
    const bool ok = eachlog(
        kLogFile,
        [&](int64_t n, const unsigned char* data, const logentry& e, bool readable) {
            // Tested before the date, so a damaged record is reported, and changes the exit
            // status, whatever days were asked for.
            if (!readable) {
                damaged.push_back(n);
                return;
            }
            // Both ends are included: with equal from and to, that one day is listed.
            if (e.date < p.from || e.date > p.to) return;
            logrecord r;
            // The raw bytes are copied so that write can decode them after the store is released.
            std::memcpy(r.bytes, data, kLogRecordLen);
            recs.push_back(r);
        },
        &why);
    // Released before any message or row is written, so slow output does not keep the store held.
    reader.release();
    // The first few by number, the rest counted.
    constexpr size_t kNamed = 20;
    // With 23 damaged records, 20 are named and the line after the loop says 3 more.
    for (size_t i = 0; i < damaged.size() && i < kNamed; ++i) {
        std::fprintf(stderr, "thbooks: %s: record %lld is damaged; left out\n", kLogFile,
                     static_cast<long long>(damaged[i]));
    }
    if (damaged.size() > kNamed) {
        std::fprintf(stderr, "thbooks: %s: %zu more damaged records left out\n", kLogFile,
                     damaged.size() - kNamed);
    }
    outfile out;
    // If the read failed, the records gathered up to then are not written, so a partial log is not
    // taken for a whole one.
    if (ok) write(inv.format, out, recs);
    return endoutput(out, ok, "thbooks: " + why, damaged.empty() ? kExitDone : kExitRefused);
}
