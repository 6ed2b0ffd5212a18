// thbooks find [--any] TEXT: the book whose ISBN is TEXT and the books whose title begins
// with TEXT, found through the indexes; then, with --any, the other books that hold TEXT in
// any field, letters in any case and without their accents (casefold.h), found by reading
// every record.
#include <cstring>
#include <map>
#include <unordered_set>

#include "tomehold/store/bookstore.h"
#include "tomehold/thbooks/booklisting.h"
#include "tomehold/thbooks/booktext.h"
#include "tomehold/thbooks/casefold.h"
#include "tomehold/thbooks/cmdsupport.h"
#include "tomehold/thbooks/commands.h"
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
    const std::vector<int32_t> byisbn = reader.keymatches(kIsbnField, text, true);
    const std::vector<int32_t> bytitle = reader.keymatches(kTitleField, text, false);
    reader.endfirst();

    // The books read under one hold: those the indexes named (each must still hold what it
    // was found by), and with --any every book, kept when it holds the text anywhere.
    const std::string folded = foldcase(text);
    std::map<int32_t, bookrecord> books;
    const auto keep = [&](int32_t recno, const bookrecord& rec) {
        if (keyed(rec, kIsbnField, text, true) || keyed(rec, kTitleField, text, false) ||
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
    const auto list = [&](int32_t recno, bool (*holds)(const bookrecord&, const std::string&)) {
        auto b = books.find(recno);
        if (b == books.end() || !holds(b->second, text) || !listed.insert(recno).second) return;
        listing.add(b->second);
        ++found;
    };
    // The ISBN's book first, then the titles in key order, then the rest in record order.
    for (int32_t r : byisbn)
        list(r, [](const bookrecord& rec, const std::string& t) {
            return keyed(rec, kIsbnField, t, true);
        });
    for (int32_t r : bytitle)
        list(r, [](const bookrecord& rec, const std::string& t) {
            return keyed(rec, kTitleField, t, false);
        });
    for (const auto& [r, rec] : books)
        list(r, [](const bookrecord&, const std::string&) { return true; });
    listing.finish();
    if (ok && found == 0)
        std::fprintf(stderr, "thbooks: no book found for \"%s\"\n", joined.c_str());
    return endoutput(out, ok, reader.error(), found > 0 ? kExitDone : kExitRefused);
}
