// The change journal of a table: a change of one record in place (its fields edited, or its
// deletion flag set), written down in a small file beside the table before the record is
// touched, so that a crash at any instant leaves the record, and the keys the store's indexes
// hold for it, as before the change or as after it, never a mix of the two. The store's
// writer makes the change through it (the book store's edit and delete), and the start-up
// repair and the checker's repair finish a change a crash interrupted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "storage/storedesc.h"
#include "storage/tablefile.h"

class dbtable;
class keyindex;

/*
** Change journal format. Numbers are little-endian. One change, whole, in a file of its own
** beside the table (TH.DBF's is TH.JNL, journalpath); there is none while no change is under
** way.
**      0   8  "RECCHNG1"
**      8   4  the record number
**     12   2  L, the table's record length (the flag byte and the fields)
**     14   L  the record before the change, its flag byte first
**   14+L   L  the record after the change: the same flag and other fields (an edit), or the
**             same fields and the flag '*' (a deletion)
**  14+2L   8  the digest (storage/datafile.h) of the bytes before it
** A journal is whole when it is exactly 22 + 2L bytes long, its L is the table's and its
** digest matches.
**
** The order of a change's writes, each step done before the next begins:
**   R1. the journal, made as a new file, written whole and synced, and its name in the folder
**       synced: from then on the change is decided;
**   R2. the record in the table (a guarded write, storage/tablefile.h W1 to W4): an edit's
**       fields, or a deletion's flag byte; then the table synced;
**   R3. each index whose key for the record changes: the entry of the old key for the
**       record removed (when the record was live), the new key inserted with the record
**       number (when it is live after); each index synced;
**   R4. the journal removed and the folder synced: the change is over, and is reported done
**       only now.
** From these writes follow the rules the start-up and the repairs rely on:
**   J1. A journal that is not whole was cut short before R1 ended: the table and the
**       indexes are as before the change. It is removed, and the change was not made.
**   J2. A whole journal is finished: its record after the change written at its record
**       number unless the table holds it already (finishtable), then, once the indexes are
**       sound (repaired, when the check found them damaged), in each index the old key's
**       entry for the record removed where it is still there and the new key inserted where
**       it is missing (finishindexes), then the journal removed. Each step looks before it
**       writes, so a finish interrupted by another crash is finished again, to the same files.
**   J3. A writer finishes a journal it finds before it changes anything else, and makes one
**       change at a time: there is never more than one journal.
**   J4. The record before and the record after have the same length as the table's, and
**       the record is one the table counts: a journal of another table (another record
**       length, a record it does not hold) is not whole, and is removed as J1 says.
**   J5. A whole journal is finished only when it fits the table (journalfits): the record
**       holds, byte by byte, the journal's before or its after (a finish already made, or a
**       write a crash tore between them), and the keys after the change are neither empty
**       nor, in an index of unique keys, another live record's. One that does not fit (a
**       killed edit's journal beside a table restored from a backup) is moved aside, kept
**       under a name of its own, and nothing of it is written.
*/

namespace storage {

// One change of one record: the whole record (flag byte first) before and after it.
struct recordchange {
    int32_t recno = -1;
    std::vector<unsigned char> before, after;

    // Whether the record is live before, after the change.
    bool livebefore() const { return !before.empty() && before[0] == dbf::kLive; }
    bool liveafter() const { return !after.empty() && after[0] == dbf::kLive; }
};

// The journal of the table at tablepath: its name with ".JNL" for its extension.
std::string journalpath(const std::string& tablepath);

// R1: the journal of change c written at path as a new file (made exclusively, never through
// a link), synced with its name. False, with the system's reason in err, when it could not
// be; nothing is left at path then, unless it could not even be removed.
bool writejournal(const std::string& path, const recordchange& c, int* err);

// What readjournal found.
enum class journalstate {
    none,        // no journal
    whole,       // a whole journal of a table whose records are reclen bytes long
    partial,     // a journal cut short or not whole (J1)
    unreadable,  // it could not be read (err says why)
};
// Reads the journal at path, for a table whose records are reclen bytes long.
journalstate readjournal(const std::string& path, uint16_t reclen, recordchange* c, int* err);

// R4: the journal removed, and the folder synced. False, with err, when it is still there.
bool removejournal(const std::string& path, int* err);

// R2 (and J2's first step): the table's record recno made c.after, whatever it holds now
// (as before, as after, or torn between them by a crash), unless it is already; the table
// synced. False, with the reason in why, when the table holds no record recno of the
// journal's length (then nothing is written) or a read or write failed.
bool finishtable(dbtable& table, const recordchange& c, std::string* why);

// R3 (and J2's second step): in the index of d (open as k) the old key's entry for the
// record removed where it is there, the new key inserted where it is missing; the index
// synced. t is the table's layout, which gives the keys. False, with why, when a write or a
// read failed.
bool finishindex(keyindex& k, const dbf::layout& t, const indexdesc& d, const recordchange& c,
                 std::string* why);

// The record's key in the index of d before and after the change, and whether it changes.
bool keychanges(const dbf::layout& t, const indexdesc& d, const recordchange& c);

// J5: whether the whole journal c fits the table of store (t its layout): false, with why
// ("record 17 is neither as before the change nor as after it"), when it does not.
bool journalfits(const storedesc& store, const dbf::layout& t, const recordchange& c,
                 std::string* why);

// What a check says of the store's journal, if there is one: a change interrupted (a whole
// journal, which the repair finishes) or a journal not whole (which it removes), as a
// finding on the journal's file.
void checkjournal(const storedesc& store, std::vector<finding>* out);

// The repair's part: the journal of the store finished (the table first, then every index,
// the indexes opened from their files), removed when it is not whole, or moved aside when it
// does not fit (J5); the line that says
// what was done in said ("TH.JNL: the edit of record 17 was interrupted; finished"). True
// when there was nothing to do, or it was done.
bool finishjournal(const storedesc& store, std::string* said, std::string* why);

}  // namespace storage
