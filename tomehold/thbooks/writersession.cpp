#include "tomehold/thbooks/writersession.h"

#include "tomehold/store/storeprograms.h"

bool writersession::open() {
    bookstore::opening o = store_.open(kThbooksProgram);
    repaired_ = o.repaired;
    if (o.ok) return true;
    error_ = o.text;
    while (!error_.empty() && error_.back() == '\n') error_.pop_back();
    return false;
}

bool writersession::add(bookrecord& rec, std::string* why) {
    bookstore::adding a = store_.add(rec);
    if (a.stored == 1) return true;
    *why = a.text[0] != '\0' ? a.text : "Book not stored";
    return false;
}
