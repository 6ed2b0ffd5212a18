// thbooks edit ISBN | --record N  FIELD=VALUE...: changes fields of one stored book, each FIELD
// named as the table names it (PRICE, ONHAND) or as the Add Books form labels it ("Books on Hand"),
// in any case. A count may also be changed by an amount: FIELD+=N adds N to it, FIELD-=N takes
// N away (a blank count taken as 0), so `onhand-=1` takes one copy off where `onhand=-1` sets
// -1. A change of Books on Hand or Books on Order is recorded in THLOG.DBF as a transaction
// of the kind Count (a correction, never counted as sold). The book is checked as Accept checks a
// new one (the ISBN and title not empty, the counts numbers their fields hold, code page 437 text
// no longer than its field, never cut), and a changed ISBN or title must not be another book's; the
// book store then moves the keys that change in both indexes. One line a changed field says what it
// was and what it is ("0-201-63361-2: Price: $49.95 -> 45.00", "(empty)" for an empty text); a
// refusal is said on standard error, with exit status 1.
#include <cstdio>
#include <string>
#include <vector>

#include "tomehold/store/bookrecord.h"
#include "tomehold/store/translog.h"
#include "tomehold/thbooks/booktext.h"
#include "tomehold/thbooks/cmdsupport.h"
#include "tomehold/thbooks/commands.h"
#include "tomehold/thbooks/fieldnames.h"
#include "tomehold/thbooks/writersession.h"

namespace {

struct assignment {
    int field;
    std::string value;  // UTF-8, as given
    int sign = 0;       // +1 for FIELD+=N, -1 for FIELD-=N: the count changed by N
};

// FIELD=VALUE arguments; false, said, when one is not.
bool assignments(const std::vector<std::string>& args, size_t first, std::vector<assignment>* out) {
    for (size_t i = first; i < args.size(); ++i) {
        const size_t eq = args[i].find('=');
        if (eq == std::string::npos) {
            std::fprintf(stderr, "thbooks: edit: \"%s\" is not FIELD=VALUE\n", args[i].c_str());
            return false;
        }
        const char op = eq > 0 ? args[i][eq - 1] : '\0';
        const int sign = op == '+' ? 1 : op == '-' ? -1 : 0;
        const size_t namelen = sign != 0 ? eq - 1 : eq;
        const int f = fieldbyname(std::string_view(args[i]).substr(0, namelen), true);
        if (f >= 0 && sign != 0 && bookfields[f].type != 'N') {
            std::fprintf(stderr,
                         "thbooks: edit: \"%s\": += and -= change a count (Books on Hand, "
                         "Books on Order, Reorder Point)\n",
                         args[i].c_str());
            return false;
        }
        if (f < 0) {
            std::fprintf(stderr,
                         "thbooks: edit: no field \"%s\" (the fields are %s; or as the form "
                         "names them: %s)\n",
                         args[i].substr(0, namelen).c_str(), tablefieldnames().c_str(),
                         labelnames().c_str());
            return false;
        }
        out->push_back({f, args[i].substr(eq + 1), sign});
    }
    return true;
}

// A count changed by an amount: the count's text now, plus or less the amount (a number as a
// count field holds one), as the text of the count after.
bool changedcount(const bookrecord& rec, const assignment& a, std::string* text, std::string* why) {
    int32_t now = 0, by = 0;
    if (countof(rec, a.field, &now) == countkind::notnumber) {
        *why = std::string(bookfields[a.field].label) + " is not a number (\"" +
               fieldtext(rec, a.field) + "\"); set it with =";
        return false;
    }
    if (readcount(a.value.c_str(), int(a.value.size()), &by) != countkind::number ||
        a.value.find_first_of("+-") != std::string::npos) {
        *why = std::string(bookfields[a.field].label) + (a.sign > 0 ? " += " : " -= ") +
               "takes a number (" + a.value + ")";
        return false;
    }
    *text = counttext(now + a.sign * by);
    return true;
}

int refused(const std::string& isbn, const std::string& why) {
    std::fprintf(stderr, "thbooks: %s: %s\n", isbn.c_str(), why.c_str());
    return kExitRefused;
}

// Whether another book than recno holds field f of rec.
bool another(writersession& store, int f, int32_t recno, const bookrecord& rec) {
    for (int32_t other : store.findall(f, rec))
        if (other != recno) return true;
    return false;
}

// A duplicate as import says one: "Duplicate TITLE Design Patterns". Only a key the edit
// changes (one the book shares with another, stored so by another program or while editions
// was on, stays theirs, to settle by --record); the ISBN in either form, the title only while
// the store's editions setting is off.
bool duplicate(writersession& store, int32_t recno, const bookrecord& was, const bookrecord& rec,
               std::string* why) {
    const auto changes = [&](int f) { return fieldbytes(was, f) != fieldbytes(rec, f); };
    if (changes(kIsbnField) && another(store, kIsbnField, recno, rec)) {
        *why = "Duplicate ISBN " + fieldtext(rec, kIsbnField);
    } else if (!store.settings().editions && changes(kTitleField) &&
               another(store, kTitleField, recno, rec)) {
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
    // The book is named to the store by its record and the ISBN the index gave: the key of
    // the written form that found it.
    std::string named;
    const int32_t recno = byrecord ? (store.bookat(inv.record, was, &named) ? inv.record : -1)
                                   : store.findbook(isbn, was, &named);
    if (recno < 0)
        return refused(given, byrecord ? "no book in this record" : "no book with this ISBN");

    bookrecord rec = was;
    std::string why;
    for (const assignment& a : changes) {
        std::string value = a.value;
        if (a.sign != 0 && !changedcount(rec, a, &value, &why)) return refused(given, why);
        if (!settext(rec, a.field, value, &why)) return refused(given, why);
    }
    char fault[160];
    // An ISBN the edit leaves as it is is not tested again: a store made before may hold one
    // whose check digit is wrong.
    const bool newisbn = fieldbytes(was, kIsbnField) != fieldbytes(rec, kIsbnField);
    if (bookfault(rec, fault, sizeof fault, newisbn) != bookfaultkind::none)
        return refused(given, fault);
    for (int f = 0; f < kBookFields; ++f) completefield(rec, f);
    if (duplicate(store, recno, was, rec, &why)) return refused(given, why);
    bookstore::changed c = store.change(recno, named, rec);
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
