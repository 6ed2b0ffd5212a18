// The check and repair of a store: a table and the key indexes kept beside it, each index
// holding one field of every live record with its record number.
//
// Two checks. checkall looks at every rule of the formats and of the files against each
// other, reading every byte (the checker program). checkopened looks at what a crash or a
// failed write can touch, on the objects a program has just opened, so that it costs
// little on a large store: the table's transaction byte, count, length and end marker; each
// index's marker and the consistency check its open made (the whole list, and the key order
// unless the file was sealed, storage/datafile.h); each index's key count against the
// table's live records; and the keys of the last records. Both give findings, one a line.
//
// The repair never guesses: a table keeps every whole record (a trailing partial one is cut,
// the count set to the whole records present, the end marker written, byte 14 cleared, a
// record whose flag byte is neither ' ' nor '*' flagged deleted), and an index is rebuilt
// from the table (storage/indexbuild.h). A table whose header is not a table's, and an
// index of another key length, cannot be repaired and are left as they are.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class keyindex;

namespace storage {

struct indexdesc {
    std::string path;
    uint8_t keylen;
    int field;  // the table field it holds, from 1
};

struct storedesc {
    std::string table;
    std::vector<indexdesc> indexes;
};

struct finding {
    enum class kind {
        // the table
        table_missing,
        table_unreadable,
        table_header,       // not a table's header: cannot be repaired
        table_interrupted,  // byte 14 is 1
        table_partial,      // bytes after the last whole record
        table_count,        // the count differs from the whole records present
        table_endmarker,    // no 0x1A after the last record
        table_flag,         // a flag byte neither ' ' nor '*'
        // an index
        index_missing,
        index_unreadable,   // cannot be opened or its header read
        index_keylength,    // another key length: cannot be repaired
        index_header,       // its format byte or end byte
        index_interrupted,  // the marker is 'A' or 'D'
        index_length,       // the file's length differs from its slot count's
        index_list,         // a link leads outside the file, back into the list, or its
                            // prev link does not lead back
        index_order,        // a key below the one before it
        index_directory,    // a bucket's head or tail
        index_keycount,     // the key count differs from the list's length
        index_unlinked,     // an entry off the list has links
        index_records,      // the key count differs from the table's live records
        index_missingkey,   // a live record's key is not in the index
        index_strayentry,   // an entry names a record that is not live or has another key
    };
    kind what;
    std::string file;
    int64_t where = -1;  // record or entry number; -1 for the file as a whole
    std::string text;

    // "Th.001: entry 17: next 4000 is outside the file".
    std::string line() const;
    bool repairable() const;
    bool ontable() const { return what <= kind::table_flag; }
};

// The name of a kind, for tests and for the checker's summary: "index_list".
const char* kindname(finding::kind k);

// Every rule, every byte. Opens the files for reading only and changes nothing.
std::vector<finding> checkall(const storedesc& store);

// What a crash can touch, with the indexes just opened from store (in the order of
// store.indexes; a null one is missing). The table is read from its file.
std::vector<finding> checkopened(const storedesc& store, const std::vector<keyindex*>& indexes);

// Repairs what the findings name: the table first, then every index with a finding rebuilt
// from it. said gets one line per file repaired. False when something could not be repaired
// (a finding that cannot be, or a repair that failed: why says which and the reason).
bool repair(const storedesc& store, const std::vector<finding>& findings,
            std::vector<std::string>* said, std::string* why);

}  // namespace storage
