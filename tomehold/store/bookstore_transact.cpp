// The book store's transactions: a book's counts changed and the transaction's record
// appended to THLOG.DBF as one unit of the journal (storage/changefile.h, U1 to U5).
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "storage/changefile.h"
#include "tomehold/store/bookstore.h"

namespace {

constexpr int kOnHandField = 5, kOnOrderField = 6, kPriceField = 4;

void notchanged(bookstore::changed& r, const std::string& why) {
    std::snprintf(r.text, sizeof r.text, "Book not changed: %s", why.c_str());
}

// Count field f of rec as a value; false when it is not a number.
bool countof(const bookrecord& rec, int f, countvalue* v) {
    const countkind k =
        readcount(rec.bytes + bookfields[f].offset, fieldtextlen(rec, f), &v->tenths);
    v->blank = k == countkind::blank;
    return k != countkind::notnumber;
}

// Count field f of rec set to v, completed as stored; a blank one is left as it is.
void setcount(bookrecord& rec, int f, const countvalue& v) {
    if (v.blank) return;
    const std::string text = counttext(v.tenths);
    char* p = rec.bytes + bookfields[f].offset;
    std::memset(p, ' ', size_t(bookfields[f].width));
    std::memcpy(p, text.data(), std::min(text.size(), size_t(bookfields[f].width)));
}

// The field's text without its padding.
std::string fieldwords(const bookrecord& rec, int f) {
    std::string s(rec.bytes + bookfields[f].offset, size_t(fieldtextlen(rec, f)));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string copieswords(int32_t tenths) {
    return counttext(tenths) + (tenths == 10 ? " copy" : " copies");
}

// The unit of a book's change from now to after and the record log appended to THLOG.DBF as
// its record number at.
storage::changeunit logunit(int32_t recno, const bookrecord& now, const bookrecord& after,
                            const logrecord& log, int32_t at) {
    storage::changeunit u;
    u.change = {recno, tablerecord(storage::dbf::kLive, now),
                tablerecord(storage::dbf::kLive, after)};
    u.table = kLogFile;
    u.at = at;
    u.appended.assign(1, storage::dbf::kLive);
    u.appended.insert(u.appended.end(), log.bytes, log.bytes + kLogRecordLen);
    return u;
}

}  // namespace

bookstore::transacted bookstore::transact(int32_t recno, const std::string& isbn,
                                          const transaction& t) {
    transacted r;
    bookrecord now;
    // The book's counts as they are now, whatever another counter sold meanwhile.
    inchange during(*this);
    if (!during.ok) {
        std::snprintf(r.text, sizeof r.text, "Book not changed: %s", during.why.c_str());
        return r;
    }
    if (!changeable(recno, isbn, now, r)) return r;
    const kindrule& rule = ruleof(t.kind);
    if (t.copies % 10 != 0 || t.copies < rule.mincopies * 10 || t.copies > kMaxCopies * 10) {
        std::snprintf(r.text, sizeof r.text, "Copies must be a whole number from %d to %d",
                      rule.mincopies, int(kMaxCopies));
        return r;
    }
    if (t.price.size() > size_t(logfields[kLogPrice].width)) {
        std::snprintf(r.text, sizeof r.text, "Price is too long: %zu characters, at most %d fit",
                      t.price.size(), int(logfields[kLogPrice].width));
        return r;
    }
    logwhen when = t.when.date == 0 ? logclock() : t.when;
    if (!validdate(when.date) || when.seconds < 0 || when.seconds >= 86400) {
        std::snprintf(r.text, sizeof r.text, "The date is not a day of the calendar");
        return r;
    }
    countvalue onhand, onorder;
    for (auto [f, v] : {std::pair{kOnHandField, &onhand}, std::pair{kOnOrderField, &onorder}}) {
        if (countof(now, f, v)) continue;
        std::snprintf(r.text, sizeof r.text, "%s is not a number (\"%s\"); correct it first",
                      bookfields[f].label, fieldwords(now, f).c_str());
        return r;
    }
    r.onhand[0] = r.onhand[1] = onhand;
    r.onorder[0] = r.onorder[1] = onorder;
    std::string why;
    if (!applykind(t.kind, t.copies, &r.onhand[1], &r.onorder[1], &why)) {
        std::snprintf(r.text, sizeof r.text, "%s", why.c_str());
        return r;
    }
    const int32_t held = onhand.blank ? 0 : onhand.tenths;
    if (t.kind == txkind::sale && t.copies > held && !t.confirmed) {
        r.beyondstock = true;
        std::snprintf(r.text, sizeof r.text, "Only %s on hand: sell %s all the same?",
                      copieswords(held).c_str(), copieswords(t.copies).c_str());
        return r;
    }
    bookrecord after = now;
    setcount(after, kOnHandField, r.onhand[1]);
    setcount(after, kOnOrderField, r.onorder[1]);
    const std::string price = t.price.empty() ? fieldwords(now, kPriceField) : t.price;
    const logrecord log = makelog(when, after.bytes + bookfields[kIsbnField].offset, t.kind,
                                  t.copies, price, r.onhand[1], r.onorder[1]);
    writeunit(logunit(recno, now, after, log, logtable->reccount()), r);
    return r;
}

bool bookstore::countschange(const bookrecord& now, const bookrecord& rec) {
    for (int f : {kOnHandField, kOnOrderField}) {
        if (std::memcmp(now.bytes + bookfields[f].offset, rec.bytes + bookfields[f].offset,
                        size_t(bookfields[f].width)) != 0)
            return true;
    }
    return false;
}

// An edit that changes the counts: its record in THLOG.DBF is a count, the copies those on
// hand after it.
bookstore::changed bookstore::changecounts(int32_t recno, const bookrecord& now,
                                           const bookrecord& rec) {
    changed r;
    countvalue onhand, onorder;
    countof(rec, kOnHandField, &onhand);
    countof(rec, kOnOrderField, &onorder);
    const logrecord log =
        makelog(logclock(), rec.bytes + bookfields[kIsbnField].offset, txkind::count,
                onhand.blank ? 0 : onhand.tenths, fieldwords(rec, kPriceField), onhand, onorder);
    writeunit(logunit(recno, now, rec, log, logtable->reccount()), r);
    return r;
}

// U1 to U4. Until the unit is written, a failure leaves everything as it was; after it, the
// book's record and the transaction's are put back and the unit taken out of the journal,
// and when that cannot be done either, the journal keeps the unit and the next open finishes
// it (pending).
void bookstore::writeunit(const storage::changeunit& u, changed& r) {
    inchange during(*this);
    if (!during.ok) {
        notchanged(r, during.why);
        return;
    }
    lastcount = count();
    std::string why;
    if (units.units() >= storage::kMaxUnits) checkpoint(&why);
    int err = 0;
    if (!units.add(kJournalFile, u, &err)) {
        notchanged(r, std::string(kJournalFile) + " could not be written (" +
                          storage::errortext(err) + ")");
        if (units.damaged()) broken = kJournalFile;
        return;
    }
    const storage::recordchange back{u.change.recno, u.change.after, u.change.before};
    auto takeback = [&](const std::string& failure) {
        std::string ignored;
        if (storage::finishtable(*booktable, back, &ignored, false) && units.droplast(&err)) {
            notchanged(r, failure);
            return;
        }
        broken = kTableFile;
        r.pending = true;
        std::snprintf(r.text, sizeof r.text,
                      "Book not changed yet: %s; the change is finished when the books are next "
                      "opened",
                      failure.c_str());
    };
    if (!storage::finishtable(*booktable, u.change, &why, false)) {
        takeback(why);
        return;
    }
    const int32_t at = logtable->appendrec(reinterpret_cast<const char*>(u.appended.data() + 1));
    if (at != u.at) {
        // The table put itself back (storage/tablefile.h T3), unless it landed elsewhere.
        if (at >= 0) logtable->droplast();
        takeback(std::string(kLogFile) + " could not be written (" +
                 storage::errortext(logtable->syserror()) + ")");
        return;
    }
    r.done = 1;
    const storage::storedesc desc = bookstoredesc();
    for (int i = 0; i < kBookIndexes; ++i) {
        if (storage::finishindex(*indexes[i], booktable->layout(), desc.indexes[size_t(i)],
                                 u.change, &why, false)) {
            continue;
        }
        // The unit is decided and in the table: the index that could not take it is built
        // again from the table.
        rebuild(i);
        if (broken != nullptr) {
            std::snprintf(r.text, sizeof r.text,
                          "%s; the index is built again when the books are next opened",
                          why.c_str());
            return;
        }
    }
    if (units.units() >= storage::kMaxUnits && !checkpoint(&why)) {
        std::snprintf(r.text, sizeof r.text, "%s", why.c_str());
    }
}

// U5: the table, the transactions table and the indexes synced, then the journal of units
// removed. A file that cannot be synced keeps the journal (the next open finishes it again).
bool bookstore::checkpoint(std::string* why) {
    if (units.units() == 0 && !units.damaged()) return true;
    auto failed = [&](const char* file, int err) {
        *why = std::string(file) + " could not be synced (" + storage::errortext(err) + ")";
        return false;
    };
    if (booktable) {
        booktable->sync();
        if (booktable->getstatus() != dbtable::kStatusOk)
            return failed(kTableFile, booktable->syserror());
    }
    if (logtable) {
        logtable->sync();
        if (logtable->getstatus() != dbtable::kStatusOk)
            return failed(kLogFile, logtable->syserror());
    }
    for (int i = 0; i < kBookIndexes; ++i) {
        if (!indexes[i]) continue;
        indexes[i]->sync();
        if (indexes[i]->getstatus() != keyindex::kStatusOk)
            return failed(bookindexes[i].file, indexes[i]->syserror());
    }
    if (units.damaged()) {
        *why = std::string(kJournalFile) +
               " is damaged; it is finished when the books are next opened";
        return false;
    }
    int err = 0;
    if (!units.remove(&err)) {
        *why =
            std::string(kJournalFile) + " could not be removed (" + storage::errortext(err) + ")";
        return false;
    }
    return true;
}

int32_t bookstore::logcount() const {
    return logtable ? logtable->reccount() : 0;
}

bool bookstore::readlogrecord(int32_t n, logrecord& rec) {
    if (!logtable || n < 0 || n >= logtable->reccount()) return false;
    logtable->readrec(n, rec.bytes);
    return logtable->getstatus() == dbtable::kStatusOk;
}

bool bookstore::usage(const usageperiod& p, std::vector<usagerow>* rows, int64_t* damaged,
                      std::string* why) {
    salestally tally;
    if (!tallysales(kLogFile, p, &tally, why)) return false;
    *damaged = tally.unreadable;
    std::vector<std::optional<usagebook>> books(tally.isbns.size());
    for (size_t i = 0; i < tally.isbns.size(); ++i) {
        bookrecord rec;
        const std::vector<int32_t> found = findbyisbn(tally.isbns[i]);
        if (found.empty() || !read(found.front(), rec)) continue;
        usagebook& b = books[i].emplace();
        b.isbn = fieldwords(rec, kIsbnField);
        b.title = fieldwords(rec, kTitleField);
        if (!countof(rec, kOnHandField, &b.onhand)) b.onhand = {};
    }
    *rows = makeusage(tally, p, books);
    return true;
}
