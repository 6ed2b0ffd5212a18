#include "tomehold/store/usage.h"

#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <tuple>

#include "tomehold/store/isbn.h"

usageperiod lastdays(int32_t days, int32_t today) {
    return {dayofnumber(daynumber(today) - std::max(days, 1) + 1), today};
}

namespace {

// The key a book's transactions are summed under: the digits of its ISBN-13 for an ISBN in
// any written form (an ISBN-10 as the ISBN-13 it becomes), else the text as recorded.
std::string bookkey(std::string_view isbn) {
    // Thirteen digits are their own key whatever their check digit (what the store records
    // for nearly every book): read only the others.
    if (isbn.size() == 13 &&
        std::all_of(isbn.begin(), isbn.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::string(isbn);
    }
    const isbnread r = readisbn(isbn);
    if (r.kind == isbnkind::isbn13) return r.digits;
    if (r.kind == isbnkind::isbn10) return otherisbnform(r.digits);
    return std::string(isbn);
}

}  // namespace

bool tallysales(const char* path, usageperiod p, salestally* out, std::string* why) {
    *out = {};
    // Looked up by the record's bytes, without a copy (the map's string keys take a view).
    absl::flat_hash_map<std::string, size_t> at;
    const bool ok = eachlog(
        path,
        [&](int64_t, const unsigned char*, const logentry& e, bool readable) {
            ++out->records;
            if (!readable) {
                ++out->unreadable;
                return;
            }
            if (e.date < p.from || e.date > p.to) return;
            int32_t sign = 0;
            if (e.kind == txkind::sale) sign = 1;
            if (e.kind == txkind::customerreturn) sign = -1;
            if (sign == 0) return;
            // One book whatever form its ISBN was recorded in: as its ISBN-13's digits.
            const std::string key = bookkey(e.isbn);
            auto it = at.find(key);
            if (it == at.end()) {
                it = at.emplace(key, out->isbns.size()).first;
                out->isbns.emplace_back(e.isbn);
                out->sold.push_back(0);
            }
            out->sold[it->second] += sign * e.copies;
        },
        why);
    return ok;
}

std::vector<usagerow> makeusage(const salestally& tally, usageperiod p,
                                const std::vector<std::optional<usagebook>>& books) {
    std::vector<usagerow> rows;
    rows.reserve(tally.isbns.size());
    const double days = std::max(1, p.days());
    for (size_t i = 0; i < tally.isbns.size(); ++i) {
        usagerow r;
        r.isbn = tally.isbns[i];
        r.sold = tally.sold[i];
        if (i < books.size() && books[i]) {
            r.stored = true;
            r.isbn = books[i]->isbn;
            r.title = books[i]->title;
            r.onhand = books[i]->onhand;
        }
        r.permonth = double(r.sold) / 10.0 * 30.0 / days;
        if (r.permonth > 0) {
            const double held = r.onhand.blank ? 0.0 : double(r.onhand.tenths) / 10.0;
            r.monthsleft = std::max(0.0, held / r.permonth);
        }
        rows.push_back(std::move(r));
    }
    std::sort(rows.begin(), rows.end(), [](const usagerow& a, const usagerow& b) {
        return std::tie(b.sold, a.title, a.isbn) < std::tie(a.sold, b.title, b.isbn);
    });
    return rows;
}
