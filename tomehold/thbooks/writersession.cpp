/*
 * Wraps the book store for thbooks: failures come back as false or -1, with a text for the caller
 * where one is asked for, and messages for people go to standard error as UTF-8. Look-ups by ISBN
 * or record number refresh the store first, so that they see what other programs have written.
 */
#include "tomehold/thbooks/writersession.h"

#include <cstdio>
#include <cstring>

#include "platform/cp437.h"
#include "tomehold/store/storeprograms.h"

bool writersession::open(bool newsettings) {
    bookstore::opening o = store_.open(kThbooksProgram, newsettings);
    repaired_ = o.repaired;
    if (o.ok) return true;
    // The line ends are taken off because openandsay adds its own.
    error_ = o.text;
    while (!error_.empty() && error_.back() == '\n') error_.pop_back();
    return false;
}

bool writersession::add(bookrecord& rec, std::string* why, int32_t* recno) {
    bookstore::adding a = store_.add(rec);
    if (a.stored == 1) {
        if (recno != nullptr) *recno = a.recno;
        return true;
    }
    *why = a.text[0] != '\0' ? a.text : "Book not stored";
    return false;
}

bool writersession::openandsay(bool newsettings) {
    const bool opened = open(newsettings);
    // Keys and titles a repair quotes from the files, as UTF-8.
    for (const std::string& line : repaired_)
        std::fprintf(stderr, "%s\n", pc::cp437_message(line, true).c_str());
    if (!opened) std::fprintf(stderr, "%s\n", pc::cp437_message(error_, true).c_str());
    return opened;
}

int32_t writersession::findbook(const std::string& isbn, bookrecord& rec, std::string* named) {
    // The look-up of the store as the other programs left it; the change that follows checks
    // the book again under the writer's lock.
    store_.refresh();
    for (const indexentry& e : store_.isbnentries(isbn)) {
        // An index entry whose record cannot be read is passed over, and the next one tried.
        if (!read(e.node.recno, rec)) continue;
        if (named != nullptr) {
            *named = std::string(e.node.key, strnlen(e.node.key, size_t(kIsbnKeyLen)));
            // For a key of spaces only, find_last_not_of gives npos, and npos + 1 is 0, so the
            // whole text is erased.
            named->erase(named->find_last_not_of(' ') + 1);
        }
        return e.node.recno;
    }
    return -1;
}

bookstore::changed writersession::said(bookstore::changed c) {
    for (const std::string& line : c.repaired)
        std::fprintf(stderr, "%s\n", pc::cp437_message(line, true).c_str());
    return c;
}

bool writersession::bookat(int32_t recno, bookrecord& rec, std::string* isbn) {
    store_.refresh();
    if (!read(recno, rec)) return false;
    std::string held(reinterpret_cast<const char*>(rec.bytes + bookfields[kIsbnField].offset),
                     size_t(kIsbnKeyLen));
    // The length 2 is needed: without it the string would end at the NUL, and NUL padding would
    // stay on the ISBN.
    held.erase(held.find_last_not_of(std::string(" \0", 2)) + 1);
    *isbn = held;
    return true;
}
