// The check and repair of a store: a table and the key indexes kept beside it, each index
// holding one field of every live record with its record number, and the store's further
// tables (storedesc::tables, a log), each checked and repaired as the table is.
//
// Two checks. checkall looks at every rule of the formats and of the files against each
// other, reading every byte (the checker program). checkopened looks at what a crash or a
// failed write can touch, on the objects a program has just opened, so that it costs
// little on a large store: the table's transaction byte, count, length and end marker; each
// index's marker and the consistency check its open made (the whole list, and the key order
// unless the file was sealed, storage/datafile.h); each index's key count against the
// table's live records; and the keys of the last records. Both give findings, one a line.
//
// Every number read from a file is checked against the file before it is used: the table's
// header length and record length against its descriptors, its count against the records
// present; an index's counts, directory and links against its entries (the bounds of
// storage/indexfile.h), and each entry's record number against the table. The rules checked
// are the formats' own (storage/tablefile.h, storage/indexfile.h); an index's list is walked
// and checked as its ordered view's load does it (storage/indexlist.h).
//
// The repair never guesses and never destroys: a table keeps every record a dBASE reader
// would read (the count set to the records present, the end marker written, byte 14
// cleared, a record whose flag byte is neither ' ' nor '*' flagged deleted); what it must cut
// or overwrite (a partial record at the end, bytes past the records that no writer of the
// store makes, a strange flag byte) is first kept in a file beside the table
// (storage/aside.h), named in the repair's line. An index is rebuilt from the table
// (storage/indexbuild.h), never with fewer keys than the table's live records; one that
// cannot be read as an index (cut inside its header, another key length) is moved aside
// first. A table whose header is not a table's cannot be repaired and is left as it is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "storage/storedesc.h"

class keyindex;

namespace storage {

// Every rule, every byte. Opens the files for reading only and changes nothing.
std::vector<finding> checkall(const storedesc& store);

// What a crash can touch, with the indexes just opened from store (in the order of
// store.indexes; a null one is missing). The table is read from its file. When the store's
// seal holds (storage/storeseal.h: every file as a clean close left it) that is all; when
// it does not (another program changed a file, one was restored alone, a seal was copied),
// also every index entry against its record, the key order of an index whose open trusted
// its own seal, and the live records that share a unique key, as checkall does. Each further
// table's shape, and its records' flags unless it and the store are sealed.
std::vector<finding> checkopened(const storedesc& store, const std::vector<keyindex*>& indexes);

// Whether index x of the store, open as k, holds every live record of the table with its
// key: what a reader asks of an index before it answers from it, when the store's seal does
// not hold. Reads only.
bool indexcovers(const storedesc& store, size_t x, const keyindex& k);

// Whether index x of the store, open as k, holds the last live records of the table (those
// the start-up check looks up) with their keys: what a reader asks, cheaply, of a store a
// writer holds and keeps in step, so that a book another program appended meanwhile is
// not missed. Reads only.
bool indexholdslast(const storedesc& store, size_t x, keyindex& k);

// What a repair did to one file of the store.
struct repaired {
    finding cause;                  // the first finding on the file: what made it repaired
    std::vector<std::string> done;  // the table: what was done to it, in words
    std::string movedto;            // an index moved aside first: the name it has now
    std::string from;               // an index: the table it was rebuilt from
    int64_t keys = 0;               // an index: the keys it holds now

    // Whether the file is the table (repaired in place), not an index (rebuilt).
    bool table() const { return cause.ontable(); }
    // What was done, in one line: "TH.DBF: repaired: the end marker written", "Th.001:
    // missing; rebuilt from TH.DBF (3 keys)"; without the word "repaired" for a caller that
    // says it before the line ("TH.DBF: the end marker written").
    std::string line(bool sayrepaired = true) const;
};

// Repairs what the findings name: the table first, then every index with a finding rebuilt
// from it, then each further table, then the journal finished. done gets one entry per file
// repaired, in that order; the kept file of what was
// taken out is named in its line. False when something could not be repaired (a finding
// that cannot be, a repair that failed, an index that would hold fewer keys than the table's
// live records: why says which and the reason).
bool repair(const storedesc& store, const std::vector<finding>& findings,
            std::vector<repaired>* done, std::string* why);
// The same, with the repairs' lines in said.
bool repair(const storedesc& store, const std::vector<finding>& findings,
            std::vector<std::string>* said, std::string* why);

}  // namespace storage
