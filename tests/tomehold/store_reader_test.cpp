// A table written through the book store, read back by an independent dBASE reader
// (Python's dbfread): every field of every book, empty ones included, reads without error.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/run_command.h"
#include "tests/support/temp_workdir.h"
#include "tests/tomehold/store_fixtures.h"
#include "tomehold/store/bookstore.h"

namespace {

class StoreRead : public test_support::temp_workdir {};

using test_support::command_output;

bookrecord book(const std::vector<std::string>& texts) {
    return store_fixture::bookbytes(texts);
}

TEST_F(StoreRead, EveryFieldOfEveryBookReadsBackEmptyOnesIncluded) {
    if (std::system("/usr/bin/python3 -c 'import dbfread' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "/usr/bin/python3 with dbfread is not installed";
    const std::string wide(60, 'W');
    {
        bookstore s;
        ASSERT_TRUE(s.open().ok);
        std::vector<std::vector<std::string>> books = {
            {"0123456789012", "A title", "An author", "A publisher", "12.95", "3", "12.5", "0",
             "Mail order", "hi"},
            // The PC's characters: \x82, \x94 and \xe1 are e acute, o umlaut and sharp s in code
            // page 437.
            {"4",
             "Caf\x82 Gr\x94\xe1"
             "e"},
            {"978-1", "Only the title"},
            {"999999999999999", wide, "", "", "", "", "", "7", "", wide},
            // Every form of a count the store takes reads as that number.
            {"5", "Counts", "", "", "", " 12", "-3", "2.5"},
            {"6", "More counts", "", "", "", "+5", ".5", "5."},
            {"7", "The ends", "", "", "", "999.9", "-99.9", "  0"},
        };
        for (auto& b : books) {
            bookrecord r = book(b);
            ASSERT_EQ(s.add(r).stored, 1) << b[0];
        }
    }
    const char* script =
        "import dbfread\n"
        "t = dbfread.DBF('TH.DBF', load=True)\n"
        "for f in t.fields: print(f.name, f.type, f.length, f.decimal_count)\n"
        "for r in t.records: print('|'.join(repr(v) for v in r.values()))\n";
    store_fixture::writefile("read.py", script);
    const std::string w = "'" + wide + "'";
    EXPECT_EQ(command_output("PYTHONIOENCODING=utf-8 /usr/bin/python3 read.py 2>&1"),
              "ISBN C 15 0\n"
              "TITLE C 60 0\n"
              "AUTHOR C 60 0\n"
              "PUBLISHER C 60 0\n"
              "PRICE C 7 0\n"
              "ONHAND N 5 1\n"
              "ONORDER N 5 1\n"
              "REORDER N 5 1\n"
              "SOURCE C 60 0\n"
              "COMMENT C 60 0\n"
              "'0123456789012'|'A title'|'An author'|'A publisher'|'12.95'|3|12.5|0|"
              "'Mail order'|'hi'\n"
              "'4'|'Caf\u00e9 Gr\u00f6\u00dfe'|''|''|''|None|None|None|''|''\n"
              "'978-1'|'Only the title'|''|''|''|None|None|None|''|''\n"
              "'999999999999999'|" +
                  w + "|''|''|''|None|None|7|''|" + w + "\n" +
                  "'5'|'Counts'|''|''|''|12|-3|2.5|''|''\n"
                  "'6'|'More counts'|''|''|''|5|0.5|5.0|''|''\n"
                  "'7'|'The ends'|''|''|''|999.9|-99.9|0|''|''\n");
}

}  // namespace
