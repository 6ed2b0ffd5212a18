// thbooks show ISBN | --record N: every field of one book, each labelled as the Add Books
// form names it; by its record number, either of two books that share an ISBN.
#include <algorithm>
#include <cstring>

#include "tomehold/store/bookstore.h"
#include "tomehold/store/isbn.h"
#include "tomehold/thbooks/booklisting.h"
#include "tomehold/thbooks/booktext.h"
#include "tomehold/thbooks/cmdsupport.h"
#include "tomehold/thbooks/commands.h"
#include "tomehold/thbooks/storereader.h"

namespace {

// "Books on Hand  : 5": the labels in one column, as wide as the longest.
void labelled(std::string& out, const bookrecord& rec) {
    size_t widest = 0;
    for (const bookfield& f : bookfields) widest = std::max(widest, std::strlen(f.label));
    for (int f = 0; f < kBookFields; ++f) {
        std::string label = bookfields[f].label;
        label.resize(widest, ' ');
        const std::string text = fieldtext(rec, f);
        out += label + " :" + (text.empty() ? "" : " " + text) + "\n";
    }
}

}  // namespace

int showbook(const invocation& inv) {
    const bool byrecord = inv.record >= 0;
    std::string isbn;
    if (!byrecord && !commandtext(inv.args[0], "the ISBN", &isbn)) return kExitUnusable;
    storereader reader;
    if (!reader.open(byrecord ? storereader::none : storereader::byisbn))
        return unusable(reader.error());
    std::vector<int32_t> found =
        byrecord ? std::vector<int32_t>{inv.record} : reader.isbnmatches(isbn);
    reader.endfirst();

    outfile out;
    bool shown = false;
    const bool ok = reader.each(found, [&](int32_t, const bookrecord& rec) {
        // The index names the record; the record must still hold the ISBN.
        if (!byrecord && !sameisbn(fieldbytes(rec, kIsbnField), isbn)) return true;
        std::string& b = out.buffer();
        switch (inv.format) {
            case outformat::table:
                labelled(b, rec);
                break;
            case outformat::csv:
                bookcsvheader(b);
                bookcsv(b, rec);
                break;
            case outformat::json:
                bookjson(b, rec);
                b += '\n';
                break;
        }
        shown = true;
        return false;
    });
    if (ok && !shown && byrecord)
        std::fprintf(stderr, "thbooks: no book in record %ld\n", long(inv.record));
    else if (ok && !shown)
        std::fprintf(stderr, "thbooks: no book with the ISBN %s\n", inv.args[0].c_str());
    return endoutput(out, ok, reader.error(), shown ? kExitDone : kExitRefused);
}
