// FoxPro 2 and Visual FoxPro tables and their memo files (.fpt), read (never written) beside
// the dBASE III tables that storage/tablefile.h describes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "storage/datafile.h"
#include "storage/dbvalue.h"

/*
** FoxPro tables: FoxPro 2 with memo fields (version byte F5h) and Visual FoxPro (30h; 31h
** when a field autoincrements). Numbers are little-endian in the table, big-endian in the
** memo file.
**
** The table is laid out as a dBASE III table (storage/tablefile.h), with these differences:
**   - Header byte 28 holds the table's flags: 01h a structural index (.cdx), 02h memo
**     fields, 04h part of a database container. (It is not dBASE's index byte.)
**   - Visual FoxPro keeps 263 bytes after the 0x0D that ends the descriptors (the path of
**     its database container); the header length counts them, and the records begin after.
**   - In a descriptor, bytes 12-15 hold the field's offset in the record, byte 18 its flags:
**     01h a system field (hidden from the user, as _NullFlags), 02h may be null, 04h binary
**     (its bytes are not converted between code pages), 0Ch autoincrementing; bytes 19-22
**     the next autoincrement value and byte 23 its step.
** Field types besides dBASE III's C, N, F, D, L and M (Visual FoxPro's, but G and P):
**   I  integer      4 bytes, a signed number
**   B  double       8 bytes, an IEEE double (in tables other than Visual FoxPro's, B is a
**                   memo of binary data, its block number in ten digits)
**   Y  currency     8 bytes, a signed count of ten-thousandths
**   T  date-time    8 bytes: the Julian day number (2440588 is 1970-01-01), then the
**                   milliseconds since midnight; spaces, or a day number of 0: no value
**   M  memo         the number of its text's first block: 4 bytes in Visual FoxPro (0: no
**                   text), ten ASCII digits in FoxPro 2 (spaces: no text)
**   G, P            memos of binary data (general, picture), numbered as M
**   0  null flags   the system field _NullFlags, after the user's fields: one bit for each
**                   field that may be null, in field order from bit 0 of its first byte; a
**                   bit set means that field holds no value (null), whatever its bytes say
**
** The memo file (.fpt) is a row of blocks of the size its header gives, numbered from 0;
** its header takes the first 512 bytes, whatever the block size (the first text of a file
** of 64-byte blocks is at block 8):
**      0     4  the next free block
**      4     2  reserved
**      6     2  the block size in bytes
**      8   504  reserved
** A text starts at the first byte of its block:
**      0     4  its type: 0 picture, 1 text, 2 object (an OLE object)
**      4     4  the length of its data
**      8        the data, of that length; the rest of its last block is filler.
**
** This library reads such tables and writes none: the table and its memo file are opened
** for reading, and every write is refused with a status that says so
** (dbtable::kStatusFormatReadOnly, storage::dbf::readonly).
*/

namespace storage::dbf {

// Where a descriptor keeps the field's flags.
constexpr int kFieldFlags = 18;
//@{
// The field flags: a system field, a field that may be null, a binary field.
constexpr unsigned char kFlagSystem = 0x01, kFlagNullable = 0x02, kFlagBinary = 0x04;
//@}
// The type byte of the null flags field (_NullFlags).
constexpr char kTypeNullFlags = '0';

// Whether field n of a Visual FoxPro table is null in the record data (the record's fields,
// without its flag byte): its null flag is set. False for a field that may not be null, and
// for every field of a table of another kind.
bool isnull(const dbtable& table, const char* data, int16_t n);

// The number held by the 4 bytes of an I field.
int32_t integerof(const char* p);
// The number held by the 8 bytes of a B field of Visual FoxPro.
double doubleof(const char* p);
// The ten-thousandths held by the 8 bytes of a Y field.
int64_t currencyof(const char* p);
// The 8 bytes of a T field as a date and time: ok, blank (spaces, or day 0), or notvalue (a
// day outside the years 1 to 9999, or milliseconds past the day's end).
valuestatus timestampof(const char* p, timestamp* out);

// The block size the first 8 header bytes of a memo file (.fpt) give.
int foxproblocksize(const unsigned char* header);
// The next free block the first 4 header bytes of a memo file (.fpt) give.
int32_t foxpronextblock(const unsigned char* header);
// The data that starts at block of a memo file (.fpt) of blocks of blocksize bytes, into out:
// ok; memodamaged when the block is outside the file or inside its header, or the data runs
// past the file's end; memofailed when a read failed (err then holds errno).
valuestatus readfoxpromemo(const datafile& file, int32_t block, int blocksize, std::string* out,
                           int* err);

}  // namespace storage::dbf
