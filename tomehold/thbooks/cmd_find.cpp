// thbooks find [--any] TEXT: the book whose ISBN is TEXT and the books whose title begins
// with TEXT, found through the indexes; then, with --any, the other books that hold TEXT in
// any field, letters in any case and without their accents (casefold.h), found by reading
// every record.
#include <cstring>
#include <unordered_set>

#include "tomehold/store/bookstore.h"
#include "tomehold/thbooks/booklisting.h"
#include "tomehold/thbooks/booktext.h"
#include "tomehold/thbooks/casefold.h"
#include "tomehold/thbooks/cmdsupport.h"
#include "tomehold/thbooks/commands.h"
#include "tomehold/thbooks/indexwalk.h"
#include "tomehold/thbooks/storereader.h"

namespace {

// Whether field f of the record is the key, whole (padded) or as a prefix.
bool keyed(const bookrecord& rec, int f, const std::string& text, bool whole) {
    const bookfield& d = bookfields[f];
    if (int(text.size()) > d.width) return false;
    if (std::memcmp(rec.bytes + d.offset, text.data(), text.size()) != 0) return false;
    if (!whole) return true;
    for (int i = int(text.size()); i < d.width; ++i)
        if (rec.bytes[d.offset + i] != ' ') return false;
    return true;
}

bool holdsanywhere(const bookrecord& rec, const std::string& folded) {
    for (int f = 0; f < kBookFields; ++f)
        if (holdsfolded(fieldbytes(rec, f), folded)) return true;
    return false;
}

}  // namespace

int findbooks(const invocation& inv) {
    std::string joined;
    for (const std::string& a : inv.args) joined += (joined.empty() ? "" : " ") + a;
    std::string text;
    if (!commandtext(joined, "the text", &text)) return kExitUnusable;
    if (text.empty()) return unusable("thbooks: find needs a text to find");

    storereader reader;
    if (!reader.open(storereader::both)) return unusable(reader.error());
    std::vector<int32_t> byisbn = keymatches(reader.isbnindex(), text, true, kIsbnKeyLen);
    std::vector<int32_t> bytitle = keymatches(reader.titleindex(), text, false, kTitleKeyLen);
    reader.endfirst();

    outfile out;
    booklisting listing(inv.format, out);
    std::unordered_set<int32_t> listed;
    int found = 0;
    // The indexes name the records; each must still hold what it was found by.
    const auto keyedby = [&](int f, bool whole) {
        return [&, f, whole](int32_t recno, const bookrecord& rec) {
            if (keyed(rec, f, text, whole) && listed.insert(recno).second) {
                listing.add(rec);
                ++found;
            }
            return true;
        };
    };
    bool ok = reader.each(byisbn, keyedby(kIsbnField, true)) &&
              reader.each(bytitle, keyedby(kTitleField, false));
    if (ok && inv.any) {
        const std::string folded = foldcase(text);
        ok = reader.each([&](int32_t recno, const bookrecord& rec) {
            if (!listed.count(recno) && holdsanywhere(rec, folded)) {
                listing.add(rec);
                ++found;
            }
            return true;
        });
    }
    listing.finish();
    if (ok && found == 0)
        std::fprintf(stderr, "thbooks: no book found for \"%s\"\n", joined.c_str());
    return endoutput(out, ok, reader.error(), found > 0 ? kExitDone : kExitRefused);
}
