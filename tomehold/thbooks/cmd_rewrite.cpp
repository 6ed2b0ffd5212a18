// thbooks rewrite isbns: rewrites every stored ISBN that is not in digit form (a store made
// before kept ISBNs with hyphens or spaces as they were typed) to its digits alone, as the form
// and import now store one, so that every written form of it finds the book. Only on request:
// nothing else ever rewrites a stored ISBN.
//
// Each book is one change of the store, through its journal (bookstore.h, R1 to R4): a kill or
// a power cut at any instant leaves it with its old ISBN or its new one, and the same command
// again rewrites the rest. One line a book changed ("0-553-27747-2 -> 0553277472 (Pride and
// Prejudice)"), said once its change is done; a book whose ISBN, in either form, is another
// stored book's too is left as it is and said on standard error, for the shop to decide which
// to keep (exit status 1). A stored ISBN whose check digit is wrong is no ISBN to rewrite.
#include <cstdio>
#include <string>
#include <vector>

#include "tomehold/store/isbn.h"
#include "tomehold/thbooks/booktext.h"
#include "tomehold/thbooks/cmdsupport.h"
#include "tomehold/thbooks/commands.h"
#include "tomehold/thbooks/writersession.h"

int rewriteisbns(const invocation&) {
    writersession store;
    if (!store.openandsay()) return kExitUnusable;
    int rewritten = 0, left = 0;
    for (const auto& [recno, named] : store.notindigits()) {
        bookrecord was;
        if (!store.read(recno, was)) continue;
        bookrecord rec = was;
        storedisbnform(rec);
        completefield(rec, kIsbnField);
        const std::string from = fieldtext(was, kIsbnField), to = fieldtext(rec, kIsbnField);
        const std::string title = fieldtext(was, kTitleField);
        int32_t other = -1;
        for (int32_t o : store.findall(kIsbnField, rec))
            if (o != recno && other < 0) other = o;
        bookrecord theirs;
        if (other >= 0 && store.read(other, theirs)) {
            std::fprintf(stderr,
                         "thbooks: %s (%s): left as it is: the book of record %d has the same "
                         "ISBN, %s (%s)\n",
                         from.c_str(), title.c_str(), int(other),
                         fieldtext(theirs, kIsbnField).c_str(),
                         fieldtext(theirs, kTitleField).c_str());
            ++left;
            continue;
        }
        bookstore::changed c = store.change(recno, named, rec);
        if (c.done != 1) return unusable("thbooks: " + from + ": " + c.text);
        std::printf("%s -> %s (%s)\n", from.c_str(), to.c_str(), title.c_str());
        std::fflush(stdout);
        ++rewritten;
        // An index the change could not write is built again at the next open.
        if (c.text[0] != '\0') return unusable("thbooks: " + from + ": " + c.text);
    }
    if (rewritten == 0 && left == 0) {
        std::printf("every stored ISBN is in digit form\n");
    } else {
        std::printf("%d %s rewritten to %s digits", rewritten, rewritten == 1 ? "ISBN" : "ISBNs",
                    rewritten == 1 ? "its" : "their");
        if (left > 0) std::printf(", %d left as %s", left, left == 1 ? "it is" : "they are");
        std::printf("\n");
    }
    return left > 0 ? kExitRefused : kExitDone;
}
