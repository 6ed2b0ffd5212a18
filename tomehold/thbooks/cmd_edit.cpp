// thbooks edit ISBN | --record N  FIELD=VALUE...: changes fields of one stored book, each FIELD
// named as the table names it (PRICE, ONHAND) or as the Add Books form labels it ("Books on Hand"),
// in any case. The book is checked as Accept checks a new one (the ISBN and title not empty,
// the counts numbers their fields hold, code page 437 text no longer than its field, never
// cut), and a changed ISBN or title must not be another book's; the book store then moves
// the keys that change in both indexes. One line a changed field says what it was and what
// it is ("0-201-63361-2: Price: $49.95 -> 45.00", "(empty)" for an empty text); a refusal is
// said on standard error, with exit status 1.
#include <cstdio>
#include <string>
#include <vector>

#include "tomehold/store/bookrecord.h"
#include "tomehold/thbooks/booktext.h"
#include "tomehold/thbooks/cmdsupport.h"
#include "tomehold/thbooks/commands.h"
#include "tomehold/thbooks/fieldnames.h"
#include "tomehold/thbooks/writersession.h"

namespace {

struct assignment {
    int field;
    std::string value;  // UTF-8, as given
};

// FIELD=VALUE arguments; false, said, when one is not.
bool assignments(const std::vector<std::string>& args, size_t first, std::vector<assignment>* out) {
    for (size_t i = first; i < args.size(); ++i) {
        const size_t eq = args[i].find('=');
        if (eq == std::string::npos) {
            std::fprintf(stderr, "thbooks: edit: \"%s\" is not FIELD=VALUE\n", args[i].c_str());
            return false;
        }
        const int f = fieldbyname(std::string_view(args[i]).substr(0, eq), true);
        if (f < 0) {
            std::fprintf(stderr,
                         "thbooks: edit: no field \"%s\" (the fields are %s; or as the form "
                         "names them: %s)\n",
                         args[i].substr(0, eq).c_str(), tablefieldnames().c_str(),
                         labelnames().c_str());
            return false;
        }
        out->push_back({f, args[i].substr(eq + 1)});
    }
    return true;
}

int refused(const std::string& isbn, const std::string& why) {
    std::fprintf(stderr, "thbooks: %s: %s\n", isbn.c_str(), why.c_str());
    return kExitRefused;
}

// A duplicate as import says one: "Duplicate TITLE Design Patterns".
bool duplicate(writersession& store, int32_t recno, const bookrecord& rec, std::string* why) {
    const int32_t isbn = store.findisbn(rec), title = store.findtitle(rec);
    if (isbn >= 0 && isbn != recno) {
        *why = "Duplicate ISBN " + fieldtext(rec, kIsbnField);
    } else if (title >= 0 && title != recno) {
        *why = "Duplicate TITLE " + fieldtext(rec, kTitleField);
    } else {
        return false;
    }
    return true;
}

}  // namespace

int editbook(const invocation& inv) {
    const bool byrecord = inv.record >= 0;
    const std::string given = byrecord ? "record " + std::to_string(inv.record) : inv.args[0];
    std::string isbn;
    std::vector<assignment> changes;
    if ((!byrecord && !commandtext(given, "the ISBN", &isbn)) ||
        !assignments(inv.args, byrecord ? 0 : 1, &changes))
        return kExitUnusable;
    writersession store;
    if (!store.openandsay()) return kExitUnusable;
    bookrecord was;
    const int32_t recno = byrecord ? (store.bookat(inv.record, was, &isbn) ? inv.record : -1)
                                   : store.findbook(isbn, was);
    if (recno < 0)
        return refused(given, byrecord ? "no book in this record" : "no book with this ISBN");
    bookrecord rec = was;
    std::string why;
    for (const assignment& a : changes) {
        if (!settext(rec, a.field, a.value, &why)) return refused(given, why);
    }
    char fault[160];
    if (bookfault(rec, fault, sizeof fault) != bookfaultkind::none) return refused(given, fault);
    for (int f = 0; f < kBookFields; ++f) completefield(rec, f);
    if (duplicate(store, recno, rec, &why)) return refused(given, why);
    bookstore::changed c = store.change(recno, isbn, rec);
    if (c.done != 1) {
        std::fprintf(stderr, "thbooks: %s: %s\n", given.c_str(), c.text);
        return c.pending || std::string(c.text).rfind("Book not changed", 0) == 0 ? kExitUnusable
                                                                                  : kExitRefused;
    }
    bool any = false;
    for (int f = 0; f < kBookFields; ++f) {
        if (fieldbytes(was, f) == fieldbytes(rec, f)) continue;
        auto shown = [f](const bookrecord& r) {
            const std::string t = fieldtext(r, f);
            return t.empty() ? std::string("(empty)") : t;
        };
        std::printf("%s: %s: %s -> %s\n", given.c_str(), bookfields[f].label, shown(was).c_str(),
                    shown(rec).c_str());
        any = true;
    }
    if (!any) std::printf("%s: nothing to change\n", given.c_str());
    // An index the change could not write is built again at the next open.
    if (c.text[0] != '\0') return unusable("thbooks: " + given + ": " + c.text);
    return kExitDone;
}
