// thbooks delete ISBN | --record N: removes one stored book, as dBASE deletes a record: the
// record stays in the table flagged deleted ('*', which other dBASE programs skip), and its
// keys leave both indexes, so its ISBN and title are free for another book. One line says
// which book went; no book of that ISBN (or no live record N) is a refusal (exit status 1).
// The book is named to the store by its record and its ISBN together: a record that does not
// hold the ISBN the index gave is refused, and the store checked in full.
#include <cstdio>
#include <string>

#include "tomehold/thbooks/booktext.h"
#include "tomehold/thbooks/cmdsupport.h"
#include "tomehold/thbooks/commands.h"
#include "tomehold/thbooks/writersession.h"

int deletebook(const invocation& inv) {
    const bool byrecord = inv.record >= 0;
    const std::string given = byrecord ? "record " + std::to_string(inv.record) : inv.args[0];
    std::string isbn;
    if (!byrecord && !commandtext(given, "the ISBN", &isbn)) return kExitUnusable;
    writersession store;
    if (!store.openandsay()) return kExitUnusable;
    bookrecord was;
    // The book is named to the store by its record and the ISBN the index gave: the key of
    // the written form that found it.
    std::string named;
    const int32_t recno = byrecord ? (store.bookat(inv.record, was, &named) ? inv.record : -1)
                                   : store.findbook(isbn, was, &named);
    if (recno < 0) {
        std::fprintf(stderr, "thbooks: %s: %s\n", given.c_str(),
                     byrecord ? "no book in this record" : "no book with this ISBN");
        return kExitRefused;
    }
    bookstore::changed c = store.remove(recno, named);
    if (c.done != 1) return unusable("thbooks: " + given + ": " + c.text);
    std::printf("%s: deleted (%s)\n", given.c_str(), fieldtext(was, kTitleField).c_str());
    if (c.text[0] != '\0') return unusable("thbooks: " + given + ": " + c.text);
    return kExitDone;
}
