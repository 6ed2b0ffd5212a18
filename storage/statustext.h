// Texts for the status words of the table and the index, for messages to a program's user:
//
//   dbtable table(storage::exactpath, path);
//   if (table.getstatus() != dbtable::kStatusOk)
//       std::fprintf(stderr, "%s: %s\n", path, storage::statustext(table,
//       storage::tablecall::open));
//
// A status names the result of the last call that set it, and some numbers mean different
// things after different calls (1 is "not a dBASE III table" after the open and "the record
// is flagged deleted" after a read), so the table's text is asked for with the call that
// set it; the index keeps its last operation itself.
#pragma once

#include <cstdint>

class dbtable;
class keyindex;

namespace storage {

// The table calls that set a status of their own meaning.
enum class tablecall {
    open,      // the constructors
    create,    // dbtable::create
    addfield,  // dbtable::addfield
    read,      // readrec, getfield
    update,    // updaterec
    other,     // appendrec, deleterec, recallrec, droplast, sync, setlanguage, setversion
};

// A short English text for a table status after the call (never null).
const char* tablestatustext(int16_t status, tablecall call);
// The text for the table's present status after the call.
const char* statustext(const dbtable& table, tablecall call);

// A short English text for an index status after the operation lastop (keyindex::lastop: 1
// insert, 2 remove, 3 find, 4 step, 5 create, 6 reset, 7 findsubstring, 8 entries; 0 the
// open).
const char* indexstatustext(int16_t status, int16_t lastop);
// The text for the index's present status after its last operation.
const char* statustext(const keyindex& index);

}  // namespace storage
