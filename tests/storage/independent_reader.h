// The table as an independent dBASE reader (Python's dbfread) sees it: one line per record,
// the field values joined by '|', after a first line with the number of records and fields.
#pragma once

#include <cstdlib>
#include <string>

#include "tests/support/run_command.h"

namespace storagetest {

inline bool have_dbfread() {
    return std::system("/usr/bin/python3 -c 'import dbfread' >/dev/null 2>&1") == 0;
}

// Every field is read as its raw bytes (no number parsing), so that what is compared is what
// the reader found where it looked for it. Errors come back as the reader's message.
inline std::string dbfread_raw(const std::string& path) {
    std::string cmd =
        "/usr/bin/python3 -c '\n"
        "import sys, dbfread\n"
        "t = dbfread.DBF(sys.argv[1], raw=True, load=True, ignore_missing_memofile=True)\n"
        "print(len(t.records), len(t.fields))\n"
        "for r in t.records: print(\"|\".join(v.decode(\"latin-1\") for v in r.values()))\n"
        "' " +
        path + " 2>&1";
    return test_support::command_output(cmd);
}

}  // namespace storagetest
