// Typed values of a table: fields by name, and the character (C), numeric (N), float (F),
// date (D), logical (L) and memo (M) fields of one record read as a text, a number, a date, a
// logical and a memo text, and written with the widths and alignment dBASE gives them. The
// later kinds of table are read too (storage/dbformat.h): dBASE IV's, and FoxPro's with the
// types I, B, Y, T and null flags; they are never written. Built on dbtable's calls; the
// stored bytes stay reachable through dbtable::readrec and dbtable::getfield.
//
//   dbtable table(storage::exactpath, "stock.dbf");
//   storage::dbf::memofile memos(table);      // the .dbt beside it, for memo fields
//   storage::dbf::record rec(table, &memos);
//   double price;
//   if (rec.read(0) && rec.getnumber(rec.field("PRICE"), &price) == storage::dbf::ok) ...
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "storage/dbtable.h"

// Typed values of a record, the memo files, and the kinds of table file.
namespace storage::dbf {

class memofile;

// The version byte of a dBASE III table with memo fields (03h without).
constexpr unsigned char kVersionMemo = 0x83;

// The result of reading or writing one typed value.
enum valuestatus : int16_t {
    ok = 0,           // a value was read or written
    blank = 1,        // the field holds no value: spaces; a date of zeros; a logical '?'
    notvalue = 2,     // the field's bytes are not a value of its type
    wrongtype = 3,    // the field is of another type than the call reads or writes
    nofield = 4,      // there is no field of that number (a name that was not found is 0)
    norecord = 5,     // no record was read: a number out of range, or the read failed
    toolong = 6,      // the value does not fit the field's width; nothing was written
    nomemofile = 7,   // a memo field, but no memo file is open beside the table
    memodamaged = 8,  // the memo's block is outside its file, or its end mark is missing
    memofailed = 9,   // reading or writing the memo file failed (memofile::syserror says why)
    readonly = 10,    // the table or its memo file is only read here: nothing was changed
    overflow = 11,    // the field holds dBASE's overflow marker, '*' (getnumber's telloverflow)
};

// A short English text for a value status ("no such field", ...).
const char* valuetext(valuestatus s);

// A calendar date as a D field stores it (YYYYMMDD).
struct date {
    int year = 0;   // 1 to 9999
    int month = 0;  // 1 to 12
    int day = 0;    // 1 to the month's last day
};

// A date and a time of day, as a T field of Visual FoxPro stores them.
struct timestamp {
    date day;             // the date
    int hour = 0;         // 0 to 23
    int minute = 0;       // 0 to 59
    int second = 0;       // 0 to 59
    int millisecond = 0;  // 0 to 999
};

// Whether the open found a table whose records can be read: status 0; 1 with a version byte
// of a kind this library reads (83h, a dBASE III table with memo fields; 8Bh dBASE IV;
// F5h, 30h, 31h FoxPro: storage/dbformat.h); 3 (another program's index byte); 7 (a file
// that can only be read). Any other status is a fault that storage::statustext names.
bool readable(const dbtable& table);

// Whether d is a day of the calendar (years 1 to 9999, leap years as the Gregorian calendar).
bool isdate(const date& d);

// The number of the field called name (compared without regard to case, as dBASE does),
// from 1; 0 when the table has no such field.
int16_t fieldnumber(const dbtable& table, std::string_view name);
// The type byte of field n ('C', 'N', 'F', 'D', 'L', 'M', ...); 0 when there is no field n.
char fieldtype(const dbtable& table, int16_t n);
// The decimal count of field n; 0 when there is no field n.
uint8_t fielddecimals(const dbtable& table, int16_t n);

// One record of a table, read or made in memory, and its fields as typed values. The
// record belongs to the table object it was made with, which must outlive it.
class record {
  public:
    // A blank record (every byte a space, as dBASE appends one) of table's layout. memos is
    // the memo file beside the table, for memo fields; none when the table has no memo fields.
    explicit record(dbtable& table, memofile* memos = nullptr);

    // Reads record recno from the table; false when there is no such record or the read
    // failed (the table's status tells which). The record is then blank.
    bool read(int32_t recno);
    // Appends this record to the table (dbtable::appendrec); its new number, or -1.
    int32_t append();
    // Writes this record over record recno (dbtable::updaterec); the table's status says how
    // it went (1: recno is deleted, nothing written).
    void update(int32_t recno);

    // Whether the record read is flagged deleted ('*').
    bool deleted() const { return deleted_; }
    // The number of the record read, or -1 for a record made in memory.
    int32_t recno() const { return recno_; }
    // The record's field bytes (reclen() - 1 of them, without the flag), as the table stores
    // them.
    const char* data() const { return bytes_.data(); }
    // Makes every field blank (spaces).
    void clear();

    // The number of the field called name, as fieldnumber.
    int16_t field(std::string_view name) const { return fieldnumber(*table_, name); }

    // The field's bytes without the spaces and NULs that pad them on the right, for a field
    // of any type. The text is in the table's code page (see platform/cp437.h).
    valuestatus gettext(int16_t n, std::string* out) const;
    // A number field as a number. N and F: a decimal number, spaces around it, as dBASE and
    // other programs write them: a sign, digits with one '.', an exponent ("1.5E-03");
    // blank for spaces only, or a lone '.' or sign; a field filled with '*' (dBASE's mark of
    // a value too wide for it, another program's of no value) is blank too, or overflow when
    // telloverflow asks to tell it apart. Visual FoxPro's I (integer), B (double) and Y
    // (currency, to four decimals; getcurrency gives it exactly).
    valuestatus getnumber(int16_t n, double* out, bool telloverflow = false) const;
    // A Y field (Visual FoxPro's currency) as its count of ten-thousandths, exactly.
    valuestatus getcurrency(int16_t n, int64_t* tenthousandths) const;
    // A D field as a date (blank: spaces or zeros only).
    valuestatus getdate(int16_t n, date* out) const;
    // A T field (Visual FoxPro's date-time) as a date and a time (blank: no day).
    valuestatus gettimestamp(int16_t n, timestamp* out) const;
    // An L field: T, t, Y, y true; F, f, N, n false; '?' or a space blank.
    valuestatus getlogical(int16_t n, bool* out) const;
    // An M field's text from the memo file (blank: no block number); also the binary data of
    // a G or P field (FoxPro's general and picture memos).
    valuestatus getmemo(int16_t n, std::string* out) const;
    // Whether field n is null: a Visual FoxPro field whose null flag is set. Every getter
    // reads such a field as blank.
    bool isnull(int16_t n) const;

    // The setters change the record in memory, for append or update; on the record of a table
    // that writes nothing (opened for reading only, a file that cannot be written, a kind
    // this library only reads: dbtable::canwrite) each is refused with readonly and changes
    // nothing, memo files included.

    // A C field: text left-aligned and padded with spaces (toolong: longer than the field).
    valuestatus settext(int16_t n, std::string_view text);
    // An N or F field: value right-aligned with exactly the field's decimals, rounded to
    // them (toolong: more digits than the width holds; notvalue: not finite).
    valuestatus setnumber(int16_t n, double value);
    // A D field: YYYYMMDD (notvalue: not a day of the calendar).
    valuestatus setdate(int16_t n, const date& d);
    // An L field: 'T' or 'F'.
    valuestatus setlogical(int16_t n, bool value);
    // An M field: text appended to the memo file, its block number right-aligned in the field.
    valuestatus setmemo(int16_t n, std::string_view text);
    // Any field: spaces, no value.
    valuestatus setblank(int16_t n);

  private:
    // The field's bytes in the record, checked against the type(s) asked for; null and the
    // status when the field cannot be used so.
    const char* at(int16_t n, std::string_view types, valuestatus* st) const;
    char* at(int16_t n, std::string_view types, valuestatus* st);
    // The same for a setter: readonly when the table writes nothing.
    char* forwrite(int16_t n, std::string_view types, valuestatus* st);

    dbtable* table_;
    memofile* memos_;
    std::vector<char> bytes_;
    int32_t recno_ = -1;
    bool deleted_ = false;
};

}  // namespace storage::dbf
