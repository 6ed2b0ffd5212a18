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
#include "tomehold/thbooks/cmdsupport.h"
#include "tomehold/thbooks/commands.h"
#include "tomehold/thbooks/usageread.h"
#include "tomehold/thbooks/usagetext.h"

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
    if (ok) writeusage(inv.format, out, p, rows);
    return endoutput(out, ok, why, damaged > 0 ? kExitRefused : kExitDone);
}
