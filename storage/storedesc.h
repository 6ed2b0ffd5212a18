// A store as its checks and its repair know it (a table and the key indexes beside it, each
// holding one field of the table), and what the checks find (storage/storecheck.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace storage {

// One index of a store: its file, its key length and the table field it holds.
struct indexdesc {
    std::string path;
    uint8_t keylen;
    int field;  // the table field it holds, from 1
    // Whether two live records may not share a key: the check reports two that do
    // (index_duplicate). Off for a field the store lets books share.
    bool unique = true;
};

// A store: its table's file, its indexes, and the change journal its writer keeps beside the
// table (storage/changefile.h; empty for a store whose writer keeps none); its further tables,
// without indexes (a log of what was done, to which a change of the table appends a record in
// the same unit: changefile.h), each checked and repaired as the table is; the further files
// that belong to it (settings, derived files), and the file of the seal that binds them all
// (storage/storeseal.h; empty for a store never sealed as a whole). A file that belongs to the
// store is one more entry of `sealed` (or of `tables`, for a table).
struct storedesc {
    std::string table;
    std::vector<indexdesc> indexes;
    std::string journal = {};
    std::vector<std::string> tables = {};
    std::vector<std::string> sealed = {};
    std::string seal = {};
    // The files are kept in step by their writers' sessions (storage/storelock.h), whatever
    // their seals say: a check of the opened store looks only at what a crash can touch.
    bool kept = false;
};

// One thing a check found wrong with a file of the store.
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
        table_torn,         // a record an append left torn (storage/tablefile.h T5)
        table_tail,         // bytes past the last record that hold no record
        // an index
        index_missing,
        index_unreadable,   // cannot be opened or read: cannot be repaired
        index_short,        // shorter than an index's header: moved aside and rebuilt
        index_keylength,    // another key length: moved aside and rebuilt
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
        index_strayentry,   // an entry names a record beyond the table, one not live, one
                            // another entry names, or one whose key is another
        index_duplicate,    // live records that share a key the index holds once a book:
                            // both kept, the choice of which goes left to the user
        // the change journal
        journal_change,      // a change of a record was interrupted: finished by the repair
        journal_partial,     // a journal not written whole: nothing of its change was made
        journal_misfit,      // a whole journal that does not fit the table: moved aside
        journal_unreadable,  // it cannot be read: cannot be repaired
    };
    kind what;
    std::string file;
    int64_t where = -1;  // record or entry number; -1 for the file as a whole
    std::string text;

    // "Th.001: entry 17: next 4000 is outside the file".
    std::string line() const;
    bool repairable() const;
    bool ontable() const { return what <= kind::table_tail; }
    bool onjournal() const { return what >= kind::journal_change; }
};

// The name of a kind, for tests and for the checker's summary: "index_list".
const char* kindname(finding::kind k);

}  // namespace storage
