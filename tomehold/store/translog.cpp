/*
 * Turns a counter transaction into a change of a book's two counts, and into a fixed-width log
 * record that can be read back. Copies and counts are integers in tenths and days are YYYYMMDD
 * integers throughout, so no rounding enters the sums. makelog and readlog mirror each other
 * through the offsets in logfields, and the effect of each kind comes from the kindrules table.
 * The rest of the code makes the table under a temporary name, then checks or opens it, comparing
 * its layout with the same logfields.
 */
#include "tomehold/store/translog.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "storage/bytes.h"
#include "storage/datafile.h"
#include "storage/storelock.h"
#include "storage/tablefile.h"
#include "tomehold/store/fielddescriptors.h"

namespace {

// What a count field holds: -99.9 to 999.9, in tenths.
constexpr int32_t kLeastCount = -999, kMostCount = 9999;

// The text of a field, its padding off.
std::string_view trimmed(const unsigned char* data, const logfield& f) {
    // The view points into data itself and is good only as long as that buffer. NULs are dropped
    // at the end only, spaces at both ends.
    std::string_view s(reinterpret_cast<const char*>(data + f.offset), size_t(f.width));
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return s;
}

// text right-aligned in field f of rec (spaces before it); a text too long is cut.
void putright(logrecord& rec, const logfield& f, const std::string& text) {
    char* p = rec.bytes + f.offset;
    std::memset(p, ' ', size_t(f.width));
    const size_t n = std::min(text.size(), size_t(f.width));
    // The first n bytes are kept, so an overlong text loses its tail. "12" in a field of 5 becomes
    // three spaces and then 12.
    std::memcpy(p + f.width - int(n), text.data(), n);
}

// text left-aligned in field f of rec, spaces after it.
void putleft(logrecord& rec, const logfield& f, std::string_view text) {
    char* p = rec.bytes + f.offset;
    std::memset(p, ' ', size_t(f.width));
    std::memcpy(p, text.data(), std::min(text.size(), size_t(f.width)));
}

bool leap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// m must be 1 to 12, as it indexes the array unchecked; validdate tests the month before it calls
// this.
int monthdays(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : days[m - 1];
}

// One count changed by a rule.
bool applyrule(countrule r, int32_t copies, countvalue* c, const char* label, std::string* why) {
    // A blank count enters the sum as 0, but the rule same returns before anything is stored, so
    // there a blank stays blank.
    const int32_t now = c->blank ? 0 : c->tenths;
    int32_t after = now;
    switch (r) {
        case countrule::same:
            return true;
        case countrule::less:
            after = now - copies;
            break;
        case countrule::more:
            after = now + copies;
            break;
        case countrule::set:
            after = copies;
            break;
        case countrule::lessnotbelow0:
            // Nothing was on order: a delivery leaves it so.
            if (c->blank) return true;
            // With 20 tenths on order and 50 delivered the result is 0, not -30.
            after = std::max(0, now - copies);
            break;
    }
    // The test comes before the store, so a refused change leaves *c as it was: 9990 plus 20 is
    // 10010, above 9999.
    if (after < kLeastCount || after > kMostCount) {
        *why = std::string(label) + " would be " + counttext(after) +
               ", beyond what its field holds (-99.9 to 999.9)";
        return false;
    }
    *c = {false, after};
    return true;
}

}  // namespace

// The kind's value is the row's index, so the rows of kindrules must stay in the order of txkind.
const kindrule& ruleof(txkind k) {
    return kindrules[static_cast<int>(k)];
}

bool kindbyword(std::string_view w, txkind* k) {
    for (const kindrule& r : kindrules) {
        // Equal lengths are required first; this refuses a mere prefix such as "SAL" and keeps
        // r.word[i] inside the word.
        if (w.size() != std::strlen(r.word)) continue;
        bool same = true;
        // Only w is raised to capitals, so the words in kindrules must be written in capitals. The
        // cast matters because toupper is undefined for a negative char.
        for (size_t i = 0; i < w.size() && same; ++i)
            same = std::toupper(static_cast<unsigned char>(w[i])) == r.word[i];
        if (same) {
            *k = r.kind;
            return true;
        }
    }
    return false;
}

bool applykind(txkind k, int32_t copies, countvalue* onhand, countvalue* onorder,
               std::string* why) {
    const kindrule& r = ruleof(k);
    // The rules work on copies, so either both counts change or neither does: if the second rule
    // refuses, the first one's result is dropped.
    countvalue h = *onhand, o = *onorder;
    if (!applyrule(r.onhand, copies, &h, bookfields[5].label, why) ||
        !applyrule(r.onorder, copies, &o, bookfields[6].label, why)) {
        return false;
    }
    *onhand = h;
    *onorder = o;
    return true;
}

std::string counttext(int32_t tenths) {
    char buf[16];
    // The sign is printed apart from the digits because integer division would lose it: -5 / 10 is
    // 0, yet the text must be "-0.5".
    const int32_t a = tenths < 0 ? -tenths : tenths;
    if (a % 10 == 0) {
        std::snprintf(buf, sizeof buf, "%s%d", tenths < 0 ? "-" : "", int(a / 10));
    } else {
        std::snprintf(buf, sizeof buf, "%s%d.%d", tenths < 0 ? "-" : "", int(a / 10), int(a % 10));
    }
    return buf;
}

logwhen logclock() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {(tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday,
            tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec};
}

bool validdate(int32_t d) {
    // 20250230 splits into 2025, 2 and 30, and fails because that February has 28 days.
    const int y = d / 10000, m = d / 100 % 100, day = d % 100;
    return y >= 1900 && y <= 2099 && m >= 1 && m <= 12 && day >= 1 && day <= monthdays(y, m);
}

bool parsedate(std::string_view text, int32_t* d) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    int32_t v = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (i == 4 || i == 7) continue;
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + (text[i] - '0');
    }
    // *d is written only after this test, so a failed parse leaves the caller's value alone.
    if (!validdate(v)) return false;
    *d = v;
    return true;
}

std::string datetext(int32_t d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", int(d / 10000), int(d / 100 % 100),
                  int(d % 100));
    return buf;
}

// Days from the civil calendar's date, as the proleptic Gregorian calendar counts them.
int32_t daynumber(int32_t d) {
    int y = d / 10000;
    const int m = d / 100 % 100, day = d % 100;
    // The year is counted from 1 March, which puts the leap day last, where it shifts no later
    // month. January and February therefore belong to the year before.
    y -= m <= 2;
    // The adjustment for negative years makes the division round down, so yoe stays within 0 to
    // 399.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    // The 153 formula gives the days before a month counted from March: 0 for March, 31 for April,
    // 61 for May.
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 19700101, y is 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 -
    // 719468 is 0.
    return era * 146097 + doe - 719468;
}

int32_t dayofnumber(int32_t n) {
    // Undoes daynumber step by step, so a period can be reckoned in plain days across month and
    // year ends, as lastdays does.
    n += 719468;
    const int era = (n >= 0 ? n : n - 146096) / 146097;
    const int doe = n - era * 146097;
    // The leap days are taken out before dividing by 365. The last term acts only on the final day
    // of a 400-year era, 146096, which would otherwise give year 400 instead of 399.
    const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int mp = (5 * doy + 2) / 153;
    const int day = doy - (153 * mp + 2) / 5 + 1;
    const int m = mp < 10 ? mp + 3 : mp - 9;
    const int y = yoe + era * 400 + (m <= 2);
    return y * 10000 + m * 100 + day;
}

logrecord makelog(logwhen when, const char* isbn, txkind k, int32_t copies, std::string_view price,
                  countvalue onhand, countvalue onorder) {
    logrecord rec;
    char date[16], time[16];
    std::snprintf(date, sizeof date, "%08d", int(when.date));
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", int(when.seconds / 3600),
                  int(when.seconds / 60 % 60), int(when.seconds % 60));
    putleft(rec, logfields[kLogDate], date);
    putleft(rec, logfields[kLogTime], time);
    // The full width of the book's ISBN field is read without looking for a NUL, so isbn must
    // point to at least that many bytes.
    putleft(rec, logfields[kLogIsbn], std::string_view(isbn, size_t(bookfields[kIsbnField].width)));
    putleft(rec, logfields[kLogKind], ruleof(k).word);
    putright(rec, logfields[kLogCopies], counttext(copies));
    putleft(rec, logfields[kLogPrice], price.substr(0, size_t(logfields[kLogPrice].width)));
    // A blank count is passed as an empty text, which leaves the whole field as spaces rather than
    // a 0.
    putright(rec, logfields[kLogOnHand], onhand.blank ? "" : counttext(onhand.tenths));
    putright(rec, logfields[kLogOnOrder], onorder.blank ? "" : counttext(onorder.tenths));
    return rec;
}

// A false return can leave *e partly filled, the kind for instance, so its fields count only after
// true.
bool readlog(const unsigned char* data, logentry* e) {
    const unsigned char* d = data + logfields[kLogDate].offset;
    int32_t date = 0;
    for (int i = 0; i < 8; ++i) {
        if (d[i] < '0' || d[i] > '9') return false;
        date = date * 10 + (d[i] - '0');
    }
    if (!validdate(date) || !kindbyword(trimmed(data, logfields[kLogKind]), &e->kind)) return false;
    e->date = date;
    const logfield& c = logfields[kLogCopies];
    // COPIES must hold a number; a blank is refused here, while the two counts below may be blank.
    if (readcount(reinterpret_cast<const char*>(data + c.offset), c.width, &e->copies) !=
        countkind::number) {
        return false;
    }
    for (auto [f, v] : {std::pair{kLogOnHand, &e->onhand}, std::pair{kLogOnOrder, &e->onorder}}) {
        const logfield& lf = logfields[f];
        const countkind ck =
            readcount(reinterpret_cast<const char*>(data + lf.offset), lf.width, &v->tenths);
        if (ck == countkind::notnumber) return false;
        v->blank = ck == countkind::blank;
    }
    // These three are views into data, so a caller that keeps one past the record must copy it, as
    // tallysales does with the ISBN.
    e->isbn = trimmed(data, logfields[kLogIsbn]);
    e->time = trimmed(data, logfields[kLogTime]);
    e->price = trimmed(data, logfields[kLogPrice]);
    return true;
}

// The tests run from the file as a whole down to single fields, so why names the first thing
// wrong. The record length is read at the top but used only once size and version have passed.
void logtablefault(const storefile& file, dbtable& table, char* why, size_t n) {
    using namespace storage::dbf;
    why[0] = '\0';
    const int rlen = storage::get16(file.head + kRecordLength);
    if (file.size == 0) {
        std::snprintf(why, n, "the file is empty");
    } else if (file.size < kHeaderSize || file.head[kVersion] != 3) {
        std::snprintf(why, n, "not a dBASE III table");
    } else if (table.getstatus() == dbtable::kStatusDamaged) {
        std::snprintf(why, n, "its header is damaged");
    } else if (rlen != kLogTableRecLen) {
        std::snprintf(why, n, "record length %d, expected %d", rlen, kLogTableRecLen);
    } else if (table.fieldcount() != kLogFields) {
        std::snprintf(why, n, "%d fields, expected %d", table.fieldcount(), kLogFields);
    } else {
        // fieldsdiffer writes its own words into why. If it finds nothing, an empty layoutfault
        // text leaves why empty, the sign of a good table.
        if (fieldsdiffer(table, logfields, kLogFields, why, n)) return;
        std::snprintf(why, n, "%s", layoutfault(table.layout()).c_str());
    }
}

bool makelogtable(int* err) {
    {
        // This name must lead to the same file as kNewLogFile, which the removals and the move
        // below act on. The inner block ends the table's life before the move.
        dbtable table("thlog~", 0, 8192);
        table.create();
        for (const logfield& f : logfields) {
            // Stops at the first failed step; the status checks after the loop then skip the rest
            // and end in the removal.
            if (table.getstatus() != dbtable::kStatusOk) break;
            table.addfield(f.name, f.type, uint8_t(f.width), f.decimals, 0);
        }
        // The same code page byte as the book table's, for readers that decode the text.
        if (table.getstatus() == dbtable::kStatusOk) table.setlanguage(storage::dbf::kCodePage437);
        if (table.getstatus() == dbtable::kStatusOk) table.sync();
        if (table.getstatus() != dbtable::kStatusOk) {
            *err = table.syserror();
            std::remove(kNewLogFile);
            return false;
        }
    }
    if (!storage::movenew(kNewLogFile, kLogFile)) {
        *err = errno;
        // err already holds the reason, because remove may change errno itself.
        std::remove(kNewLogFile);
        return false;
    }
    storage::syncfolder(kLogFile);
    return true;
}

bool openlogfile(const char* path, storage::datafile* file, storage::dbf::layout* t,
                 std::string* why) {
    why->clear();
    // A missing file returns false with why still empty, which eachlog turns into success with no
    // records.
    if (!file->open(path, false)) {
        if (file->error() != ENOENT)
            *why = std::string(path) + ": " + storage::errortext(file->error());
        return false;
    }
    const std::string name = path;
    // readlayout has to come first: the later tests look at what it put in *t, and || skips them
    // if it failed.
    if (storage::dbf::readlayout(*file, t) != storage::dbf::readresult::ok ||
        t->header[storage::dbf::kVersion] != 3 || t->reclen() != kLogTableRecLen ||
        t->fields.size() != size_t(kLogFields) || !storage::dbf::layoutfault(*t).empty()) {
        *why = name + " is not a transactions table";
        return false;
    }
    for (int i = 0; i < kLogFields; ++i) {
        const storage::dbf::descriptor& d = t->fields[size_t(i)];
        // A name that fills its whole space may have no NUL after it, so strnlen bounds the
        // search.
        const std::string fname(
            reinterpret_cast<const char*>(d.data()),
            strnlen(reinterpret_cast<const char*>(d.data()), storage::dbf::kFieldNameSize));
        if (fname != logfields[i].name || d[storage::dbf::kFieldLength] != logfields[i].width) {
            *why = name + " is not a transactions table";
            return false;
        }
    }
    return true;
}
