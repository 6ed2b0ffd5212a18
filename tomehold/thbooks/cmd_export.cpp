// thbooks export [FILE]: every book in record order as CSV (booklisting.h), or JSON with
// --json, on standard output or into FILE ("-" is standard output), written as what the name
// leads to is written (outfile.h: a regular file whole before it takes the name). Imported
// into an empty folder, an export gives the same books: trailing spaces are the fields'
// padding and are not written, leading spaces of a text are, and import pads each field
// again; a count is written as its number ("+4" as 4), which it is read back as.
#include "tomehold/thbooks/booklisting.h"
#include "tomehold/thbooks/cmdsupport.h"
#include "tomehold/thbooks/commands.h"
#include "tomehold/thbooks/storereader.h"

int exportbooks(const invocation& inv) {
    storereader reader;
    if (!reader.open(storereader::none)) return unusable(reader.error());
    reader.endfirst();
    outfile out;
    std::string why;
    if (!inv.args.empty() && inv.args[0] != "-" && !out.create(inv.args[0], &why))
        return unusable("thbooks: " + why);
    booklisting listing(inv.format == outformat::json ? outformat::json : outformat::csv, out);
    const bool ok = reader.each([&](int32_t, const bookrecord& rec) {
        listing.add(rec);
        return true;
    });
    listing.finish();
    return endoutput(out, ok, reader.error(), kExitDone);
}
