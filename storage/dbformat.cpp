/*
 * Maps a table's version byte to a kind with formatof, whose result the other functions take to
 * answer, without any state, how the file is named, read, written and paired with a memo layout.
 */
#include "storage/dbformat.h"

namespace storage::dbf {

tableformat formatof(uint8_t version) {
    switch (version) {
        case kVersionDbase3:
            return tableformat::dbase3;
        case kVersionDbase3Memo:
            return tableformat::dbase3memo;
        case kVersionDbase4Memo:
            return tableformat::dbase4memo;
        case kVersionFoxPro2Memo:
            return tableformat::foxpro2memo;
        case kVersionVisualFoxPro:
        case kVersionVisualFoxProAuto:
            return tableformat::visualfoxpro;
    }
    // Any other byte lands here: 0x02 gives unknown, so readsformat is false and dbtable's open
    // does not mark the table foreign.
    return tableformat::unknown;
}

const char* formatname(tableformat f) {
    switch (f) {
        case tableformat::dbase3:
            return "dBASE III";
        case tableformat::dbase3memo:
            return "dBASE III with memo fields";
        case tableformat::dbase4memo:
            return "dBASE IV with memo fields";
        case tableformat::foxpro2memo:
            return "FoxPro 2 with memo fields";
        case tableformat::visualfoxpro:
            return "Visual FoxPro";
        case tableformat::unknown:
            break;
    }
    return "unknown";
}

bool writesformat(tableformat f) {
    // 0x83 passes, so dbtable keeps such a table writable although its open reports status 1.
    return f == tableformat::dbase3 || f == tableformat::dbase3memo;
}

bool readsformat(tableformat f) {
    return f != tableformat::unknown;
}

memoformat memoformatof(tableformat f) {
    switch (f) {
        case tableformat::dbase4memo:
            return memoformat::dbase4;
        case tableformat::foxpro2memo:
        case tableformat::visualfoxpro:
            return memoformat::foxpro;
        // Also taken for dbase3 and unknown, so this answer does not prove that a memo file
        // exists.
        default:
            return memoformat::dbase3;
    }
}

}  // namespace storage::dbf
