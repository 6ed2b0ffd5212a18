// A table written by dbtable, read back by an independent dBASE reader (Python's dbfread).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "storage/dbtable.h"
#include "tests/storage/scratch.h"
#include "tests/support/run_command.h"

namespace {

class DbfRead : public storagetest::scratch {};

using test_support::command_output;

// Brings the text to exactly width bytes: a shorter one gets spaces behind it, and a longer one
// would be cut.
std::string pad(std::string s, size_t width) {
    s.resize(width, ' ');
    return s;
}

// The fields come first, then the records, since the fields fix the record's width: 15 + 20 + 5 +
// 7 = 47 bytes. The numbers are given already right-aligned.
TEST_F(DbfRead, ReadsFieldsAndRecords) {
    if (std::system("/usr/bin/python3 -c 'import dbfread' >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "/usr/bin/python3 with dbfread is not installed";
    }
    {
        dbtable t("books", 0, 8192);
        t.create();
        t.addfield("ISBN", 'C', 15, 0, 0);
        t.addfield("TITLE", 'C', 20, 0, 0);
        t.addfield("ONHAND", 'N', 5, 1, 0);
        t.addfield("PRICE", 'N', 7, 2, 0);
        struct Row {
            const char *isbn, *title, *onhand, *price;
        };
        const Row rows[] = {
            {"9780131103627", "The C Language", " 12.5", "  45.00"},
            {"9780201633610", "Design Patterns", "  3.0", "   9.99"},
            {"0000000000000", "Third", " -1.5", "   0.00"},
        };
        for (const Row& r : rows) {
            std::string rec = pad(r.isbn, 15) + pad(r.title, 20) + r.onhand + r.price;
            ASSERT_EQ(rec.size(), 47u);
            ASSERT_GE(t.appendrec(rec.c_str()), 0);
        }
        // Deleting marks the record and leaves it in the file, so dbfread counts two live records
        // and lists the third under deleted.
        t.deleterec(2);
    }
    // repr shows the type each value was read as: texts come in quotes without their padding, and
    // "  45.00" becomes the number 45.0.
    const char* script =
        "import dbfread\n"
        "t = dbfread.DBF('BOOKS.DBF', load=True, ignore_missing_memofile=True)\n"
        "print(len(t.records), len(t.deleted))\n"
        "for f in t.fields: print(f.name, f.type, f.length, f.decimal_count)\n"
        "for r in t.records: print('|'.join(repr(v) for v in r.values()))\n"
        "for r in t.deleted: print('deleted', '|'.join(repr(v) for v in r.values()))\n";
    storagetest::writeall("read.py", storagetest::bytes(script, script + std::strlen(script)));
    // Error output is joined to the normal output, so a Python traceback appears in the failed
    // comparison.
    std::string out = command_output("/usr/bin/python3 read.py 2>&1");
    EXPECT_EQ(out,
              "2 1\n"
              "ISBN C 15 0\n"
              "TITLE C 20 0\n"
              "ONHAND N 5 1\n"
              "PRICE N 7 2\n"
              "'9780131103627'|'The C Language'|12.5|45.0\n"
              "'9780201633610'|'Design Patterns'|3.0|9.99\n"
              "deleted '0000000000000'|'Third'|-1.5|0.0\n");
}

}  // namespace
