// usage: the Usage Report, shared by thbooks and tomehold's screens: for a period of days,
// per book the copies sold, the copies sold per month, the copies on hand and the months of
// stock left at that rate, the books sold most first.
//
// The copies sold of a book are those of its sales (Sale, thbooks sell) in the period less
// those customers returned (Return by a customer) in it; a count, a correction, a delivery
// and an order are never sales. A month is 30 days: sold per month is sold x 30 / the days
// of the period; months left is on hand / sold per month (none when the book sold nothing, or
// less than it got back; 0 when nothing is on hand). A book is in the report when it had a
// sale or a return in the period; sorted by copies sold, most first, then by title and ISBN.
//
// The report reads the transactions table once, a record at a time from a file opened for
// reading only (a million transactions in well under a second, bench/thbooks), and then the
// book of each ISBN sold, which the caller finds (through the ISBN index, under the same
// hold of the store).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tomehold/store/bookrecord.h"
#include "tomehold/store/translog.h"

// Days from..to, both included, YYYYMMDD.
struct usageperiod {
    int32_t from = 0, to = 0;
    int32_t days() const { return daynumber(to) - daynumber(from) + 1; }
};
// The last `days` days up to and including today (YYYYMMDD).
usageperiod lastdays(int32_t days, int32_t today);
// The days a period runs unless another is asked for.
constexpr int32_t kUsageDays = 90;

// The sales less the returns of each book in the period, in the order first met: its
// transactions summed whatever written form of its ISBN they recorded (isbn.h: an ISBN-10
// and its ISBN-13 are one book).
struct salestally {
    std::vector<std::string> isbns;  // as the log holds them (the first met), padding off
    std::vector<int32_t> sold;       // tenths
    int64_t records = 0;             // the records read
    int64_t unreadable = 0;          // damaged ones, left out
};
// Reads the transactions table at path; false, with the line to say in why, when it cannot
// be read or is no transactions table.
bool tallysales(const char* path, usageperiod p, salestally* out, std::string* why);

// What the report needs of a book: its ISBN and title (code page 437, padding off) and its
// copies on hand.
struct usagebook {
    std::string isbn, title;  // as stored, padding off
    countvalue onhand;
};
// One book of the report.
struct usagerow {
    // The book's ISBN as stored (as the log recorded it when no stored book has it any more;
    // then the title is empty).
    std::string isbn, title;
    bool stored = false;
    int32_t sold = 0;  // tenths
    countvalue onhand;
    double permonth = 0;  // copies
    std::optional<double> monthsleft;
};
// The report from a tally and the books of its ISBNs (books[i] that of tally.isbns[i], none
// when no live book has it), sorted.
std::vector<usagerow> makeusage(const salestally& tally, usageperiod p,
                                const std::vector<std::optional<usagebook>>& books);
