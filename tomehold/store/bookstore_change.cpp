// The book store's changes of a stored book, an edit of its fields and its deletion, in the
// order of storage/changefile.h (R1 to R4): the journal first, so that a crash at any instant
// leaves the book as before or as after.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "storage/changefile.h"
#include "storage/indexfile.h"
#include "tomehold/store/bookstore.h"

namespace {

// "Book not changed: TH.JNL could not be written (No space left on device)".
void notchanged(bookstore::changed& r, const std::string& why) {
    std::snprintf(r.text, sizeof r.text, "Book not changed: %s", why.c_str());
}

}  // namespace

// The store open and able to change, and record recno the live book of that ISBN (into now).
bool bookstore::changeable(int32_t recno, const std::string& isbn, bookrecord& now, changed& r) {
    if (!isopen()) {
        notchanged(r, "the store is not open");
        return false;
    }
    if (broken != nullptr) {
        notchanged(r, std::string(broken) + " is damaged; open the books again to repair it");
        return false;
    }
    if (!read(recno, now)) {
        notchanged(r, "there is no such book");
        return false;
    }
    bookrecord named;
    std::memcpy(named.bytes + bookfields[kIsbnField].offset, isbn.data(),
                std::min(isbn.size(), size_t(kIsbnKeyLen)));
    completefield(named, kIsbnField);
    // Compared as the index keys them (a field another program padded with zero bytes holds
    // the ISBN its spaces would).
    char held[kIsbnKeyLen], asked[kIsbnKeyLen];
    const auto field = [](const bookrecord& b) {
        return reinterpret_cast<const unsigned char*>(b.bytes + bookfields[kIsbnField].offset);
    };
    storage::fieldkey(field(now), kIsbnKeyLen, kIsbnKeyLen, held);
    storage::fieldkey(field(named), kIsbnKeyLen, kIsbnKeyLen, asked);
    if (isbn.size() <= size_t(kIsbnKeyLen) && std::memcmp(held, asked, kIsbnKeyLen) == 0)
        return true;
    // The record is not the book the indexes named: the files disagree. Nothing is changed,
    // and the store is checked in full at once.
    r.misnamed = true;
    std::string holds(reinterpret_cast<const char*>(now.bytes + bookfields[kIsbnField].offset),
                      kIsbnKeyLen);
    holds.erase(holds.find_last_not_of(std::string(" \0", 2)) + 1);
    const bool sound = checkinfull(&r.repaired);
    std::snprintf(r.text, sizeof r.text,
                  "Book not changed: record %ld holds the ISBN %s, not %s; the books were "
                  "checked in full%s",
                  long(recno), holds.c_str(), isbn.c_str(),
                  sound ? "" : ", and could not be repaired");
    return false;
}

// The whole store checked, every rule and every byte, and what that finds repaired, as a
// start-up does it; each repair said in said. False when the store is not sound after it
// (then it takes no more changes).
bool bookstore::checkinfull(std::vector<std::string>* said) {
    holdsignals held;
    if (!lock.beginchange(kLockWaitMs)) return false;
    inchange during{lock};
    // The files reopened by the check hold the units made so far, durably.
    std::string why;
    if (!checkpoint(&why)) {
        said->push_back(std::string(self()) + ": " + why);
        return false;
    }
    opening o;
    const bool ok = checkandrepair(o, true);
    *said = o.repaired;
    if (!ok || !isopen()) {
        broken = kTableFile;
        if (o.text[0] != '\0') said->push_back(o.text);
    }
    return ok;
}

bookstore::changed bookstore::change(int32_t recno, const std::string& isbn, bookrecord& rec) {
    changed r;
    bookrecord now;
    if (!changeable(recno, isbn, now, r)) return r;
    // An ISBN the change leaves as it is stays as it is stored, in whatever form (rewritten to
    // its digits only on request); a new one goes by the ISBN rule.
    bookrecord key = rec;
    completefield(key, kIsbnField);
    const bool newisbn = std::memcmp(key.bytes + bookfields[kIsbnField].offset,
                                     now.bytes + bookfields[kIsbnField].offset,
                                     size_t(bookfields[kIsbnField].width)) != 0;
    if (bookfault(rec, r.text, sizeof r.text, newisbn) != bookfaultkind::none) return r;
    if (newisbn) storedisbnform(rec);
    for (int f = 0; f < kBookFields; ++f) completefield(rec, f);
    // Another book of the same ISBN or title refuses it; the book itself does not, nor a key
    // the change leaves as it is (titles several books came to share while editions was on
    // stay theirs).
    for (int i = 0; i < kBookIndexes; ++i) {
        const bookfield& d = bookfields[bookindexes[i].field];
        if (std::memcmp(now.bytes + d.offset, rec.bytes + d.offset, size_t(d.width)) == 0) continue;
        if (duplicate(i, rec, recno, r.text, sizeof r.text)) return r;
    }
    if (std::memcmp(now.bytes, rec.bytes, kBookRecordLen) == 0) {
        r.done = 1;
        return r;
    }
    noteisbn(rec);
    // A change of the counts is a correction, in the transactions table too.
    if (countschange(now, rec)) return changecounts(recno, now, rec);
    return rewrite(
        {recno, tablerecord(storage::dbf::kLive, now), tablerecord(storage::dbf::kLive, rec)});
}

bookstore::changed bookstore::remove(int32_t recno, const std::string& isbn) {
    changed r;
    bookrecord now;
    if (!changeable(recno, isbn, now, r)) return r;
    return rewrite(
        {recno, tablerecord(storage::dbf::kLive, now), tablerecord(storage::dbf::kDeleted, now)});
}

// R1 to R4 of storage/changefile.h. Until the table holds the new record (R2), a failure
// puts everything back and the book is as it was; after it the change is decided, and what
// an index could not take is built again from the table, or left to the next start-up.
bookstore::changed bookstore::rewrite(const storage::recordchange& c) {
    changed r;
    holdsignals held;
    if (!lock.beginchange(kLockWaitMs)) {
        notchanged(r, "another program is reading the books; try again");
        return r;
    }
    inchange during{lock};
    lastcount = count();
    int err = 0;
    // One journal at a time: the units before this change made durable and theirs removed.
    std::string why;
    if (!checkpoint(&why)) {
        notchanged(r, why);
        return r;
    }
    if (!storage::writejournal(kJournalFile, c, &err)) {
        notchanged(r, std::string(kJournalFile) + " could not be written (" +
                          storage::errortext(err) + ")");
        return r;
    }
    if (!storage::finishtable(*booktable, c, &why)) {
        // The record as it was, and no journal: nothing of the change is made. When that
        // cannot be done either, the journal stays, and the next start-up finishes it.
        std::string ignored;
        const storage::recordchange back{c.recno, c.after, c.before};
        if (storage::finishtable(*booktable, back, &ignored) &&
            storage::removejournal(kJournalFile, &err)) {
            notchanged(r, why);
        } else {
            broken = kTableFile;
            r.pending = true;
            std::snprintf(r.text, sizeof r.text,
                          "Book not changed yet: %s; the change is finished when the books are "
                          "next opened",
                          why.c_str());
        }
        return r;
    }
    r.done = 1;
    const storage::storedesc desc = bookstoredesc(settings_);
    for (int i = 0; i < kBookIndexes; ++i) {
        if (storage::finishindex(*indexes[i], booktable->layout(), desc.indexes[size_t(i)], c,
                                 &why)) {
            continue;
        }
        // The table holds the change: the index that could not take it is built again.
        rebuild(i);
        if (broken != nullptr) {
            std::snprintf(r.text, sizeof r.text,
                          "%s; the index is built again when the books are next opened",
                          why.c_str());
            return r;
        }
    }
    // A journal that could not be removed is finished again at the next start, to the same
    // files.
    storage::removejournal(kJournalFile, &err);
    return r;
}
