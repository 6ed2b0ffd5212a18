// thbooks delete ISBN: removes one stored book, as dBASE deletes a record: the record stays
// in the table flagged deleted ('*', which other dBASE programs skip), and its keys leave
// both indexes, so its ISBN and title are free for another book. One line says which book
// went; no book of that ISBN is a refusal (exit status 1).
#include <cstdio>
#include <string>

#include "tomehold/thbooks/booktext.h"
#include "tomehold/thbooks/cmdsupport.h"
#include "tomehold/thbooks/commands.h"
#include "tomehold/thbooks/writersession.h"

int deletebook(const invocation& inv) {
    const std::string& given = inv.args[0];
    std::string isbn;
    if (!commandtext(given, "the ISBN", &isbn)) return kExitUnusable;
    writersession store;
    if (!store.openandsay()) return kExitUnusable;
    bookrecord was;
    const int32_t recno = store.findbook(isbn, was);
    if (recno < 0) {
        std::fprintf(stderr, "thbooks: %s: no book with this ISBN\n", given.c_str());
        return kExitRefused;
    }
    bookstore::changed c = store.remove(recno);
    if (c.done != 1) return unusable("thbooks: " + given + ": " + c.text);
    std::printf("%s: deleted (%s)\n", given.c_str(), fieldtext(was, kTitleField).c_str());
    if (c.text[0] != '\0') return unusable("thbooks: " + given + ": " + c.text);
    return kExitDone;
}
