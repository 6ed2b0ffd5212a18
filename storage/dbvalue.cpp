#include "storage/dbvalue.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "storage/dbformat.h"
#include "storage/foxpro.h"
#include "storage/memofile.h"

/*
** Field values of a table. Every field is bytes of exactly its length in the record; the
** type byte of its descriptor says how they are read:
**
**   C  character   any bytes, left-aligned, padded with spaces on the right (1-254 bytes).
**                  Read without the padding (spaces, and the NULs some programs pad with).
**   N  numeric     a decimal number right-aligned, padded with spaces on the left: an
**                  optional '-', digits, and when the decimal count d is not 0 a '.' and
**                  exactly d digits ("   -3.50" in N(8,2)). All spaces: no value. A value
**                  too wide for the field is never written (dBASE fills it with '*').
**                  Other programs write more, and all of it is read: spaces on either
**                  side, a leading '+', an exponent ("1.111049E-01" in N(12,3), as shapefile
**                  writers do), a ',' for the '.'; a lone '.' or sign as no value, and a
**                  field of '*' (dBASE's overflow, GDAL's null) as no value too.
**   F  float       as N (dBASE IV's type; other programs write it in dBASE III tables).
**   D  date        8 bytes YYYYMMDD ("19991231"). Spaces or zeros: no value.
**   L  logical     1 byte: 'T', 't', 'Y', 'y' true; 'F', 'f', 'N', 'n' false; '?' or a
**                  space: no value. dBASE writes 'T' and 'F'.
**   M  memo        10 bytes: the number of the text's first block in the memo file (.dbt)
**                  beside the table, in digits right-aligned and padded with spaces; all
**                  spaces: no text (storage/memofile.cpp has the memo file's format).
**
** A table that has memo fields has the version byte 83h instead of 03h (dbtable then opens
** it with status 1 and reads it all the same). A record that dBASE appends is all spaces.
** The later kinds of table add types of their own (I, B, Y, T, G, P, null flags), read as
** storage/foxpro.h and storage/dbase4.h describe them.
*/

namespace storage::dbf {

namespace {

bool isblank(const char* p, size_t n, std::string_view also = "") {
    for (size_t i = 0; i < n; ++i) {
        if (p[i] != ' ' && also.find(p[i]) == std::string_view::npos) return false;
    }
    return true;
}

int monthdays(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// n decimal digits from p, or -1 when one is not a digit.
int digits(const char* p, int n) {
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9') return -1;
        v = v * 10 + (p[i] - '0');
    }
    return v;
}

// Puts text into a field of width bytes: right-aligned (numbers) or left-aligned (texts),
// padded with spaces.
void place(char* field, size_t width, std::string_view text, bool right) {
    std::memset(field, ' ', width);
    std::memcpy(field + (right ? width - text.size() : 0), text.data(), text.size());
}

}  // namespace

const char* valuetext(valuestatus s) {
    switch (s) {
        case ok:
            return "ok";
        case blank:
            return "the field holds no value";
        case notvalue:
            return "the field's bytes are not a value of its type";
        case wrongtype:
            return "the field is of another type";
        case nofield:
            return "no such field";
        case norecord:
            return "no record was read";
        case toolong:
            return "the value does not fit the field";
        case nomemofile:
            return "no memo file is open beside the table";
        case memodamaged:
            return "the memo file is damaged";
        case memofailed:
            return "reading or writing the memo file failed";
        case readonly:
            return "the table is only read here: nothing was changed";
        case overflow:
            return "the field holds the overflow marker '*': no value";
    }
    return "unknown value status";
}

bool readable(const dbtable& table) {
    switch (table.getstatus()) {
        case dbtable::kStatusOk:
        case dbtable::kStatusIndexByte:
        case dbtable::kStatusReadOnly:
            return true;
        case dbtable::kStatusNotDbase3:
            return readsformat(formatof(table.version()));
    }
    return false;
}

bool isdate(const date& d) {
    return d.year >= 1 && d.year <= 9999 && d.month >= 1 && d.month <= 12 && d.day >= 1 &&
           d.day <= monthdays(d.year, d.month);
}

int16_t fieldnumber(const dbtable& table, std::string_view name) {
    for (int16_t n = 1; n <= table.fieldcount(); ++n) {
        const char* stored = reinterpret_cast<const char*>(table.descriptor(n) + kFieldName);
        size_t len = strnlen(stored, kFieldNameSize);
        if (len == name.size() && std::equal(name.begin(), name.end(), stored, [](char a, char b) {
                return std::toupper(static_cast<unsigned char>(a)) ==
                       std::toupper(static_cast<unsigned char>(b));
            })) {
            return n;
        }
    }
    return 0;
}

char fieldtype(const dbtable& table, int16_t n) {
    const unsigned char* d = table.descriptor(n);
    return d == nullptr ? '\0' : static_cast<char>(d[kFieldType]);
}

uint8_t fielddecimals(const dbtable& table, int16_t n) {
    const unsigned char* d = table.descriptor(n);
    return d == nullptr ? 0 : d[kFieldDecimals];
}

record::record(dbtable& table, memofile* memos)
    : table_(&table), memos_(memos), bytes_(table.reclen() > 0 ? table.reclen() - 1 : 0, ' ') {}

void record::clear() {
    std::fill(bytes_.begin(), bytes_.end(), ' ');
    recno_ = -1;
    deleted_ = false;
}

bool record::read(int32_t recno) {
    clear();
    if (recno < 0 || recno >= table_->reccount()) return false;
    std::vector<char> got(bytes_.size() + 1, ' ');
    table_->readrec(recno, got.data());
    const int16_t st = table_->getstatus();
    if (st != dbtable::kStatusOk && st != dbtable::kStatusDeleted) return false;
    std::copy(got.begin(), got.end() - 1, bytes_.begin());
    recno_ = recno;
    deleted_ = st == dbtable::kStatusDeleted;
    return true;
}

int32_t record::append() {
    return table_->appendrec(bytes_.data());
}

void record::update(int32_t recno) {
    table_->updaterec(bytes_.data(), recno);
}

char* record::at(int16_t n, std::string_view types, valuestatus* st) {
    return const_cast<char*>(static_cast<const record*>(this)->at(n, types, st));
}

const char* record::at(int16_t n, std::string_view types, valuestatus* st) const {
    const unsigned char* d = table_->descriptor(n);
    if (d == nullptr) {
        *st = nofield;
        return nullptr;
    }
    size_t start = 0;
    for (int16_t i = 1; i < n; ++i) start += table_->fieldlen(i);
    if (start + d[kFieldLength] > bytes_.size()) {
        *st = nofield;  // a damaged header: the record is shorter than its fields
        return nullptr;
    }
    if (!types.empty() && types.find(static_cast<char>(d[kFieldType])) == std::string_view::npos) {
        *st = wrongtype;
        return nullptr;
    }
    *st = ok;
    return bytes_.data() + start;
}

char* record::forwrite(int16_t n, std::string_view types, valuestatus* st) {
    if (!table_->canwrite()) {
        *st = readonly;
        return nullptr;
    }
    return at(n, types, st);
}

bool record::isnull(int16_t n) const {
    return storage::dbf::isnull(*table_, bytes_.data(), n);
}

valuestatus record::gettext(int16_t n, std::string* out) const {
    valuestatus st;
    const char* p = at(n, "", &st);
    out->clear();
    if (p == nullptr) return st;
    if (isnull(n)) return blank;
    size_t len = table_->fieldlen(n);
    while (len > 0 && (p[len - 1] == ' ' || p[len - 1] == '\0')) --len;
    out->assign(p, len);
    return ok;
}

namespace {

bool isdecimal(char c) {
    return c >= '0' && c <= '9';
}

// The text of an N or F field as a number: spaces around it; a sign, digits with one point
// ('.' or ','), an exponent. Blank for no digits at all (spaces, a lone point or sign),
// overflow for a field of '*'.
valuestatus parsenumber(const char* p, const char* end, double* out) {
    while (p < end && *p == ' ') ++p;
    while (end > p && end[-1] == ' ') --end;
    if (p == end) return blank;
    if (std::all_of(p, end, [](char c) { return c == '*'; })) return overflow;
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    // The mantissa, then the exponent; the text is copied with '.' for the point, without the
    // sign (from_chars takes neither '+' nor ',').
    std::string text;
    size_t digits = 0;
    bool point = false;
    for (; p < end && (isdecimal(*p) || *p == '.' || *p == ','); ++p) {
        if (!isdecimal(*p)) {
            if (point) return notvalue;
            point = true;
            text += '.';
        } else {
            ++digits;
            text += *p;
        }
    }
    if (digits == 0) return p == end ? blank : notvalue;
    if (p < end && (*p == 'e' || *p == 'E')) {
        text += 'e';
        if (++p < end && (*p == '-' || *p == '+')) text += *p++;
        if (p == end || !isdecimal(*p)) return notvalue;
        while (p < end && isdecimal(*p)) text += *p++;
    }
    if (p != end) return notvalue;
    double v = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return notvalue;
    *out = negative ? -v : v;
    return ok;
}

}  // namespace

valuestatus record::getnumber(int16_t n, double* out, bool telloverflow) const {
    valuestatus st;
    const bool vfp = isvisualfoxpro(formatof(table_->version()));
    const char* p = at(n, vfp ? "NFIBY" : "NFIY", &st);
    if (p == nullptr) return st;
    if (isnull(n)) return blank;
    const size_t len = table_->fieldlen(n);
    switch (fieldtype(*table_, n)) {
        case 'I':
            if (len != 4) return notvalue;
            *out = integerof(p);
            return ok;
        case 'B':
            if (len != 8) return notvalue;
            *out = doubleof(p);
            return ok;
        case 'Y':
            if (len != 8) return notvalue;
            *out = static_cast<double>(currencyof(p)) / 10000;
            return ok;
    }
    st = parsenumber(p, p + len, out);
    return st == overflow && !telloverflow ? blank : st;
}

valuestatus record::getcurrency(int16_t n, int64_t* tenthousandths) const {
    valuestatus st;
    const char* p = at(n, "Y", &st);
    if (p == nullptr) return st;
    if (isnull(n)) return blank;
    if (table_->fieldlen(n) != 8) return notvalue;
    *tenthousandths = currencyof(p);
    return ok;
}

valuestatus record::getdate(int16_t n, date* out) const {
    valuestatus st;
    const char* p = at(n, "D", &st);
    if (p == nullptr) return st;
    if (isnull(n)) return blank;
    const size_t len = table_->fieldlen(n);
    if (isblank(p, len, "0")) return blank;
    if (len != 8) return notvalue;
    date d{digits(p, 4), digits(p + 4, 2), digits(p + 6, 2)};
    if (!isdate(d)) return notvalue;
    *out = d;
    return ok;
}

valuestatus record::gettimestamp(int16_t n, timestamp* out) const {
    valuestatus st;
    const char* p = at(n, "T", &st);
    if (p == nullptr) return st;
    if (isnull(n)) return blank;
    if (table_->fieldlen(n) != 8) return notvalue;
    return timestampof(p, out);
}

valuestatus record::getlogical(int16_t n, bool* out) const {
    valuestatus st;
    const char* p = at(n, "L", &st);
    if (p == nullptr) return st;
    if (table_->fieldlen(n) == 0 || isnull(n)) return blank;
    switch (*p) {
        case 'T':
        case 't':
        case 'Y':
        case 'y':
            *out = true;
            return ok;
        case 'F':
        case 'f':
        case 'N':
        case 'n':
            *out = false;
            return ok;
        case '?':
        case ' ':
            return blank;
    }
    return notvalue;
}

valuestatus record::getmemo(int16_t n, std::string* out) const {
    out->clear();
    valuestatus st;
    const bool vfp = isvisualfoxpro(formatof(table_->version()));
    const char* p = at(n, vfp ? "MGP" : "MGPB", &st);
    if (p == nullptr) return st;
    if (isnull(n)) return blank;
    const size_t len = table_->fieldlen(n);
    int32_t block = 0;
    if (len == 4 && vfp) {
        // Visual FoxPro's block number, 4 bytes; 0 (or spaces, as some programs blank it) for
        // no text.
        if (isblank(p, len, std::string_view("\0", 1))) return blank;
        block = integerof(p);
    } else {
        size_t i = 0;
        while (i < len && p[i] == ' ') ++i;
        size_t e = len;
        while (e > i && (p[e - 1] == ' ' || p[e - 1] == '\0')) --e;
        if (i == e) return blank;
        auto r = std::from_chars(p + i, p + e, block);
        if (r.ec != std::errc() || r.ptr != p + e) return notvalue;
    }
    if (block == 0 && vfp) return blank;
    if (block < 1) return notvalue;
    if (memos_ == nullptr || !memos_->isopen()) return nomemofile;
    return memos_->read(block, out);
}

valuestatus record::settext(int16_t n, std::string_view text) {
    valuestatus st;
    char* p = forwrite(n, "C", &st);
    if (p == nullptr) return st;
    const size_t width = table_->fieldlen(n);
    if (text.size() > width) return toolong;
    place(p, width, text, false);
    return ok;
}

valuestatus record::setnumber(int16_t n, double value) {
    valuestatus st;
    char* p = forwrite(n, "NF", &st);
    if (p == nullptr) return st;
    if (!std::isfinite(value)) return notvalue;
    char buf[400];
    const int decimals = fielddecimals(*table_, n);
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (r.ec != std::errc()) return toolong;
    std::string_view text(buf, static_cast<size_t>(r.ptr - buf));
    // A value that rounds to zero is written without its sign, as dBASE writes 0.
    if (text.front() == '-' && text.find_first_not_of("-0.") == std::string_view::npos) {
        text.remove_prefix(1);
    }
    const size_t width = table_->fieldlen(n);
    if (text.size() > width) return toolong;
    place(p, width, text, true);
    return ok;
}

valuestatus record::setdate(int16_t n, const date& d) {
    valuestatus st;
    char* p = forwrite(n, "D", &st);
    if (p == nullptr) return st;
    if (!isdate(d)) return notvalue;
    if (table_->fieldlen(n) != 8) return toolong;
    char buf[9];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", d.year, d.month, d.day);
    std::memcpy(p, buf, 8);
    return ok;
}

valuestatus record::setlogical(int16_t n, bool value) {
    valuestatus st;
    char* p = forwrite(n, "L", &st);
    if (p == nullptr) return st;
    if (table_->fieldlen(n) == 0) return toolong;
    place(p, table_->fieldlen(n), value ? "T" : "F", false);
    return ok;
}

valuestatus record::setmemo(int16_t n, std::string_view text) {
    valuestatus st;
    char* p = forwrite(n, "M", &st);
    if (p == nullptr) return st;
    if (memos_ == nullptr || !memos_->isopen()) return nomemofile;
    int32_t block = 0;
    char buf[16];
    int len = std::snprintf(buf, sizeof buf, "%d", memos_->nextblock());
    if (static_cast<size_t>(len) > table_->fieldlen(n)) return toolong;
    st = memos_->append(text, &block);
    if (st != ok) return st;
    len = std::snprintf(buf, sizeof buf, "%d", block);
    if (static_cast<size_t>(len) > table_->fieldlen(n)) return toolong;
    place(p, table_->fieldlen(n), std::string_view(buf, static_cast<size_t>(len)), true);
    return ok;
}

valuestatus record::setblank(int16_t n) {
    valuestatus st;
    char* p = forwrite(n, "", &st);
    if (p == nullptr) return st;
    std::memset(p, ' ', table_->fieldlen(n));
    return ok;
}

}  // namespace storage::dbf
