/*
 * Turns a finding into text and sorts its kind into repairable or not, working from the finding's
 * own fields without opening a file.
 */
#include "storage/storedesc.h"

namespace storage {

using kind = finding::kind;

// The kind's numeric value is the index, so the names must stay in the enum's order, without gaps.
const char* kindname(finding::kind k) {
    static const char* const names[] = {
        "table_missing",    "table_unreadable",   "table_header",    "table_interrupted",
        "table_partial",    "table_count",        "table_endmarker", "table_flag",
        "table_torn",       "table_tail",         "index_missing",   "index_unreadable",
        "index_short",      "index_keylength",    "index_header",    "index_interrupted",
        "index_length",     "index_list",         "index_order",     "index_directory",
        "index_keycount",   "index_unlinked",     "index_records",   "index_missingkey",
        "index_strayentry", "index_duplicate",    "journal_change",  "journal_partial",
        "journal_misfit",   "journal_unreadable",
    };
    return names[static_cast<int>(k)];
}

std::string finding::line() const {
    // A negative where means no single place; zero is still printed.
    if (where < 0 || what == kind::index_duplicate) return file + ": " + text;
    // Missing and stray keys count by table record although the file is an index: where 12 gives
    // "record 12", other index kinds "entry 12".
    bool record = ontable() || what == kind::index_missingkey || what == kind::index_strayentry;
    return file + ": " + (record ? "record " : "entry ") + std::to_string(where) + ": " + text;
}

bool finding::repairable() const {
    switch (what) {
        case kind::table_missing:
        case kind::table_unreadable:
        case kind::table_header:
        case kind::index_unreadable:
        case kind::journal_unreadable:
            return false;
        // A kind added later counts as repairable unless listed above.
        default:
            return true;
    }
}

}  // namespace storage
