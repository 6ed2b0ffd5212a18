#include "tomehold/thbooks/writersession.h"

#include <cstdio>
#include <cstring>

#include "tomehold/store/storeprograms.h"

bool writersession::open(bool newsettings) {
    bookstore::opening o = store_.open(kThbooksProgram, newsettings);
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

bool writersession::openandsay(bool newsettings) {
    const bool opened = open(newsettings);
    for (const std::string& line : repaired_) std::fprintf(stderr, "%s\n", line.c_str());
    if (!opened) std::fprintf(stderr, "%s\n", error_.c_str());
    return opened;
}

int32_t writersession::findbook(const std::string& isbn, bookrecord& rec) {
    for (int32_t recno : store_.findbyisbn(isbn))
        if (read(recno, rec)) return recno;
    return -1;
}
