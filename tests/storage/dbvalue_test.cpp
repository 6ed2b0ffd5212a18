// Typed values of tables other programs write: a table and its memo file written by
// python3-dbf, read here field by field and compared with what dbfread reads; tables
// written here through the typed calls, read back by dbfread; and each type's parsing and
// formatting on the bytes of single fields.
#include "storage/dbvalue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "storage/memofile.h"
#include "tests/storage/scratch.h"
#include "tests/support/run_command.h"

namespace {

using namespace storage::dbf;

// Asks for both modules at once: dbf writes the foreign tables and dbfread reads them, and the
// tests that use Python need one or both.
bool have_python_dbf() {
    return std::system("/usr/bin/python3 -c 'import dbf, dbfread' >/dev/null 2>&1") == 0;
}

// Writes the script to script.py in the current directory, over the one before, and returns all it
// prints. Errors are included, so a script that should be silent is checked by comparing with an
// empty text. The args go through the shell as they stand, so they have to be plain words.
std::string python(const std::string& script, const std::string& args) {
    std::FILE* f = std::fopen("script.py", "w");
    std::fputs(script.c_str(), f);
    std::fclose(f);
    return test_support::command_output("/usr/bin/python3 script.py " + args + " 2>&1");
}

// dbfread's typed values, one line per record (the live ones, then the deleted ones marked
// '*'), fields joined by '|': None as '~', numbers with the field's decimals, dates as
// YYYY-MM-DD, logicals as T and F, texts and memos as their bytes (a line break as \n).
const char* kReadBack = R"(
import sys, dbfread
t = dbfread.DBF(sys.argv[1], load=True, encoding="latin-1")
out = sys.stdout.buffer
def show(f, v):
    if v is None: return "~"
    if f.type in "NF": return "%.*f" % (f.decimal_count, v)
    if f.type == "D": return v.isoformat()
    if f.type == "L": return "T" if v else "F"
    return v.replace("\n", "\\n")
for mark, rows in (("", t.records), ("*", t.deleted)):
    for r in rows:
        line = mark + "|".join(show(f, r[f.name]) for f in t.fields)
        out.write(line.encode("latin-1") + b"\n")
)";

// The same lines from the typed calls.
std::string readtyped(const std::string& path) {
    // Opens the table under exactly the given name and builds the same lines as kReadBack, so the
    // two texts can be compared whole. A change to the format of one has to be made in the other.
    dbtable t(storage::exactpath, path.c_str());
    EXPECT_TRUE(readable(t)) << t.getstatus();
    // Declared before rec, which holds a pointer to it, so it is destroyed after rec.
    memofile memos(t);
    record rec(t, &memos);
    // Kept apart because dbfread lists the live records first and then the deleted ones, whatever
    // their order in the file.
    std::string live, deleted;
    for (int32_t n = 0; n < t.reccount(); ++n) {
        EXPECT_TRUE(rec.read(n)) << n;
        std::string line = rec.deleted() ? "*" : "";
        for (int16_t f = 1; f <= t.fieldcount(); ++f) {
            if (f > 1) line += '|';
            std::string text;
            double number = 0;
            date d;
            bool yes = false;
            valuestatus st = ok;
            switch (fieldtype(t, f)) {
                case 'N':
                case 'F':
                    st = rec.getnumber(f, &number);
                    if (st == ok) {
                        char buf[64];
                        // The field's own decimals set the digits, as in the script: -1.25 in a
                        // field with three decimals is shown as -1.250.
                        std::snprintf(buf, sizeof buf, "%.*f", fielddecimals(t, f), number);
                        text = buf;
                    }
                    break;
                case 'D':
                    st = rec.getdate(f, &d);
                    if (st == ok) {
                        char buf[16];
                        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
                        text = buf;
                    }
                    break;
                case 'L':
                    st = rec.getlogical(f, &yes);
                    // For a blank logical this gives F, which is not used: the status turns it
                    // into '~' below.
                    text = yes ? "T" : "F";
                    break;
                case 'M':
                    st = rec.getmemo(f, &text);
                    break;
                default:
                    st = rec.gettext(f, &text);
            }
            EXPECT_TRUE(st == ok || st == blank) << n << ", field " << f << ": " << valuetext(st);
            // Each line break becomes a backslash and an n, two characters, so the search goes on
            // two places further. A memo of several lines then stays on its record's one line.
            for (size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2) {
                text.replace(at, 1, "\\n");
            }
            // An empty text field has status ok and adds nothing, as dbfread gives an empty string
            // for it; a blank of another type is dbfread's None.
            line += st == blank ? "~" : text;
        }
        (rec.deleted() ? deleted : live) += line + "\n";
    }
    return live + deleted;
}

class TypedValues : public storagetest::scratch {};

// Written by python3-dbf: every type, values and blanks, a memo over two blocks, a memo
// with a line break, characters of code page 437, deleted records among live ones.
const char* kPythonTable = R"(
import dbf, datetime, sys
t = dbf.Table(sys.argv[1], "NAME C(12); QTY N(5,0); PRICE N(8,2); RATE F(10,3); "
              "BORN D; OK L; NOTE M", dbf_type="db3", codepage="cp437")
t.open(dbf.READ_WRITE)
rows = [
    ("Gr\u00f6\u00dfe", 12, 3.5, -1.25, datetime.date(1999, 12, 31), True, "first\nsecond line"),
    ("", None, None, None, None, None, ""),
    ("gone", -3, -0.01, 0.0, datetime.date(2024, 2, 29), False, "x" * 700),
    ("max", 99999, 99999.99, 123456.789, datetime.date(1, 1, 1), False, "\u00e9t\u00e9"),
    ("leap", 0, 0.0, -0.5, datetime.date(2000, 2, 29), True, "y" * 510),
    ("also gone", 7, 1.0, 2.0, datetime.date(1970, 1, 1), None, ""),
]
for r in rows: t.append(r)
dbf.delete(t[2])
dbf.delete(t[5])
t.close()
)";

TEST_F(TypedValues, ATablePython3DbfWroteReadsAsDbfreadReadsIt) {
    if (!have_python_dbf()) GTEST_SKIP() << "/usr/bin/python3 with dbf and dbfread is missing";
    // The script prints nothing when it works, so any output is an error message and ends the test
    // here.
    ASSERT_EQ(python(kPythonTable, "stock.dbf"), "");
    ASSERT_TRUE(storagetest::exists("stock.dbt"));
    std::string expected = python(kReadBack, "stock.dbf");
    // Six records, two of them deleted, as both readers see them.
    ASSERT_EQ(std::count(expected.begin(), expected.end(), '\n'), 6) << expected;
    EXPECT_EQ(readtyped("stock.dbf"), expected);
}

// All eleven bytes of a stored name take part in the comparison, although fieldname hands out no
// more than ten. A part of a name does not match, nor does a longer name whose first eleven
// characters do.
TEST_F(TypedValues, FieldsAreFoundByNameInAnyCase) {
    dbtable t(storage::exactpath, "people.dbf");
    t.create();
    t.addfield("NAME", 'C', 10, 0, 0);
    t.addfield("BORN", 'D', 8, 0, 0);
    t.addfield("LONGESTNAME", 'N', 4, 0, 0);
    const std::pair<const char*, int16_t> cases[] = {
        {"NAME", 1}, {"name", 1},  {"Born", 2}, {"LONGESTNAME", 3},  {"longestname", 3},
        {"NAM", 0},  {"NAMES", 0}, {"", 0},     {"LONGESTNAMEX", 0},
    };
    for (auto [name, number] : cases) EXPECT_EQ(fieldnumber(t, name), number) << name;
    record rec(t);
    std::string text;
    // An unknown name gives field number 0, and the typed calls answer that with nofield, so a
    // caller may pass the result of field straight on.
    EXPECT_EQ(rec.gettext(rec.field("nothing"), &text), nofield);
    EXPECT_EQ(fieldtype(t, 2), 'D');
    EXPECT_EQ(fieldtype(t, 4), '\0');
}

// One field of each type, in a record made from the given bytes.
struct onefield {
    char type;
    uint8_t length, decimals;
};

// Puts given bytes into a table with one field and hands back a record that has read them, so the
// typed calls can be tried on exact bytes.
class FieldBytes : public storagetest::scratch {
  protected:
    // Each call makes one.dbf anew and replaces the record, so the pointer from the call before
    // must no longer be used. The fixture keeps ownership of both.
    record* make(onefield f, const std::string& bytes) {
        table_ = std::make_unique<dbtable>(storage::exactpath, "one.dbf");
        table_->create();
        table_->addfield("F", f.type, f.length, f.decimals, 0);
        std::string data = bytes;
        // Pads to the field's width, since appendrec takes a whole record without a length; longer
        // bytes would be cut.
        data.resize(f.length, ' ');
        EXPECT_EQ(table_->appendrec(data.c_str()), 0);
        rec_ = std::make_unique<record>(*table_);
        EXPECT_TRUE(rec_->read(0));
        return rec_.get();
    }
    // Declared before the record that is built on it, so at the end of a test the record goes
    // first.
    std::unique_ptr<dbtable> table_;
    std::unique_ptr<record> rec_;
};

TEST_F(FieldBytes, NumbersAreReadAsDbaseWritesThem) {
    struct numbercase {
        onefield f;
        const char* bytes;
        valuestatus st;
        double value;
    };
    // Spaces on either side are ignored, and what is left must be a number to its last character:
    // "1 2" and "1.5e" are no values. Stars alone, or a sign or point without digits, count as
    // blank, but one digit among the stars makes it notvalue. The last case shows that the field's
    // type is looked at before its bytes.
    const numbercase cases[] = {
        {{'N', 5, 0}, "   12", ok, 12},
        {{'N', 8, 2}, "   -3.50", ok, -3.5},
        {{'N', 8, 2}, "     .25", ok, 0.25},
        {{'N', 8, 2}, "   -0.01", ok, -0.01},
        {{'F', 10, 3}, "   123.456", ok, 123.456},
        {{'N', 5, 0}, "12   ", ok, 12},  // left-aligned by some programs
        {{'N', 6, 0}, "  +12 ", ok, 12},
        {{'N', 5, 0}, "     ", blank, 0},
        {{'N', 5, 0}, "*****", blank, 0},  // dBASE's overflow, GDAL's null
        {{'N', 5, 0}, "  ***", blank, 0},
        {{'N', 5, 0}, "**12*", notvalue, 0},
        {{'N', 5, 0}, "1 2  ", notvalue, 0},
        {{'N', 8, 2}, "  1.2.3 ", notvalue, 0},
        {{'N', 5, 0}, "    -", blank, 0},  // a lone sign or point, as dbfread reads them
        {{'N', 5, 0}, "    .", blank, 0},
        {{'N', 5, 0}, "  -. ", blank, 0},
        {{'N', 5, 0}, "  -x ", notvalue, 0},
        {{'N', 6, 0}, " 1e5  ", ok, 1e5},
        {{'N', 12, 3}, "1.111049E-01", ok, 0.1111049},  // as shapefile writers write them
        {{'F', 20, 5}, "1.42948681360561E+03", ok, 1429.48681360561},
        {{'N', 10, 0}, "  -2.5e+3 ", ok, -2500},
        {{'N', 8, 0}, "   .5E1 ", ok, 5},
        {{'N', 8, 0}, "  1.5e  ", notvalue, 0},
        {{'N', 8, 0}, "  1.5e+ ", notvalue, 0},
        {{'N', 8, 0}, "   e5   ", notvalue, 0},
        {{'N', 8, 0}, "  1e5.0 ", notvalue, 0},
        {{'N', 8, 0}, "  1e999 ", notvalue, 0},  // past a double's range
        {{'N', 8, 2}, "    3,25", ok, 3.25},     // a comma for the point, as dbfread takes it
        {{'N', 8, 2}, "  3,2.5 ", notvalue, 0},
        {{'C', 5, 0}, "   12", wrongtype, 0},
    };
    for (const numbercase& c : cases) {
        record* r = make(c.f, c.bytes);
        // A value no case expects, so a call that stores something without returning ok is
        // noticed.
        double v = -999;
        EXPECT_EQ(r->getnumber(1, &v), c.st) << '"' << c.bytes << '"';
        if (c.st == ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.bytes;
        } else {
            EXPECT_EQ(v, -999) << c.bytes << ": nothing given for no value";
        }
    }
}

// A caller that wants to know tells the overflow marker from spaces; every other caller
// reads both as no value.
TEST_F(FieldBytes, TheOverflowMarkerIsToldApartWhereAsked) {
    // A field is an overflow when nothing but stars is left beside the spaces, so " ****" is one
    // and "**1**" is not.
    const std::pair<const char*, valuestatus> cases[] = {{"*****", overflow},
                                                         {" ****", overflow},
                                                         {"     ", blank},
                                                         {"   12", ok},
                                                         {"**1**", notvalue}};
    for (auto [bytes, told] : cases) {
        record* r = make({'N', 5, 0}, bytes);
        double v = 0;
        // The third argument asks for the difference. Without it the same bytes give blank, and
        // the other statuses are alike in both calls.
        EXPECT_EQ(r->getnumber(1, &v, true), told) << bytes;
        EXPECT_EQ(r->getnumber(1, &v), told == overflow ? blank : told) << bytes;
    }
}

TEST_F(FieldBytes, DatesLogicalsAndTextsAreReadAsDbaseWritesThem) {
    struct valuecase {
        onefield f;
        const char* bytes;
        valuestatus st;
        const char* value;  // the date as YYYYMMDD, the logical as T/F, the text
    };
    // A date needs eight digits and a day that exists: 2000 was a leap year and 1900 was not, so
    // the same 29 February passes in one and fails in the other. All zeros count as blank. Texts
    // lose the spaces and zero bytes at their end but keep the spaces in front, and an empty text
    // is ok and not blank.
    const valuecase cases[] = {
        {{'D', 8, 0}, "19991231", ok, "19991231"},
        {{'D', 8, 0}, "20000229", ok, "20000229"},
        {{'D', 8, 0}, "19000229", notvalue, ""},  // 1900 was no leap year
        {{'D', 8, 0}, "20240230", notvalue, ""},
        {{'D', 8, 0}, "20241301", notvalue, ""},
        {{'D', 8, 0}, "2024-1-1", notvalue, ""},
        {{'D', 8, 0}, "        ", blank, ""},
        {{'D', 8, 0}, "00000000", blank, ""},
        {{'L', 1, 0}, "T", ok, "T"},
        {{'L', 1, 0}, "y", ok, "T"},
        {{'L', 1, 0}, "n", ok, "F"},
        {{'L', 1, 0}, "F", ok, "F"},
        {{'L', 1, 0}, "?", blank, ""},
        {{'L', 1, 0}, " ", blank, ""},
        {{'L', 1, 0}, "x", notvalue, ""},
        {{'C', 8, 0}, "ab cd   ", ok, "ab cd"},
        {{'C', 8, 0}, "  lead  ", ok, "  lead"},
        {{'C', 8, 0}, "ab\0\0\0\0\0\0", ok, "ab"},
        {{'C', 8, 0}, "        ", ok, ""},
    };
    for (const valuecase& c : cases) {
        SCOPED_TRACE(std::string(c.bytes, c.f.length));
        // The length is given because one case has zero bytes in it, where a plain C string would
        // end.
        record* r = make(c.f, std::string(c.bytes, c.f.length));
        std::string got;
        valuestatus st;
        if (c.f.type == 'D') {
            date d;
            st = r->getdate(1, &d);
            char buf[16];
            std::snprintf(buf, sizeof buf, "%04d%02d%02d", d.year, d.month, d.day);
            // got stays empty for every other status, which is what the blank and refused cases
            // list as their value.
            if (st == ok) got = buf;
        } else if (c.f.type == 'L') {
            bool b = false;
            st = r->getlogical(1, &b);
            if (st == ok) got = b ? "T" : "F";
        } else {
            st = r->gettext(1, &got);
        }
        EXPECT_EQ(st, c.st);
        EXPECT_EQ(got, c.value);
    }
}

TEST_F(FieldBytes, WritesTakeDbaseWidthsAndAlignmentOrAreRefused) {
    struct writecase {
        onefield f;
        std::string what;  // "n" number, "t" text, "d" date, "l" logical
        double number;
        std::string text;
        date d;
        valuestatus st;
        const char* bytes;  // the field afterwards; it starts as "@@@..."
    };
    // A number is rounded to the field's decimals first and then has to fit: 100000 is six
    // characters for five, and so is -123.4, with its sign and point. A value that rounds to zero
    // loses its minus sign. Year 10000 does not fit the four digits of a date, and a memo field
    // takes no plain text.
    const writecase cases[] = {
        {{'N', 5, 0}, "n", 12, "", {}, ok, "   12"},
        {{'N', 8, 2}, "n", -3.5, "", {}, ok, "   -3.50"},
        {{'N', 8, 2}, "n", 2.675, "", {}, ok, "    2.67"},  // 2.675 is 2.67499... as a double
        {{'N', 8, 2}, "n", 0.125, "", {}, ok, "    0.12"},  // a tie, to even
        {{'N', 8, 2}, "n", -0.001, "", {}, ok, "    0.00"},
        {{'N', 5, 0}, "n", 99999, "", {}, ok, "99999"},
        {{'N', 5, 0}, "n", 100000, "", {}, toolong, "@@@@@"},
        {{'N', 5, 1}, "n", -123.4, "", {}, toolong, "@@@@@"},
        {{'N', 5, 1}, "n", std::nan(""), "", {}, notvalue, "@@@@@"},
        {{'F', 10, 3}, "n", 1.5, "", {}, ok, "     1.500"},
        {{'C', 5, 0}, "n", 1, "", {}, wrongtype, "@@@@@"},
        {{'C', 5, 0}, "t", 0, "ab", {}, ok, "ab   "},
        {{'C', 5, 0}, "t", 0, "abcde", {}, ok, "abcde"},
        {{'C', 5, 0}, "t", 0, "abcdef", {}, toolong, "@@@@@"},
        {{'N', 5, 0}, "t", 0, "12", {}, wrongtype, "@@@@@"},
        {{'D', 8, 0}, "d", 0, "", {2024, 2, 29}, ok, "20240229"},
        {{'D', 8, 0}, "d", 0, "", {7, 3, 9}, ok, "00070309"},
        {{'D', 8, 0}, "d", 0, "", {2023, 2, 29}, notvalue, "@@@@@@@@"},
        {{'D', 8, 0}, "d", 0, "", {10000, 1, 1}, notvalue, "@@@@@@@@"},
        {{'L', 1, 0}, "l", 1, "", {}, ok, "T"},
        {{'L', 1, 0}, "l", 0, "", {}, ok, "F"},
        {{'M', 10, 0}, "t", 0, "memo", {}, wrongtype, "@@@@@@@@@@"},
    };
    for (const writecase& c : cases) {
        SCOPED_TRACE(c.what + " " + c.text + " " + std::to_string(c.number));
        // The field starts full of '@', so a refused write that had touched even one byte would
        // show.
        record* r = make(c.f, std::string(c.f.length, '@'));
        // Starts as a status no case expects, so a wrong letter in what, which calls nothing,
        // fails the comparison.
        valuestatus st = nofield;
        if (c.what == "n") st = r->setnumber(1, c.number);
        if (c.what == "t") st = r->settext(1, c.text);
        if (c.what == "d") st = r->setdate(1, c.d);
        if (c.what == "l") st = r->setlogical(1, c.number != 0);
        EXPECT_EQ(st, c.st) << valuetext(st);
        // Looks at the record in memory: the set calls change its bytes, and nothing has gone to
        // the table since make.
        EXPECT_EQ(std::string(r->data(), c.f.length), c.bytes);
    }
}

// A table made here with every type, its records written through the typed calls, memos
// into a new memo file; dbfread reads the values back.
TEST_F(TypedValues, TypedWritesAreReadBackByDbfread) {
    if (!have_python_dbf()) GTEST_SKIP() << "/usr/bin/python3 with dbf and dbfread is missing";
    {
        dbtable t(storage::exactpath, "made.dbf");
        t.create();
        t.addfield("TITLE", 'C', 20, 0, 0);
        t.addfield("COPIES", 'N', 4, 0, 0);
        t.addfield("PRICE", 'N', 7, 2, 0);
        t.addfield("WEIGHT", 'F', 9, 3, 0);
        t.addfield("ADDED", 'D', 8, 0, 0);
        t.addfield("INSTOCK", 'L', 1, 0, 0);
        t.addfield("REVIEW", 'M', 10, 0, 0);
        ASSERT_EQ(t.getstatus(), 0);
        // The memo file's name comes from the table's, and at first there is no such file. The
        // object is therefore not open until create makes it.
        memofile memos(t);
        EXPECT_FALSE(memos.isopen());
        EXPECT_EQ(memos.path(), "made.dbt");
        ASSERT_TRUE(memos.create(t));
        record rec(t, &memos);
        EXPECT_EQ(rec.settext(rec.field("title"), "Dune"), ok);
        EXPECT_EQ(rec.setnumber(rec.field("copies"), 3), ok);
        EXPECT_EQ(rec.setnumber(rec.field("price"), 9.99), ok);
        EXPECT_EQ(rec.setnumber(rec.field("weight"), -0.25), ok);
        EXPECT_EQ(rec.setdate(rec.field("added"), {1965, 8, 1}), ok);
        EXPECT_EQ(rec.setlogical(rec.field("instock"), true), ok);
        // With the line break and "end" this is 604 characters, more than one 512-byte block, so
        // the memo after it must not start in the very next block.
        EXPECT_EQ(rec.setmemo(rec.field("review"), std::string(600, 'r') + "\nend"), ok);
        ASSERT_EQ(rec.append(), 0);
        // The record keeps its bytes after an append, so without this the second record would
        // repeat the first. It also leaves blank the fields that Emma does not set below.
        rec.clear();  // all blank: no values, no memo
        ASSERT_EQ(rec.append(), 1);
        EXPECT_EQ(rec.settext(1, "Emma"), ok);
        EXPECT_EQ(rec.setnumber(2, 0), ok);
        EXPECT_EQ(rec.setlogical(6, false), ok);
        EXPECT_EQ(rec.setmemo(7, "short"), ok);
        ASSERT_EQ(rec.append(), 2);
        // An update: the first record's memo written again goes to a new block.
        ASSERT_TRUE(rec.read(0));
        EXPECT_EQ(rec.setmemo(7, "second thoughts"), ok);
        rec.update(0);
        EXPECT_EQ(t.getstatus(), 0);
        t.deleterec(1);
    }
    // The deleted record comes last although it is the second in the file. Its title is empty and
    // not '~', as a text field has no blank value.
    const std::string expected =
        "Dune|3|9.99|-0.250|1965-08-01|T|second thoughts\n"
        "Emma|0|~|~|~|F|short\n"
        "*|~|~|~|~|~|~\n";
    EXPECT_EQ(python(kReadBack, "made.dbf"), expected);
    EXPECT_EQ(readtyped("made.dbf"), expected);
}

TEST_F(TypedValues, MemosOfOtherProgramsTablesAreAppendedTo) {
    if (!have_python_dbf()) GTEST_SKIP() << "/usr/bin/python3 with dbf and dbfread is missing";
    // The name is in capitals this time, and the memo file has to be found as STOCK.DBT, with its
    // ending in the same case.
    ASSERT_EQ(python(kPythonTable, "STOCK.DBF"), "");
    {
        dbtable t(storage::exactpath, "STOCK.DBF");
        // This status does not stand in the way of writing: the append below succeeds and gives 6,
        // the number after the six records already there.
        ASSERT_EQ(t.getstatus(), dbtable::kStatusNotDbase3) << "version byte 83h: memo fields";
        memofile memos(t);
        ASSERT_TRUE(memos.isopen()) << memos.path();
        EXPECT_EQ(memos.path(), "STOCK.DBT");
        record rec(t, &memos);
        EXPECT_EQ(rec.settext(1, "added"), ok);
        EXPECT_EQ(rec.setmemo(7, "a new memo"), ok);
        EXPECT_EQ(rec.append(), 6);
    }
    std::string lines = python(kReadBack, "STOCK.DBF");
    EXPECT_NE(lines.find("added|~|~|~|~|~|a new memo\n"), std::string::npos) << lines;
    // The two code page 437 bytes pass through unchanged, since the script decodes and encodes
    // them as latin-1. The literal is split because the 'e' behind \xe1 would otherwise be read as
    // another hex digit.
    EXPECT_NE(lines.find("Gr\x94\xe1"
                         "e|12|3.50|"),
              std::string::npos)
        << "the rest as it was";
    // And python3-dbf itself reads it.
    EXPECT_EQ(python("import dbf, sys\nt = dbf.Table(sys.argv[1]); t.open()\n"
                     "print(t[6].note)\n",
                     "STOCK.DBF"),
              "a new memo\n");
}

// Another program's texts past the header's next free block (its header not kept up): an
// append lands after them, and they stay as they were.
TEST_F(TypedValues, AMemoIsAppendedAfterBlocksPastTheHeadersNextBlock) {
    dbtable t(storage::exactpath, "m.dbf");
    t.create();
    t.addfield("NOTE", 'M', 10, 0, 0);
    memofile memos(t);
    ASSERT_TRUE(memos.create(t));
    record rec(t, &memos);
    ASSERT_EQ(rec.setmemo(1, "ours"), ok);
    ASSERT_EQ(rec.append(), 0);
    // Block 0 is the memo file's header and the short text takes block 1, so the next free one is
    // 2.
    EXPECT_EQ(memos.nextblock(), 2);
    // The other program's 700-byte text at blocks 2 and 3, the header still saying 2; and
    // its short last block, as some programs leave it.
    storagetest::bytes file = storagetest::readall("m.dbt");
    ASSERT_EQ(file.size(), 1024u);
    // With its end mark the text is 701 bytes, so it starts at 1024, runs 189 bytes into block 3
    // and leaves the file at 1725 bytes.
    const std::string theirs = std::string(700, 't');
    file.insert(file.end(), theirs.begin(), theirs.end());
    file.push_back(0x1A);
    storagetest::writeall("m.dbt", file);
    ASSERT_EQ(storagetest::le32(storagetest::readall("m.dbt"), 0), 2u);

    // A second object, since the next free block is worked out anew from the file: 1725 bytes
    // reach into block 3, so 4 is the first one free, whatever the header says.
    memofile again(t);
    record more(t, &again);
    EXPECT_EQ(again.nextblock(), 4);
    ASSERT_EQ(more.setmemo(1, "ours again"), ok);
    ASSERT_EQ(more.append(), 1);
    std::string text;
    // The memo field holds the block's number as text, right-aligned in its ten bytes.
    EXPECT_EQ(std::string(more.data(), 10), "         4");
    EXPECT_EQ(again.read(2, &text), ok);
    EXPECT_EQ(text, theirs);
    EXPECT_EQ(again.read(4, &text), ok);
    EXPECT_EQ(text, "ours again");
    // The append also brings the header up to date: one block was used at 4, so the next is 5.
    EXPECT_EQ(storagetest::le32(storagetest::readall("m.dbt"), 0), 5u);
}

TEST_F(TypedValues, ReadableTablesAreThoseWhoseRecordsCanBeRead) {
    storagetest::writeall("notdbf.dbf", storagetest::bytes(40, 'x'));
    // The smallest whole table: a 33-byte header with its terminator, a record length of 1, no
    // fields and the end marker. The next file differs from it in the version byte alone, so that
    // byte decides between the two.
    storagetest::bytes memo = storagetest::bytes(34, 0);
    memo[0] = 0x83;  // a table with memo fields
    memo[8] = 33;
    memo[10] = 1;
    memo[32] = 0x0D;
    memo[33] = 0x1A;
    storagetest::writeall("memo.dbf", memo);
    memo[0] = 0x04;  // a kind this library does not read (dBASE 7)
    storagetest::writeall("other.dbf", memo);
    const std::pair<const char*, bool> cases[] = {
        {"memo.dbf", true}, {"other.dbf", false}, {"notdbf.dbf", false}, {"none.dbf", false}};
    for (auto [path, yes] : cases) {
        dbtable t(storage::exactpath, path);
        EXPECT_EQ(readable(t), yes) << path << ", status " << t.getstatus();
    }
}

TEST_F(TypedValues, DamagedOrMissingMemosAreReported) {
    dbtable t(storage::exactpath, "m.dbf");
    t.create();
    t.addfield("NOTE", 'M', 10, 0, 0);
    // The field's ten bytes are written directly, without a memo file, so that they name a block
    // that will not exist. The second record's bytes are not a number at all.
    std::string data = "         9";
    ASSERT_EQ(t.appendrec(data.c_str()), 0);
    ASSERT_EQ(t.appendrec("      junk"), 1);
    {
        // The memo field is there, but reading and writing it both need a memo file, so both are
        // refused before its bytes matter.
        record rec(t);  // no memo file given
        std::string text;
        ASSERT_TRUE(rec.read(0));
        EXPECT_EQ(rec.getmemo(1, &text), nomemofile);
        EXPECT_EQ(rec.setmemo(1, "x"), nomemofile);
    }
    memofile memos(t);
    ASSERT_TRUE(memos.create());
    int32_t block = 0;
    ASSERT_EQ(memos.append("one", &block), ok);
    EXPECT_EQ(block, 1);
    // A text with this byte in it would be read back cut at that place, so it is refused when
    // written. The literal is split so that the 'b' is not taken as part of the hex escape.
    EXPECT_EQ(memos.append(std::string("a\x1A"
                                       "b"),
                           &block),
              notvalue)
        << "1Ah ends a text";
    record rec(t, &memos);
    std::string text;
    ASSERT_TRUE(rec.read(0));
    // Block 9 would start at 9 x 512 = 4608, far beyond the two blocks in the file. A number that
    // leads nowhere is reported as damage, while the next record's junk is notvalue.
    EXPECT_EQ(rec.getmemo(1, &text), memodamaged) << "block 9 is past the file's end";
    ASSERT_TRUE(rec.read(1));
    EXPECT_EQ(rec.getmemo(1, &text), notvalue);
    // A text whose end mark was lost: what is there, and the damage said.
    storagetest::bytes file = storagetest::readall("m.dbt");
    // Block 1 starts at 512, so three more bytes keep the text "one" and drop the mark behind it.
    file.resize(512 + 3);
    storagetest::writeall("m.dbt", file);
    memofile cut(storage::exactpath, "m.dbt");
    EXPECT_EQ(cut.read(1, &text), memodamaged);
    // The text is filled in although the status reports damage, so a caller can still rescue what
    // is left.
    EXPECT_EQ(text, "one");
}

}  // namespace
