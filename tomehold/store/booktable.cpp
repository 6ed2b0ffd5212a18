/*
 * Checks a table's size, header bytes and field descriptors against the book table's layout and
 * puts the first mismatch into words; an empty why means that the table fits.
 */
#include "tomehold/store/booktable.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "storage/bytes.h"
#include "storage/tablefile.h"
#include "tomehold/store/bookrecord.h"
#include "tomehold/store/fielddescriptors.h"

using namespace storage::dbf;

// The first test that fails gives the message, so the basic faults come before those that rest on
// them. n must be at least 1, as why[0] is written before anything else.
void booktablefault(const storefile& file, dbtable& table, char* why, size_t n) {
    why[0] = '\0';
    const int hlen = storage::get16(file.head + kHeaderLength);
    const int rlen = storage::get16(file.head + kRecordLength);
    if (file.size == 0) {
        std::snprintf(why, n, "the file is empty");
    } else if (file.head[kVersion] != 3) {
        std::snprintf(why, n, "version byte %02Xh, expected 03h", file.head[kVersion]);
    } else if (file.size < kHeaderSize) {
        std::snprintf(why, n, "the header is cut short (%ld bytes)", file.size);
    } else if (hlen < kHeaderSize + 1) {
        // Fewer than 33 bytes cannot hold the 32 of the header and the closing 0Dh.
        std::snprintf(why, n, "header length %d", hlen);
    } else if (file.size < hlen) {
        std::snprintf(why, n, "the file is shorter than its header (%ld bytes, header %d)",
                      file.size, hlen);
    } else if (rlen != kBookTableRecLen) {
        std::snprintf(why, n, "record length %d, expected %d", rlen, kBookTableRecLen);
    } else if (table.fieldcount() != kBookFields) {
        std::snprintf(why, n, "%d fields, expected %d", table.fieldcount(), kBookFields);
    } else if (table.getstatus() == dbtable::kStatusDamaged) {
        std::snprintf(why, n, "no 0Dh after the field descriptors");
    } else {
        // fieldsdiffer needs the field count checked above, and has filled why when it returns
        // true.
        if (fieldsdiffer(table, bookfields, kBookFields, why, n)) return;
        // Records are where the header length puts them: with another length than the
        // descriptors' they would be read and written at the wrong bytes.
        std::snprintf(why, n, "%s", layoutfault(table.layout()).c_str());
    }
}
