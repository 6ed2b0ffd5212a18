#include "tomehold/thbooks/writersession.h"

#include <cstdio>
#include <cstring>

#include "platform/cp437.h"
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

bool writersession::openandsay() {
    const bool opened = open();
    // Keys and titles a repair quotes from the files, as UTF-8.
    for (const std::string& line : repaired_)
        std::fprintf(stderr, "%s\n", pc::cp437_message(line, true).c_str());
    if (!opened) std::fprintf(stderr, "%s\n", pc::cp437_message(error_, true).c_str());
    return opened;
}

int32_t writersession::findbook(const std::string& isbn, bookrecord& rec) {
    if (isbn.size() > size_t(kIsbnKeyLen)) return -1;
    bookrecord key;
    std::memcpy(key.bytes + bookfields[kIsbnField].offset, isbn.data(), isbn.size());
    const int32_t recno = findisbn(key);
    return recno >= 0 && read(recno, rec) ? recno : -1;
}

bookstore::changed writersession::said(bookstore::changed c) {
    for (const std::string& line : c.repaired)
        std::fprintf(stderr, "%s\n", pc::cp437_message(line, true).c_str());
    return c;
}

bool writersession::bookat(int32_t recno, bookrecord& rec, std::string* isbn) {
    if (!read(recno, rec)) return false;
    std::string held(reinterpret_cast<const char*>(rec.bytes + bookfields[kIsbnField].offset),
                     size_t(kIsbnKeyLen));
    held.erase(held.find_last_not_of(std::string(" \0", 2)) + 1);
    *isbn = held;
    return true;
}
