#include "bench/storage/bookgen.h"

#include <cstdio>

#include "storage/dbtable.h"
#include "storage/indexbuild.h"
#include "tomehold/store/bookrecord.h"
#include "tomehold/store/bookstore.h"
#include "tomehold/store/isbn.h"

namespace benchbooks {

std::string isbn(uint64_t i) {
    // Nine scattered digits after 978, and the check digit the ISBN rule asks for, so that the
    // store takes every one (tomehold/store/isbn.h).
    uint64_t n = (i * 7919ull * 104729ull + 12345ull) % 1000000000ull;
    char buf[20];
    std::snprintf(buf, sizeof buf, "978%09llu", static_cast<unsigned long long>(n));
    std::string s = buf;
    s += isbn13check(s);
    s.resize(15, ' ');
    return s;
}

std::string title(uint64_t i) {
    static const char* words[] = {"Night",  "River", "Stone", "Garden", "Winter", "Glass",
                                  "Silent", "Iron",  "Salt",  "Paper",  "Crown",  "Ember"};
    uint64_t h = i * 2654435761ull;
    // The words repeat, so the number at the end is what keeps titles unique: book 1 is "The River
    // of Salt 1".
    std::string t = std::string("The ") + words[h % 12] + " of " + words[(h / 12) % 12] + " " +
                    std::to_string(i);
    t.resize(60, ' ');
    return t;
}

std::string record(uint64_t i) {
    std::string r = isbn(i) + title(i);
    r.resize(kBookRecordLen, ' ');
    return r;
}

bool makestore(uint64_t n) {
    {
        // The empty store as tomehold makes it (in place of any store here); then the
        // records, and the indexes built.
        for (const char* f : {kTableFile, kIsbnIndexName, kTitleIndexName}) std::remove(f);
        bookstore s;
        if (!s.open().ok) return false;
    }
    {
        dbtable t(kTableName, 0, 8192);
        for (uint64_t i = 0; i < n; ++i)
            if (t.appendrec(record(i).c_str()) < 0) return false;
    }
    int err = 0;
    if (!storage::buildindex(kTableFile, kIsbnField + 1, kIsbnIndexName, kIsbnKeyLen, &err) ||
        !storage::buildindex(kTableFile, kTitleField + 1, kTitleIndexName, kTitleKeyLen, &err))
        return false;
    // One open and close by the book store seals the files as one store.
    bookstore s;
    return s.open().ok;
}

}  // namespace benchbooks
