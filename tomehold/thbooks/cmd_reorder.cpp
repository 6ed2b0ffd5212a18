// thbooks report reorder: the Re-Order Report (reorder.h) of every live book, read under one
// hold of the store; each book left out said on standard error (exit status 1).
#include <cstdio>

#include "tomehold/thbooks/cmdsupport.h"
#include "tomehold/thbooks/commands.h"
#include "tomehold/thbooks/reorder.h"
#include "tomehold/thbooks/storereader.h"

int reorderreport(const invocation& inv) {
    storereader reader;
    if (!reader.open(storereader::none)) return unusable(reader.error());
    reader.endfirst();
    reorderlist report;
    // Each book taken while the store is held: the report keeps only its fields of it.
    const bool ok = reader.scan([&](int32_t, const bookrecord& rec) {
        report.add(rec);
        return true;
    });
    report.finish();
    for (const std::string& line : report.leftout())
        std::fprintf(stderr, "thbooks: %s\n", line.c_str());
    outfile out;
    if (ok) report.write(inv.format, out);
    return endoutput(out, ok, reader.error(), report.leftout().empty() ? kExitDone : kExitRefused);
}
