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

#include "storage/datafile.h"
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
**
** A change of a record that goes with a record appended to a further table of the store (a
** sale: the book's copies on hand, and the sale's record in the transactions table) is a
** unit, and the journal of units holds every unit made since it was last taken away, so
** that each unit costs one sync. Same name; numbers little-endian:
**      0   8  "RECUNITS"
**   then each unit in turn:
**      0   4  U, the unit's length, these four bytes and its digest included
**      4   4  the record number
**      8   2  L, the table's record length
**     10   L  the record before the change, its flag byte first
**   10+L   L  the record after it
**  10+2L   1  N, the length of the further table's name (as storedesc::tables names it)
**  11+2L   N  that name
**          4  the record number the appended record lands at: that table's count before
**          2  A, that table's record length
**          A  the record appended, its flag byte first
**          8  the digest (storage/datafile.h) of the unit's bytes before it, continued from
**             the digest that ends the unit before (for the first, from that of the magic)
** A unit is whole when its length holds it, its L is the table's and its digest follows
** from the one before: a unit a crash cut short, or the bytes of another file, never are.
**
** The order of a unit's writes, each step done before the next begins:
**   U1. the unit appended to the journal (made as a new file for the first unit, its name
**       in the folder synced), and the journal synced: from then on the unit is decided;
**   U2. the record in the table (a guarded write), not synced;
**   U3. the record appended to the further table (a guarded append, storage/tablefile.h
**       W1 to W4), not synced;
**   U4. each index whose key for the record changes, as R3, not synced.
** The unit is reported done once U4 ends: what a crash takes from U2 to U4 the journal
** gives back. The units are taken away (the checkpoint) when the writer closes the store,
** before a change of R1 to R4 (so that there is still one journal, J3), and once the
** journal holds kMaxUnits units:
**   U5. the table, each further table and each index synced, then the journal removed and
**       the folder synced.
** From these:
**   J6. The units a journal holds whole from its start are decided; a unit not whole, and
**       every byte after it, was cut short before its U1 ended, and nothing of it was
**       written (U1 before U2). A journal of units with no whole unit is not whole (J1).
**   J7. A journal of units is finished in the files a repair has made sound, as J2 finishes
**       a change: each record the units change made as after its last unit, the keys moved
**       in each index from its first unit's before to its last unit's after; then, unit by
**       unit in order, the further table given the unit's record: nothing when it holds it
**       at the unit's record number, the record written there whole when the one there is
**       torn from it (each byte of its data the unit's or zero, as a power cut tears an
**       append), else appended behind the last record; then U5. Each step looks before it
**       writes, so a finish a crash interrupts is finished again, to the same files.
**   J8. A journal of units fits the table (J5) when each record it changes holds, byte by
**       byte, one of the states the units gave it (the before of its first unit, the after
**       of any: a crash between U1 and U5 leaves any mix of them), the record is one the
**       table counts, its keys after the last unit are not empty and, where they moved, no
**       other live record's in an index of unique keys; and each further table it names is
**       one of the store's, with the unit's record length. One that does not fit is moved
**       aside, and nothing of it is written.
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

// One unit: a change of one record of the table and the record appended with it to a further
// table of the store (none when `table` is empty: a journal of R1 to R4 reads as one unit).
struct changeunit {
    recordchange change;
    std::string table;                    // the further table, as storedesc::tables names it
    int32_t at = -1;                      // the record number the appended record lands at
    std::vector<unsigned char> appended;  // the record appended, its flag byte first
};

// The most units a journal holds before the writer takes them away (U5).
constexpr size_t kMaxUnits = 256;

// The journal of units as its writer keeps it: U1 for each unit, and U5's removal.
class unitjournal {
  public:
    unitjournal() = default;
    unitjournal(const unitjournal&) = delete;
    unitjournal& operator=(const unitjournal&) = delete;

    // U1: unit u (whose records are u.change.before.size() bytes long) appended to the
    // journal at path, made as a new file (exclusively, never through a link) with the first
    // unit and its name synced, and synced. False, with the system's reason in err, when it
    // could not be: the journal is then as before the call (the unit's bytes cut off again,
    // a new file removed), unless even that failed (damaged()).
    bool add(const std::string& path, const changeunit& u, int* err);
    // The units written since the journal was made; 0 while there is none.
    size_t units() const { return units_; }
    // Whether a failed add could not be taken back: the journal may end in a unit not whole,
    // and no unit is to be added behind it.
    bool damaged() const { return damaged_; }
    // The last unit taken out again, for a writer whose U2 or U3 failed and put its file
    // back: the journal as before that unit, synced (removed, when it was the first). False
    // when that could not be done (damaged()).
    bool droplast(int* err);
    // U5's end: the journal removed and the folder synced (the caller has synced the files).
    // False, with err, when it is still there.
    bool remove(int* err);
    // The journal closed, left as it is (for the next open to finish).
    void close();

  private:
    datafile file_;
    std::string path_;
    uint64_t chain_ = 0;      // the digest that ends the last unit
    uint64_t lastchain_ = 0;  // the one before it
    int64_t lastsize_ = 0;    // the journal's length before the last unit
    size_t units_ = 0;
    bool damaged_ = false;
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
// Reads either journal at path as units: a change journal as one unit, a journal of units as
// the units it holds whole (J6; cut is set when bytes follow them that are no whole unit).
// Whole when there is at least one unit.
journalstate readunits(const std::string& path, uint16_t reclen, std::vector<changeunit>* units,
                       bool* cut, int* err);

// R4: the journal removed, and the folder synced. False, with err, when it is still there.
bool removejournal(const std::string& path, int* err);

// R2 (and J2's first step): the table's record recno made c.after, whatever it holds now
// (as before, as after, or torn between them by a crash), unless it is already; the table
// synced (unless not to: U2). False, with the reason in why, when the table holds no record recno
// of the journal's length (then nothing is written) or a read or write failed.
bool finishtable(dbtable& table, const recordchange& c, std::string* why, bool sync = true);

// R3 (and J2's second step): in the index of d (open as k) the old key's entry for the
// record removed where it is there, the new key inserted where it is missing; the index
// synced. t is the table's layout, which gives the keys. False, with why, when a write or a
// read failed.
bool finishindex(keyindex& k, const dbf::layout& t, const indexdesc& d, const recordchange& c,
                 std::string* why, bool sync = true);

// U3 (and J7's step for a unit's append): the further table `table` holds u's appended
// record at u.at, rewritten there when the record there is torn from it, else appended behind
// its last record; the table synced unless not to. False, with why, when a write failed or
// the table's records are not the unit's length.
bool finishappend(dbtable& table, const changeunit& u, std::string* why, bool sync = true);

// The record's key in the index of d before and after the change, and whether it changes.
bool keychanges(const dbf::layout& t, const indexdesc& d, const recordchange& c);

// J5: whether the whole journal c fits the table of store (t its layout): false, with why
// ("record 17 is neither as before the change nor as after it"), when it does not.
bool journalfits(const storedesc& store, const dbf::layout& t, const recordchange& c,
                 std::string* why);
// J8: the same for units.
bool unitsfit(const storedesc& store, const dbf::layout& t, const std::vector<changeunit>& units,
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
