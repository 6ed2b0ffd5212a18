// thbooks find [--any] TEXT: the book whose ISBN is TEXT (in any written form of it or of its
// other form, isbn.h) and the books whose title begins with TEXT (every edition), found
// through the indexes; then, with --any, the other books that hold TEXT in any field, letters
// in any case and without their accents (casefold.h), found by reading every record.
#include <cstring>
#include <map>
#include <unordered_set>

#include "tomehold/store/bookstore.h"
#include "tomehold/store/isbn.h"
#include "tomehold/thbooks/booklisting.h"
#include "tomehold/thbooks/booktext.h"
#include "tomehold/thbooks/casefold.h"
#include "tomehold/thbooks/cmdsupport.h"
#include "tomehold/thbooks/commands.h"
#include "tomehold/thbooks/storereader.h"

namespace {

// Whether field f of the record is the key: the ISBN in any written form of either of its forms
// (isbn.h), the title as a prefix.
bool keyed(const bookrecord& rec, int f, const std::string& text) {
    const bookfield& d = bookfields[f];
    if (f == kIsbnField)
        return sameisbn(std::string_view(rec.bytes + d.offset, size_t(d.width)), text);
    return int(text.size()) <= d.width &&
           std::memcmp(rec.bytes + d.offset, text.data(), text.size()) == 0;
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
    const std::vector<int32_t> byisbn = reader.isbnmatches(text);
    const std::vector<int32_t> bytitle = reader.keymatches(kTitleField, text, false);
    reader.endfirst();

    // The books read under one hold: those the indexes named (each must still hold what it
    // was found by), and with --any every book, kept when it holds the text anywhere.
    const std::string folded = foldcase(text);
    std::map<int32_t, bookrecord> books;
    const auto keep = [&](int32_t recno, const bookrecord& rec) {
        if (keyed(rec, kIsbnField, text) || keyed(rec, kTitleField, text) ||
            (inv.any && holdsanywhere(rec, folded)))
            books.emplace(recno, rec);
        return true;
    };
    std::vector<int32_t> named = byisbn;
    named.insert(named.end(), bytitle.begin(), bytitle.end());
    const bool ok = inv.any ? reader.each(keep) : reader.each(named, keep);

    outfile out;
    booklisting listing(inv.format, out);
    std::unordered_set<int32_t> listed;
    int found = 0;
    const auto list = [&](int32_t recno, int f) {
        auto b = books.find(recno);
        if (b == books.end() || (f >= 0 && !keyed(b->second, f, text)) ||
            !listed.insert(recno).second)
            return;
        listing.add(b->second);
        ++found;
    };
    // The ISBN's book first, then the titles in key order, then the rest in record order.
    for (int32_t r : byisbn) list(r, kIsbnField);
    for (int32_t r : bytitle) list(r, kTitleField);
    for (const auto& [r, rec] : books) list(r, -1);
    listing.finish();
    if (ok && found == 0) {
        // A typing slip in an ISBN is named: the check digit it should have.
        const isbnread isbn = readisbn(text);
        const std::string slip =
            isbn.kind == isbnkind::wrongcheck
                ? std::string(" (its check digit should be ") + isbn.shouldbe + ")"
                : "";
        std::fprintf(stderr, "thbooks: no book found for \"%s\"%s\n", joined.c_str(), slip.c_str());
    }
    return endoutput(out, ok, reader.error(), found > 0 ? kExitDone : kExitRefused);
}
