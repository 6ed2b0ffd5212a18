/*
 * Sums the logged transactions of a period per ISBN, then fetches the book of each ISBN found and
 * hands both to makeusage for the rows. The reader is opened before the log is read and used until
 * the last book is copied. The books lie at the same positions as the tally's ISBNs, with an empty
 * place where no book was found.
 */
#include "tomehold/thbooks/usageread.h"

#include <map>

#include "tomehold/store/bookstore.h"
#include "tomehold/thbooks/booktext.h"
#include "tomehold/thbooks/storereader.h"

bool readusage(usageperiod p, std::vector<usagerow>* rows, int64_t* damaged, std::string* why) {
    storereader reader;
    if (!reader.open(storereader::byisbn)) {
        *why = reader.error();
        return false;
    }
    salestally tally;
    if (!tallysales(kLogFile, p, &tally, why)) {
        *why = "thbooks: " + *why;
        return false;
    }
    *damaged = tally.unreadable;
    // Each ISBN's live book, the first the index gives.
    std::vector<int32_t> recnos;
    std::map<int32_t, size_t> of;
    for (size_t i = 0; i < tally.isbns.size(); ++i) {
        // Its key as recorded first (one search of the index); else any written form of it.
        std::vector<int32_t> found = reader.keymatches(kIsbnField, tally.isbns[i], true);
        if (found.empty()) found = reader.isbnmatches(tally.isbns[i]);
        // Two tallied ISBNs can lead to one record: the first keeps it, and the later one's place
        // in books stays empty.
        if (found.empty() || of.count(found.front())) continue;
        of[found.front()] = i;
        recnos.push_back(found.front());
    }
    reader.endfirst();
    std::vector<std::optional<usagebook>> books(tally.isbns.size());
    const bool ok = reader.each(recnos, [&](int32_t recno, const bookrecord& rec) {
        usagebook& b = books[of[recno]].emplace();
        b.isbn = std::string(fieldbytes(rec, kIsbnField));
        b.title = std::string(fieldbytes(rec, kTitleField));
        b.onhand.blank = countof(rec, 5, &b.onhand.tenths) != countkind::number;
        return true;
    });
    if (!ok) {
        *why = reader.error();
        return false;
    }
    *rows = makeusage(tally, p, books);
    return true;
}
