// thbooks list [--by isbn|title] [--from TEXT]: every book, in record order or in an index's
// key order from the first key at or after TEXT.
#include "tomehold/store/bookstore.h"
#include "tomehold/thbooks/booklisting.h"
#include "tomehold/thbooks/cmdsupport.h"
#include "tomehold/thbooks/commands.h"
#include "tomehold/thbooks/storereader.h"

int listbooks(const invocation& inv) {
    std::string from;
    if (inv.hasfrom && !commandtext(inv.from, "the --from text", &from)) return kExitUnusable;
    const unsigned which = inv.by == "isbn"    ? storereader::byisbn
                           : inv.by == "title" ? storereader::bytitle
                                               : storereader::none;
    storereader reader;
    if (!reader.open(which)) return unusable(reader.error());
    std::vector<int32_t> order;
    if (which != storereader::none)
        order = reader.keyorder(which == storereader::byisbn ? kIsbnField : kTitleField, from);
    reader.endfirst();

    outfile out;
    booklisting listing(inv.format, out);
    const auto add = [&](int32_t, const bookrecord& rec) {
        listing.add(rec);
        return true;
    };
    const bool ok = which == storereader::none ? reader.each(add) : reader.each(order, add);
    listing.finish();
    return endoutput(out, ok, reader.error(), kExitDone);
}
