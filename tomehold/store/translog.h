// translog: the transactions table THLOG.DBF beside the books, one record a transaction of
// the counter (a sale, a delivery received, a customer's return, an order placed, a count
// after a stock-take), and the rule by which each kind changes a book's counts.
//
// The table is a dBASE III table as the book table is (the same code page byte, so dBASE
// readers such as dbfread read it alike), its records 62 bytes long (an even length, so that
// an append a power cut tore is told from a whole record, storage/tablefile.h T5):
//
//   DATE     D  8    the day of the transaction, YYYYMMDD
//   TIME     C  8    when it was recorded, HH:MM:SS, local time
//   ISBN     C 15    the book's ISBN as the book table holds it
//   KIND     C  7    SALE, RECEIPT, RETURN, ORDER or COUNT
//   COPIES   N  6,1  the copies it names (sold, received, returned, ordered, counted)
//   PRICE    C  7    the price, as typed (the book's when none was)
//   ONHAND   N  5,1  the book's Books on Hand after it (blank when the book's was and stayed)
//   ONORDER  N  5,1  the book's Books on Order after it (likewise)
//
// Numbers are right-aligned, as dBASE writes them. The counts after make each record tell
// the book's state on its own: a count after a stock-take, and a correction made by editing
// the counts, are told by ONHAND and ONORDER whatever COPIES holds.
//
// Each kind changes the book's counts so, one row a kind (copies from 1 to 999; a count from
// 0 to 999); a blank count is taken as 0 where it changes, and stays blank where it does not:
//
//   kind                      Books on Hand       Books on Order
//   Sale                      less the copies     as it was
//   Receipt of an order       plus the copies     less the copies, not below 0
//   Return by a customer      plus the copies     as it was
//   Order placed              as it was           plus the copies
//   Count after a stock-take  the copies          as it was
//
// A sale of more copies than are on hand is refused unless the caller says the user
// confirmed it; then the copies on hand go below 0. A count that would leave what its field
// holds (-99.9 to 999.9) is refused.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "storage/datafile.h"
#include "storage/dbtable.h"
#include "storage/tablefile.h"
#include "tomehold/store/bookrecord.h"
#include "tomehold/store/storefile.h"

inline constexpr const char* kLogName = "thlog";      // the table class's name for it
inline constexpr const char* kLogFile = "THLOG.DBF";  // the name that makes

struct logfield {
    const char* name;
    int16_t offset;  // first byte in the record's data, after the flag
    int16_t width;
    char type;
    uint8_t decimals;
};
constexpr int kLogFields = 8;
constexpr int kLogRecordLen = 61;
constexpr int kLogTableRecLen = 1 + kLogRecordLen;
inline constexpr logfield logfields[kLogFields] = {
    {"DATE", 0, 8, 'D', 0},    {"TIME", 8, 8, 'C', 0},     {"ISBN", 16, 15, 'C', 0},
    {"KIND", 31, 7, 'C', 0},   {"COPIES", 38, 6, 'N', 1},  {"PRICE", 44, 7, 'C', 0},
    {"ONHAND", 51, 5, 'N', 1}, {"ONORDER", 56, 5, 'N', 1},
};
constexpr int kLogDate = 0, kLogTime = 1, kLogIsbn = 2, kLogKind = 3, kLogCopies = 4, kLogPrice = 5,
              kLogOnHand = 6, kLogOnOrder = 7;

enum class txkind : uint8_t { sale, receipt, customerreturn, order, count };
constexpr int kTxKinds = 5;

// What a kind does to a count.
enum class countrule : uint8_t { same, less, more, set, lessnotbelow0 };

struct kindrule {
    txkind kind;
    const char* word;   // in KIND, and thbooks's command: "SALE"
    const char* label;  // as the screen lists it: "Sale"
    int mincopies;      // 1, or 0 for a count
    countrule onhand, onorder;
};
// The rules, one row a kind, in the order above.
inline constexpr kindrule kindrules[kTxKinds] = {
    {txkind::sale, "SALE", "Sale", 1, countrule::less, countrule::same},
    {txkind::receipt, "RECEIPT", "Receipt of an order", 1, countrule::more,
     countrule::lessnotbelow0},
    {txkind::customerreturn, "RETURN", "Return by a customer", 1, countrule::more, countrule::same},
    {txkind::order, "ORDER", "Order placed", 1, countrule::same, countrule::more},
    {txkind::count, "COUNT", "Count after a stock-take", 0, countrule::set, countrule::same},
};
const kindrule& ruleof(txkind k);
// The kind whose word is w (in any case), or false.
bool kindbyword(std::string_view w, txkind* k);

// The most copies one transaction names.
constexpr int32_t kMaxCopies = 999;

// A count as its N(5,1) field holds it: blank, or a number in tenths.
struct countvalue {
    bool blank = true;
    int32_t tenths = 0;
};

// The counts a kind leaves, from the book's: false, with the words in why, when one would
// leave what its field holds. copies in tenths.
bool applykind(txkind k, int32_t copies, countvalue* onhand, countvalue* onorder, std::string* why);

// A count in tenths as a count field's text: 120 "12", -25 "-2.5".
std::string counttext(int32_t tenths);

// A day as YYYYMMDD (20250314) and a time of day in seconds.
struct logwhen {
    int32_t date = 0;
    int32_t seconds = 0;
};
// Now, local time.
logwhen logclock();
// Whether d (YYYYMMDD) is a day of the calendar, from 1900 to 2099.
bool validdate(int32_t d);
// "2025-03-14" as 20250314; false for anything else, or a day that is not one.
bool parsedate(std::string_view text, int32_t* d);
// 20250314 as "2025-03-14".
std::string datetext(int32_t d);
// The day number (days since 1970-01-01) of d, and back.
int32_t daynumber(int32_t d);
int32_t dayofnumber(int32_t n);

// One record of the table: its data (after the flag), kLogRecordLen bytes.
struct logrecord {
    char bytes[kLogRecordLen] = {};
};
// The record of a transaction of the book whose ISBN field is isbn (its 15 bytes as stored):
// its kind, the copies (in tenths), the price (code page 437, at most 7 bytes), and the
// book's counts after it.
logrecord makelog(logwhen when, const char* isbn, txkind k, int32_t copies, std::string_view price,
                  countvalue onhand, countvalue onorder);

// A record read back: false when it is not one this table's writers make (a damaged one).
struct logentry {
    int32_t date = 0;  // YYYYMMDD
    txkind kind = txkind::sale;
    int32_t copies = 0;                  // tenths
    std::string_view isbn, time, price;  // the stored bytes, padding off
    countvalue onhand, onorder;
};
bool readlog(const unsigned char* data, logentry* e);

// Empty when `table`, opened from `file`, is a transactions table: a dBASE III table of the
// eight fields above (names and widths in order), record length 62 and a header of exactly
// its descriptors. Otherwise what is wrong, in a few words, in `why`.
void logtablefault(const storefile& file, dbtable& table, char* why, size_t n);

// Makes an empty transactions table at kLogFile: under a name of its own, whole and synced,
// then put in place (never over a file there). False, with errno in err, when it could not.
bool makelogtable(int* err);
// The name the new table is made under first; a crash may leave it, and an open removes it.
inline constexpr const char* kNewLogFile = "THLOG~.DBF";

// Every record of the transactions table at path, in order, to each(recno, data, entry,
// readable) (data its kLogRecordLen bytes after the flag, entry as readlog fills it from
// them; readable false for a damaged record, flagged deleted or not one the writers make); a record
// at a time, never the whole table in memory. False, with the line to say, when it cannot be read
// or is no transactions table; a missing table has no records (an older store's, before its first
// writer made one).
template <typename F>
bool eachlog(const char* path, F&& each, std::string* why);
// The transactions table at path opened for reading only, its layout read and found to be a
// transactions table's; false, with the line to say, when it is not (why empty: it is
// missing).
bool openlogfile(const char* path, storage::datafile* file, storage::dbf::layout* t,
                 std::string* why);

template <typename F>
bool eachlog(const char* path, F&& each, std::string* why) {
    storage::datafile file;
    storage::dbf::layout t;
    if (!openlogfile(path, &file, &t, why)) return why->empty();
    const int64_t records = std::min<int64_t>(t.count(), t.recordsin(file.size()));
    const bool read =
        storage::dbf::eachrecord(file, t, records, [&](int64_t r, const unsigned char* rec) {
            logentry e;
            const bool ok = rec[0] == storage::dbf::kLive && readlog(rec + 1, &e);
            each(r, rec + 1, e, ok);
        });
    if (!read) *why = std::string(path) + ": " + storage::errortext(file.error());
    return read;
}
