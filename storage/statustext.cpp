/*
 * Turns the status numbers of a table or an index into fixed English sentences. Two functions work
 * on bare numbers, and the two statustext overloads take the number from a live object and hand it
 * on, the table's overload first trying a more exact text for a failed open. A number alone is not
 * enough, because some have a meaning that depends on the call that set them, so each lookup also
 * takes the table call or the index's last operation. Each result is a string literal: it is never
 * null, stays valid for the whole run and must not be freed.
 */
#include "storage/statustext.h"

#include "storage/dbformat.h"
#include "storage/dbtable.h"
#include "storage/keyindex.h"

namespace storage {

// Only status 1 depends on call; the other numbers read the same after any call. A new status
// constant needs its own case here, or it falls through to the unknown text.
const char* tablestatustext(int16_t status, tablecall call) {
    switch (status) {
        case dbtable::kStatusOk:
            return "ok";
        case 1:
            switch (call) {
                case tablecall::open:
                    return "not a dBASE III table (byte 0 is not 3; 83h, 8Bh, F5h, 30h and 31h "
                           "are kinds that can be read)";
                case tablecall::create:
                    return "the file could not be created";
                case tablecall::addfield:
                    return "the table holds records: no field is added";
                case tablecall::read:
                    return "the record is flagged deleted (its data was read)";
                case tablecall::update:
                    return "the record is flagged deleted: nothing written";
                // Leaves the inner switch for the general "refused", as these calls have no text
                // of their own for 1.
                case tablecall::other:
                    break;
            }
            return "refused";
        case dbtable::kStatusInterrupted:
            return "a write to the table was interrupted (byte 14 is 1)";
        case dbtable::kStatusIndexByte:
            return "the table's index byte (28) is 1";
        case dbtable::kStatusNoFile:
            return "no such file, or it cannot be opened";
        case dbtable::kStatusDamaged:
            return "the table is damaged: its header or field descriptors are cut";
        case dbtable::kStatusIo:
            return "reading or writing the file failed";
        case dbtable::kStatusReadOnly:
            return "the file can only be read";
        case dbtable::kStatusShort:
            return "the file holds fewer records than its header counts";
        case dbtable::kStatusFormatReadOnly:
            return "a kind of table this library reads but does not write: nothing written";
    }
    return "unknown table status";
}

// The call must be the one that set the status: with version byte 83h and status 1, open gives the
// memo table text, while read goes on to tablestatustext and gives the deleted record text.
const char* statustext(const dbtable& table, tablecall call) {
    // An open's 1 names the kind of table where it is one this library reads.
    if (call == tablecall::open && table.getstatus() == dbtable::kStatusNotDbase3) {
        switch (dbf::formatof(table.version())) {
            case dbf::tableformat::dbase3memo:
                return "not a dBASE III table: a dBASE III table with memo fields (byte 0 is "
                       "83h), which can be read and written";
            case dbf::tableformat::dbase4memo:
                return "not a dBASE III table: a dBASE IV table with memo fields (byte 0 is "
                       "8Bh), which can be read, not written";
            case dbf::tableformat::foxpro2memo:
                return "not a dBASE III table: a FoxPro 2 table with memo fields (byte 0 is "
                       "F5h), which can be read, not written";
            case dbf::tableformat::visualfoxpro:
                return "not a dBASE III table: a Visual FoxPro table (byte 0 is 30h or 31h), "
                       "which can be read, not written";
            // Other kinds keep the general text for an open's 1, from the call at the end.
            default:
                break;
        }
    }
    return tablestatustext(table.getstatus(), call);
}

const char* indexstatustext(int16_t status, int16_t lastop) {
    // Short names for the case labels below, which must be constant expressions.
    constexpr int16_t remove = keyindex::kOpRemove, find = keyindex::kOpFind,
                      step = keyindex::kOpStep, create = keyindex::kOpCreate,
                      reset = keyindex::kOpReset;
    switch (status) {
        case keyindex::kStatusOk:
            return "ok";
        case 1:
            // The same 1 can be a failure (open, create), an empty index (remove) or a hit (find),
            // so a caller must not take it for an error without looking at lastop.
            switch (lastop) {
                case 0:
                    return "no such file, or it cannot be opened for update";
                case create:
                case reset:
                    return "the file could not be created or written";
                case remove:
                    return "the index holds no keys";
                case find:
                    return "found: the last entry of the key's first byte";
                case step:
                    return "the end of the list";
            }
            // Operations without a case above end here, such as an insert (1).
            return "the end of the list";
        case 2:
            // Both searches share one text: 2 after findsubstring (7) is "not found", but after a
            // step (4) it means there is nothing before the node.
            return lastop == find || lastop == keyindex::kOpSubstring
                       ? "not found"
                       : "the node has no previous entry";
        case 3:
            // Find and step report an ordinary outcome with 3; after any other operation, such as
            // an insert (1), the same number means damage.
            if (lastop == find) return "no key begins with the key's first byte";
            if (lastop == step) return "the index holds no keys";
            return "a read of the file was short: the index is damaged";
        case keyindex::kStatusNodeWrite:
            return "writing an entry failed";
        case keyindex::kStatusHeaderWrite:
            return "writing the index header failed";
        case keyindex::kStatusMarkerWrite:
            return "writing the activity marker failed";
        case keyindex::kStatusLinkFailed:
            return "a read or write failed while the key was linked in";
        case keyindex::kStatusStale:
            return "the entry no longer holds that key and record: nothing changed";
        case keyindex::kStatusNewNodeWrite:
            return "writing the new entry failed";
        case keyindex::kStatusShortHeader:
            return "the file is shorter than an index header";
        case keyindex::kStatusKeyLength:
            return "the file's key length differs from the one asked for";
    }
    return "unknown index status";
}

// Status and operation are read from the index together, so ask before another call on it replaces
// them.
const char* statustext(const keyindex& index) {
    return indexstatustext(index.getstatus(), index.lastop());
}

}  // namespace storage
