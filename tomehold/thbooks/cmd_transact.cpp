// thbooks sell | receive | return | order | count ISBN [COPIES]: the counter's transactions,
// as tomehold's Book Transactions screen makes them (tomehold/store/translog.h): the book's
// counts changed by the kind's rule and the transaction recorded in THLOG.DBF, one unit that
// a crash leaves whole or not at all. COPIES is 1 unless given (count needs it); --price
// records another price than the book's, --date another day than today (YYYY-MM-DD). A sale
// of more copies than are on hand is refused unless --beyond-stock says it is meant. One line
// says what changed ("0-201-63361-2: Sale of 2 copies: Books on Hand 5 -> 3").
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tomehold/store/translog.h"
#include "tomehold/thbooks/cmdsupport.h"
#include "tomehold/thbooks/commands.h"
#include "tomehold/thbooks/writersession.h"

namespace {

std::string shown(const countvalue& v) {
    return v.blank ? "(empty)" : counttext(v.tenths);
}

std::string copieswords(int32_t tenths) {
    return counttext(tenths) + (tenths == 10 ? " copy" : " copies");
}

int transaction(const invocation& inv, txkind kind) {
    const std::string& given = inv.args[0];
    std::string isbn, price;
    if (!commandtext(given, "the ISBN", &isbn)) return kExitUnusable;
    if (inv.hasprice && !commandtext(inv.price, "the price", &price)) return kExitUnusable;
    const kindrule& rule = ruleof(kind);
    int32_t copies = 1;
    if (inv.args.size() > 1) {
        const std::string& n = inv.args[1];
        char* end = nullptr;
        const long v = std::strtol(n.c_str(), &end, 10);
        if (n.empty() || *end != '\0' || n[0] == '-' || n[0] == '+' || v < rule.mincopies ||
            v > kMaxCopies) {
            std::fprintf(stderr, "thbooks: %s: COPIES must be a whole number from %d to %d\n",
                         rule.word, rule.mincopies, int(kMaxCopies));
            return kExitUnusable;
        }
        copies = int32_t(v);
    }
    bookstore::transaction t;
    t.kind = kind;
    t.copies = copies * 10;
    t.price = price;
    t.confirmed = inv.beyondstock;
    if (!inv.date.empty()) {
        t.when = logclock();
        if (!parsedate(inv.date, &t.when.date)) {
            std::fprintf(stderr, "thbooks: --date takes a day as YYYY-MM-DD, not \"%s\"\n",
                         inv.date.c_str());
            return kExitUnusable;
        }
    }
    writersession store;
    if (!store.openandsay()) return kExitUnusable;
    bookrecord was;
    std::string named;
    const int32_t recno = store.findbook(isbn, was, &named);
    if (recno < 0) {
        std::fprintf(stderr, "thbooks: %s: no book with this ISBN\n", given.c_str());
        return kExitRefused;
    }
    // The book is named to the store by the ISBN its index holds, whatever form was typed.
    bookstore::transacted r = store.transact(recno, named, t);
    if (r.beyondstock) {
        std::fprintf(stderr,
                     "thbooks: %s: only %s on hand, %s to sell: not sold (--beyond-stock sells "
                     "them all the same)\n",
                     given.c_str(), copieswords(r.onhand[0].blank ? 0 : r.onhand[0].tenths).c_str(),
                     copieswords(t.copies).c_str());
        return kExitRefused;
    }
    if (r.done != 1) {
        std::fprintf(stderr, "thbooks: %s: %s\n", given.c_str(), r.text);
        return r.pending || std::string(r.text).rfind("Book not changed", 0) == 0 ? kExitUnusable
                                                                                  : kExitRefused;
    }
    // The counts the kind changes; Books on Order only where it did.
    std::string line = given + ": " + rule.label + " of " + copieswords(t.copies) + ":";
    const bool orderchanged =
        r.onorder[0].blank != r.onorder[1].blank || r.onorder[0].tenths != r.onorder[1].tenths;
    const char* sep = " ";
    if (rule.onhand != countrule::same) {
        line += sep + std::string(bookfields[5].label) + " " + shown(r.onhand[0]) + " -> " +
                shown(r.onhand[1]);
        sep = ", ";
    }
    if (rule.onorder != countrule::same && (orderchanged || rule.onhand == countrule::same)) {
        line += sep + std::string(bookfields[6].label) + " " + shown(r.onorder[0]) + " -> " +
                shown(r.onorder[1]);
    }
    std::printf("%s\n", line.c_str());
    // An index the change could not write is built again at the next open.
    if (r.text[0] != '\0') return unusable("thbooks: " + given + ": " + r.text);
    return kExitDone;
}

}  // namespace

int sellbooks(const invocation& inv) {
    return transaction(inv, txkind::sale);
}
int receivebooks(const invocation& inv) {
    return transaction(inv, txkind::receipt);
}
int returnbooks(const invocation& inv) {
    return transaction(inv, txkind::customerreturn);
}
int orderbooks(const invocation& inv) {
    return transaction(inv, txkind::order);
}
int countbooks(const invocation& inv) {
    return transaction(inv, txkind::count);
}
