// thbooks import as a user runs it: an export taken into an empty folder gives the same
// files, byte for byte; each row a shop's file can get wrong is refused with its line and
// the reason, the rest stored; a file that names no book fields stores nothing; a second
// run stores nothing twice and says so; an import stopped or killed loses no book it
// stored, and the same import again stores the rest.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "tests/support/temp_workdir.h"
#include "tests/tomehold/store_fixtures.h"
#include "tests/tomehold/store_programs.h"
#include "tests/tomehold/thbooks/thbooks_support.h"

namespace {

using store_fixture::readfile;
using store_fixture::writefile;
using thbooks_test::makestore;
using thbooks_test::ran;
using thbooks_test::records;
using thbooks_test::thbooks;

class Import : public test_support::temp_workdir {};

// Books whose bytes a CSV could lose: a title and texts filling their fields, leading spaces,
// counts of every form, commas, quotes, every control byte's glyph, the non-breaking space
// FFh at the end of a text, empty fields, the PC's letters and frames.
TEST_F(Import, AnExportImportedIntoAnEmptyFolderGivesTheSameFilesByteForByte) {
    std::string controls;
    for (int b = 1; b < 32; ++b) controls += char(b);
    controls += "\x7F\xFF";
    const std::vector<std::vector<std::string>> books = {
        {"978-3-16-148410", std::string(60, 'T'), "  Ann Leading", "Smith, \"Sons\" & Co", "$1,5",
         "5", "2.5", "-3", controls, "ends in a hard space\xFF"},
        {"1", "T"},
        {"  2", "\x82t\x82 \xE1 \xC9\xCD\xBB", std::string(60, 'a'), std::string(60, 'p'),
         "1234567", "999.9", "-99.9", "0", std::string(60, 's'), std::string(60, 'c')},
        {"3", "\"quoted\"", "", "", "", "", "", "", "", "a,b\r\nc"},
    };
    {
        bookstore s;
        ASSERT_TRUE(s.open().ok);
        for (const auto& b : books) {
            bookrecord r = store_fixture::bookbytes(b);
            ASSERT_EQ(s.add(r).stored, 1) << b[0];
        }
    }
    ASSERT_EQ(thbooks("export books.csv"), (ran{0, "", ""}));
    std::filesystem::create_directory("copy");
    ASSERT_EQ(chdir("copy"), 0);
    EXPECT_EQ(thbooks("import ../books.csv"), (ran{0, "../books.csv: 4 books stored\n", ""}));
    EXPECT_EQ(records(), records("../TH.DBF"));
    EXPECT_EQ(readfile("Th.001"), readfile("../Th.001"));
    EXPECT_EQ(readfile("Th.002"), readfile("../Th.002"));
    EXPECT_EQ(thbooks("export"), thbooks("-C .. export")) << "and exported the same again";
}

// A count is exported as its number, as a program reading the CSV takes a column of numbers
// (not as typed: " 5", "+4", "2.0"); blank stays blank, and one another program stored that
// is not a number keeps its text.
TEST_F(Import, CountsAreExportedAsNumbers) {
    makestore(
        {{"1", "A", "", "", "", " 5", "+4", "2.0"}, {"2", "B", "", "", "", "", "-0.5", "010"}});
    std::string t = readfile("TH.DBF");
    t.replace(353 + 338 + 1 + 202, 5, "lots ");  // B's Books on Hand
    writefile("TH.DBF", t);
    EXPECT_EQ(thbooks("export").out,
              "ISBN,TITLE,AUTHOR,PUBLISHER,PRICE,ONHAND,ONORDER,REORDER,SOURCE,COMMENT\r\n"
              "1,A,,,,5,4,2,,\r\n"
              "2,B,,,,lots,-0.5,10,,\r\n");
}

// A supplier's ISBNs as written: an ISBN-13 with its four hyphens is stored as its digits, never
// refused as too long; a wrong check digit is refused with the digit it should be; an ISBN-10
// and its ISBN-13 are one book; anything else is kept as typed.
TEST_F(Import, TheIsbnOfEachRowGoesByTheIsbnRule) {
    writefile("books.csv",
              "ISBN,TITLE\n"                          // 1
              "978-84-9759-245-1,Hyphenated\n"        // 2
              "978-84-9759-245-2,Wrong check\n"       // 3
              "84-9759-245-X,The ten of line 2\n"     // 4
              "0 553 27747 2,Spaces\n"                // 5
              "9780553277470,Scanned\n"               // 6
              "979-10-90636-07-1,No ISBN-10\n"        // 7
              "SHOP-0042,Own code\n"                  // 8
              "97884975924,Eleven digits\n"           // 9
              "978-0-14-143951-8-,Trailing hyphen\n"  // 10
              "978 0 14 143951 8,Same again\n");      // 11
    ran r = thbooks("import books.csv");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "books.csv: 6 books stored, 4 refused\n");
    EXPECT_EQ(r.err,
              "books.csv:3: ISBN 978-84-9759-245-2: the check digit should be 1\n"
              "books.csv:4: Duplicate ISBN 849759245X (line 2)\n"
              "books.csv:6: Duplicate ISBN 9780553277470 (line 5)\n"
              "books.csv:11: Duplicate ISBN 9780141439518 (line 10)\n");
    EXPECT_EQ(thbooks("list --by isbn --csv").out,
              "ISBN,TITLE,AUTHOR,PUBLISHER,PRICE,ONHAND,ONORDER,REORDER,SOURCE,COMMENT\r\n"
              "0553277472,Spaces,,,,,,,,\r\n"
              "9780141439518,Trailing hyphen,,,,,,,,\r\n"
              "97884975924,Eleven digits,,,,,,,,\r\n"
              "9788497592451,Hyphenated,,,,,,,,\r\n"
              "9791090636071,No ISBN-10,,,,,,,,\r\n"
              "SHOP-0042,Own code,,,,,,,,\r\n");
    for (const char* typed : {"0-553-27747-2", "978-0-553-27747-0", "84-9759-245-X"})
        EXPECT_EQ(thbooks(std::string("find ") + typed).status, 0) << typed;
}

// Letters code page 437 lacks refuse their row, as before; with --nearest they are stored as
// the nearest letters the code page has, and counted. A character without one is refused still.
TEST_F(Import, WithNearestALetterTheCodePageLacksIsStoredAsItsNearest) {
    writefile("books.csv",
              "ISBN,TITLE,AUTHOR,PRICE\n"
              "1,À la recherche,Frøken Łukasz,\n"
              "2,Œuvres,,€14\n"
              "3,Plain,,\n");
    EXPECT_EQ(thbooks("import books.csv"),
              (ran{1, "books.csv: 1 book stored, 2 refused\n",
                   "books.csv:2: Title holds “À” (U+00C0), which code page 437 does not have\n"
                   "books.csv:3: Title holds “Œ” (U+0152), which code page 437 does not have\n"}));
    EXPECT_EQ(thbooks("import --nearest books.csv"),
              (ran{1,
                   "books.csv: 1 book stored (1 with letters as their nearest, --nearest), 1 in "
                   "the store already, 1 refused\n",
                   "books.csv:3: Price holds “€” (U+20AC), which code page 437 does not have\n"}));
    EXPECT_EQ(thbooks("--csv find A").out,
              "ISBN,TITLE,AUTHOR,PUBLISHER,PRICE,ONHAND,ONORDER,REORDER,SOURCE,COMMENT\r\n"
              "1,A la recherche,Froken Lukasz,,,,,,,\r\n");
    EXPECT_EQ(thbooks("--nearest list").status, 2) << "only import takes it";
}

TEST_F(Import, EachRowThatCannotBeStoredIsSaidWithItsLineAndTheRestAreStored) {
    makestore({{"222", "Stored already"}});
    const std::string title61(61, 'x'), title60(60, 'y');
    writefile("books.csv",
              "title , ISBN,OnHand,COMMENT\n"  // 1
              "Good one,111,3,fine\n"          // 2
                  + title61 +
                  ",112,,\n"                // 3
                  ",113,,\n"                // 4
                  "Spaces,   ,,\n"          // 5
                  "Count,114,ten,\n"        // 6
                  "Euro,115,,10 €\n"        // 7
                  "Tab,116,,a\tb\n"         // 8
                  "Delete,117,,\x7F\n"      // 9
                  "Short,118\n"             // 10
                  "Good one,119,,\n"        // 11
                  "Other,111,,\n"           // 12
                  "\"Two\nlines\",120,,\n"  // 13, 14
                  "\"Quote\"x,121,,\n"      // 15
                  ",,,\n"                   // 16: blank
                  "Stored already,222,,\n"  // 17
                  + title60 +
                  ",123,999.9,  \n"                 // 18
                  "Long ISBN,1234567890123456,,\n"  // 19
                  "Stored already,224,,\n"          // 20
                  "Someone,222,,\n");               // 21
    ran r = thbooks("import books.csv");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "books.csv: 2 books stored, 1 in the store already, 15 refused\n");
    EXPECT_EQ(r.err,
              "books.csv:3: Title is too long: 61 characters, at most 60 fit\n"
              "books.csv:4: Title is empty\n"
              "books.csv:5: ISBN is empty\n"
              "books.csv:6: Books on Hand must be a number from -99.9 to 999.9, one decimal at "
              "most\n"
              "books.csv:7: Comment holds “€” (U+20AC), which code page 437 does not have\n"
              "books.csv:8: Comment holds a control character (U+0009)\n"
              "books.csv:9: Comment holds a control character (U+007F)\n"
              "books.csv:10: has 2 fields, the header 4\n"
              "books.csv:11: Duplicate TITLE Good one (line 2)\n"
              "books.csv:12: Duplicate ISBN 111 (line 2)\n"
              "books.csv:13: Title holds a control character (U+000A)\n"
              "books.csv:15: text after a closing quote\n"
              "books.csv:19: ISBN is too long: 16 characters, at most 15 fit\n"
              "books.csv:20: Duplicate TITLE Stored already (line 17)\n"
              "books.csv:21: Duplicate ISBN 222 (line 17)\n");
    EXPECT_EQ(thbooks("list --by isbn --csv").out,
              "ISBN,TITLE,AUTHOR,PUBLISHER,PRICE,ONHAND,ONORDER,REORDER,SOURCE,COMMENT\r\n"
              "111,Good one,,,,3,,,,fine\r\n"
              "123," +
                  title60 +
                  ",,,,999.9,,,,\r\n"
                  "222,Stored already,,,,,,,,\r\n");
}

// Without --update a row is a whole book: it is the stored book of its ISBN only when each
// column the file has matches, an empty cell too; a column the file lacks is not compared.
TEST_F(Import, WithoutUpdateAnEmptyCellMustMatchTheStoredBookToo) {
    makestore({{"222", "Stored already", "Ann"}});
    writefile("empty.csv", "isbn,title,author\n222,Stored already,\n");
    EXPECT_EQ(thbooks("import empty.csv"),
              (ran{1, "empty.csv: 0 books stored, 1 refused\n",
                   "empty.csv:2: Duplicate ISBN 222\n"
                   "thbooks: empty.csv: --update changes the stored books of such rows\n"}));
    writefile("lacks.csv", "isbn,title\n222,Stored already\n");
    EXPECT_EQ(thbooks("import lacks.csv"),
              (ran{0, "lacks.csv: 0 books stored, 1 in the store already\n", ""}));
}

// A row of empty fields is blank and skipped; one the file ends in, inside a quote it
// opened, is no row of a book and is said, though it holds no text.
TEST_F(Import, ARowWithoutTextIsBlankUnlessItIsNotWhole) {
    makestore({});
    writefile("books.csv", "title,isbn\nGood one,111\n\"\",\n\"");
    ran r = thbooks("import books.csv");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "books.csv: 1 book stored, 1 refused\n");
    EXPECT_EQ(r.err, "books.csv:4: a quoted field is not closed before the end of the file\n");
}

// A duplicate names the line that stored the other book however many rows between stored
// nothing (refused, blank, a row over two lines), in a store that held books before; a book
// stored before the import has no line.
TEST_F(Import, ADuplicateNamesTheLineThatStoredTheOtherBook) {
    makestore({{"222", "Stored already"}, {"223", "Also stored"}});
    writefile("books.csv",
              "ISBN,TITLE\n"          // 1
              "1,A\n"                 // 2: stored
              "1,X\n"                 // 3
              "2,B\n"                 // 4: stored
              ",\n"                   // 5: blank
              "3,C\n"                 // 6: stored
              "4,\"two\nlines\"\n"    // 7, 8: refused
              "5,D\n"                 // 9: stored
              "222,Stored already\n"  // 10: in the store already
              "6,E\n"                 // 11: stored
              "9,D\n"                 // 12
              "8,C\n"                 // 13
              "7,B\n"                 // 14
              "6,Q\n"                 // 15
              "2,A\n"                 // 16
              "10,Also stored\n");    // 17
    ran r = thbooks("import books.csv");
    EXPECT_EQ(r.out, "books.csv: 5 books stored, 1 in the store already, 8 refused\n");
    EXPECT_EQ(r.err,
              "books.csv:3: Duplicate ISBN 1 (line 2)\n"
              "books.csv:7: Title holds a control character (U+000A)\n"
              "books.csv:12: Duplicate TITLE D (line 9)\n"
              "books.csv:13: Duplicate TITLE C (line 6)\n"
              "books.csv:14: Duplicate TITLE B (line 4)\n"
              "books.csv:15: Duplicate ISBN 6 (line 11)\n"
              "books.csv:16: Duplicate ISBN 2 (line 4)\n"
              "books.csv:17: Duplicate TITLE Also stored\n");
}

// The header names no ISBN or title, a field twice, or breaks the CSV rules: nothing is
// stored, and in a folder without books nothing is made.
TEST_F(Import, AFileWhoseHeaderIsNotABookHeaderStoresNothing) {
    const std::string columns =
        " (the columns are ISBN, TITLE, AUTHOR, PUBLISHER, PRICE, ONHAND, ONORDER, REORDER, "
        "SOURCE, COMMENT); nothing imported\n";
    struct {
        const char* file;
        std::string err;
    } cases[] = {
        {"TITLE,AUTHOR\nT,A\n", "books.csv:1: no ISBN column" + columns},
        {"ISBN,AUTHOR\n1,A\n", "books.csv:1: no TITLE column" + columns},
        {"ISBN,TITLE,isbn\n1,T,2\n",
         "books.csv:1: the column ISBN is there twice; nothing imported\n"},
        {"\"ISBN,TITLE\n",
         "books.csv:1: the header row: a quoted field is not closed before the end of the file; "
         "nothing imported\n"},
        {"", "thbooks: books.csv: the file is empty: no header row\n"},
    };
    for (auto& c : cases) {
        writefile("books.csv", c.file);
        EXPECT_EQ(thbooks("import books.csv"), (ran{2, "", c.err})) << c.file;
        EXPECT_EQ(store_fixture::picture().size(), 1u) << "only books.csv: " << c.file;
    }
    EXPECT_EQ(thbooks("import none.csv"),
              (ran{2, "", "thbooks: none.csv: No such file or directory\n"}));
}

// A spreadsheet's file: a byte order mark, CR LF, names in small letters, blank rows at the
// end; read from standard input as well. Again, the same file stores nothing twice.
TEST_F(Import, ASpreadsheetsFileImportsAndASecondRunStoresNothingTwice) {
    writefile("sheet.csv",
              "\xEF\xBB\xBFisbn,title,price\r\n"
              "0-1,First,1.00\r\n"
              "0-2,\"Second, with a comma\",2.00\r\n"
              ",,\r\n"
              ",,\r\n");
    EXPECT_EQ(thbooks("import sheet.csv"), (ran{0, "sheet.csv: 2 books stored\n", ""}));
    EXPECT_EQ(thbooks("import sheet.csv"),
              (ran{0, "sheet.csv: 0 books stored, 2 in the store already\n", ""}));
    EXPECT_EQ(thbooks("import - < sheet.csv"),
              (ran{0, "standard input: 0 books stored, 2 in the store already\n", ""}));
    EXPECT_EQ(thbooks("show 0-2 --csv").out,
              "ISBN,TITLE,AUTHOR,PUBLISHER,PRICE,ONHAND,ONORDER,REORDER,SOURCE,COMMENT\r\n"
              "0-2,\"Second, with a comma\",,,2.00,,,,,\r\n");
    EXPECT_EQ(test_support::command_output(std::string(THCHECK_PATH) + " 2>&1"), "");
}

// A UTF-8 text as UTF-16 with its byte order mark, little or big endian.
std::string utf16(const std::string& utf8, bool little) {
    std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
    for (size_t at = 0; at < utf8.size();) {
        const auto unit = static_cast<uint16_t>(pc::next_utf8(utf8, at));
        const char lo = char(unit & 0xFF), hi = char(unit >> 8);
        out += little ? std::string{lo, hi} : std::string{hi, lo};
    }
    return out;
}

// The files shops and spreadsheets write, each imported into a store of one book: every
// separator, every encoding and byte order mark, each line end and a DOS end of file,
// columns by the form's labels and columns that are no book field, --update, and rows
// that repeat an earlier one; with the exact lines, counts and books that follow.
TEST_F(Import, TheFilesShopsAndSpreadsheetsWriteAreReadWithEachLineSaid) {
    const std::string fields =
        " (the fields are ISBN, TITLE, AUTHOR, PUBLISHER, PRICE, ONHAND, ONORDER, REORDER, "
        "SOURCE, COMMENT)\n";
    const std::string stored = "0-201,Design Patterns,Gamma,,$49.95,5,,,,";
    const std::string grosse = "1-1,Größe,,,,,,,,";
    struct {
        const char* what;
        std::string file;
        const char* options;
        ran want;
        std::vector<std::string> books;  // after the import, by ISBN, as CSV rows
    } cases[] = {
        {"commas, LF",
         "ISBN,TITLE\n1-1,Größe\n",
         "",
         {0, "books.csv: 1 book stored\n", ""},
         {stored, grosse}},
        {"semicolons, CR LF, a byte order mark, the form's labels in small letters",
         "\xEF\xBB\xBFisbn;title;price\r\n1-1;Größe;\"9,50\"\r\n",
         "",
         {0, "books.csv: 1 book stored\n", ""},
         {stored, "1-1,Größe,,,\"9,50\",,,,,"}},
        {"tabs, CR alone",
         "ISBN\tTitle\tBooks on Hand\r1-1\tGröße\t3\r1-2\tTwo\t\r",
         "",
         {0, "books.csv: 2 books stored\n", ""},
         {stored, "1-1,Größe,,,,3,,,,", "1-2,Two,,,,,,,,"}},
        {"UTF-16, little endian",
         utf16("ISBN,TITLE\r\n1-1,Größe\r\n", true),
         "",
         {0, "books.csv: 1 book stored\n", ""},
         {stored, grosse}},
        {"UTF-16, big endian",
         utf16("ISBN,TITLE\n1-1,Größe\n", false),
         "",
         {0, "books.csv: 1 book stored\n", ""},
         {stored, grosse}},
        {"Windows-1252, as LibreOffice saves it",
         "ISBN,TITLE\r\n1-1,Gr\xF6\xDF"
         "e\r\n",
         "--encoding windows-1252",
         {0, "books.csv: 1 book stored\n", ""},
         {stored, grosse}},
        {"Latin-1",
         "ISBN,TITLE\n1-1,Gr\xF6\xDF"
         "e\n",
         "--encoding=latin-1",
         {0, "books.csv: 1 book stored\n", ""},
         {stored, grosse}},
        {"Windows-1252 not named",
         "ISBN,TITLE\r\n1-0,Good\r\n1-1,Gr\xF6\xDF"
         "e\r\n",
         "",
         {2, "",
          "books.csv:3: not UTF-8 text (byte F6h); nothing imported: name the file's "
          "encoding, as --encoding windows-1252 (or latin-1)\n"},
         {stored}},
        {"a Ctrl-Z at the end",
         "ISBN,TITLE\r\n1-1,Größe\r\n\x1A",
         "",
         {0, "books.csv: 1 book stored\n", ""},
         {stored, grosse}},
        {"columns that are no book field",
         "Books on Hand,ISBN,Title,Year,Pages\n3,1-1,Größe,1999,2\n",
         "",
         {0, "books.csv: 1 book stored\n",
          "books.csv:1: \"Year\", \"Pages\" are not book fields: left out" + fields},
         {stored, "1-1,Größe,,,,3,,,,"}},
        {"--update: a stored book changed, an empty cell left, a new one without a title",
         "ISBN,ONHAND,PRICE\n0-201,7,\n1-1,2,3.00\n0-201,7,\n",
         "--update",
         {1,
          "books.csv:2: 0-201: Books on Hand: 5 -> 7\n"
          "books.csv: 0 books stored, 1 changed, 2 refused\n",
          "books.csv:3: Title is empty\nbooks.csv:4: the same book as line 2\n"},
         {"0-201,Design Patterns,Gamma,,$49.95,7,,,,"}},
        {"--update: a new book stored, a stored one as it is",
         "ISBN,TITLE,PRICE\n1-1,Größe,\n0-201,Design Patterns,$49.95\n",
         "--update",
         {0, "books.csv: 1 book stored, 0 changed, 1 in the store already\n", ""},
         {stored, grosse}},
        {"without --update a stored book is refused",
         "ISBN,TITLE,ONHAND\n0-201,Design Patterns,7\n",
         "",
         {1, "books.csv: 0 books stored, 1 refused\n",
          "books.csv:2: Duplicate ISBN 0-201\n"
          "thbooks: books.csv: --update changes the stored books of such rows\n"},
         {stored}},
        {"rows that repeat a row before them",
         "ISBN,TITLE\n1-1,One\n1-1,One\n1-2,One\n1-1,Other\n0-201,Design Patterns\n"
         "0-201,Design Patterns\n",
         "",
         {1, "books.csv: 1 book stored, 1 in the store already, 4 refused\n",
          "books.csv:3: the same book as line 2\n"
          "books.csv:4: Duplicate TITLE One (line 2)\n"
          "books.csv:5: Duplicate ISBN 1-1 (line 2)\n"
          "books.csv:7: the same book as line 6\n"},
         {stored, "1-1,One,,,,,,,,"}},
    };
    for (auto& c : cases) {
        for (const auto& e : std::filesystem::directory_iterator("."))
            std::filesystem::remove(e.path());
        makestore({{"0-201", "Design Patterns", "Gamma", "", "$49.95", "5"}});
        writefile("books.csv", c.file);
        EXPECT_EQ(thbooks(std::string("import ") + c.options + " books.csv"), c.want) << c.what;
        std::vector<std::string> books;
        std::string list = thbooks("list --by isbn --csv").out;
        for (size_t at = list.find("\r\n"); at != std::string::npos && at + 2 < list.size();) {
            const size_t end = list.find("\r\n", at + 2);
            books.push_back(list.substr(at + 2, end - at - 2));
            at = end;
        }
        EXPECT_EQ(books, c.books) << c.what;
    }
}

// Read from a pipe, which cannot be read twice, a file is checked as it comes: the books
// before a line that is not UTF-8 text are stored, and the import stops there.
TEST_F(Import, FromAPipeTheImportStopsAtTheFirstLineThatIsNotText) {
    writefile("books.csv",
              "ISBN,TITLE\n1-0,Good\n1-1,Gr\xF6\xDF"
              "e\n1-2,After\n");
    EXPECT_EQ(thbooks("import - < books.csv").status, 2) << "a file: checked whole first";
    EXPECT_EQ(thbooks("list --csv").out.find("Good"), std::string::npos);
    ran r;
    r.out = test_support::command_output(
        "cat books.csv | " + std::string(THBOOKS_PATH) + " import - 2> err.txt", &r.status);
    r.err = readfile("err.txt");
    EXPECT_EQ(r, (ran{2, "standard input: 1 book stored\n",
                      "standard input:3: not UTF-8 text (byte F6h); stopped there: name the "
                      "file's encoding, as --encoding windows-1252 (or latin-1)\n"}));
}

// thbooks with these arguments, its output in a file; its process id.
pid_t spawnthbooks(std::vector<std::string> args, const char* out) {
    args.insert(args.begin(), THBOOKS_PATH);
    return store_programs::spawn(args, out);
}

// The books the table counts, as its header says.
int32_t tablecount() {
    std::string t = readfile("TH.DBF");
    if (t.size() < 8) return 0;
    return int32_t(uint8_t(t[4]) | uint8_t(t[5]) << 8 | uint8_t(t[6]) << 16 | uint8_t(t[7]) << 24);
}

std::string manybooks(int n) {
    std::string csv = "ISBN,TITLE\n";
    for (int i = 0; i < n; ++i)
        csv += "K" + std::to_string(i) + ",Book " + std::to_string(i) + "\n";
    return csv;
}

// An interrupt while the import waits for rows ends it with the count said, as the signal
// ends a program; every book it counted is stored, and the same import again stores the
// rest.
TEST_F(Import, AnInterruptedImportSaysWhatItStoredAndTheSameImportCompletesIt) {
    ASSERT_EQ(mkfifo("rows", 0600), 0);
    pid_t pid = spawnthbooks({"import", "rows"}, "import.out");
    int fifo = ::open("rows", O_WRONLY);
    ASSERT_GE(fifo, 0);
    const std::string first = "ISBN,TITLE\nK1,Book 1\nK2,Book 2\nK3,Book 3\n";
    ASSERT_EQ(write(fifo, first.data(), first.size()), ssize_t(first.size()));
    while (tablecount() < 3) sched_yield();
    // The third book is stored; the import waits for the next row.
    while (thbooks("list --csv").out.size() < 80) sched_yield();
    kill(pid, SIGINT);
    int st = 0;
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    ::close(fifo);
    EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGINT) << st;
    EXPECT_EQ(readfile("import.out"),
              "rows: 3 books stored; stopped at line 4: the same import again stores the rest\n");
    writefile("all.csv", manybooks(6));
    EXPECT_EQ(thbooks("import all.csv"),
              (ran{0, "all.csv: 3 books stored, 3 in the store already\n", ""}));
}

// Killed at any moment, an import leaves every book it stored whole; the same import again
// (whose open repairs what the kill left, as tomehold's start does) stores exactly the rest.
TEST_F(Import, AKilledImportLosesNoBookAndTheSameImportStoresTheRest) {
    const int n = 3000;
    writefile("many.csv", manybooks(n));
    for (int kills : {50, 900}) {
        for (const auto& e : std::filesystem::directory_iterator("."))
            if (e.path().filename() != "many.csv") std::filesystem::remove(e.path());
        pid_t pid = spawnthbooks({"import", "many.csv"}, "import.out");
        while (tablecount() < kills) sched_yield();
        kill(pid, SIGKILL);
        int st = 0;
        ASSERT_EQ(waitpid(pid, &st, 0), pid);
        const int32_t before = tablecount();
        ran r = thbooks("import many.csv");
        EXPECT_EQ(r.status, 0) << r;
        int stored = -1, already = 0;
        ASSERT_GE(std::sscanf(r.out.c_str(), "many.csv: %d books stored, %d in the store already",
                              &stored, &already),
                  1)
            << r;
        EXPECT_EQ(stored + already, n) << r;
        EXPECT_GE(already, before - 1) << "every whole record the kill left is a stored book";
        EXPECT_EQ(test_support::command_output(std::string(THCHECK_PATH) + " 2>&1"), "");
        EXPECT_EQ(thbooks("list --by isbn --csv").out.size(), thbooks("export").out.size());
        EXPECT_EQ(tablecount(), n);
    }
}

}  // namespace

namespace {

// An ISBN-13 of the 978 range with its check digit, from a running number.
std::string isbn13(int n) {
    std::string d = "978" + std::string(9 - std::to_string(n).size(), '0') + std::to_string(n);
    int sum = 0;
    for (size_t i = 0; i < d.size(); ++i) sum += (d[i] - '0') * (i % 2 == 0 ? 1 : 3);
    return d + char('0' + (10 - sum % 10) % 10);
}

// A store an older program left with an ISBN in hyphens: the import finds that book by its
// digits early in the file and by its other form after hundreds of rows alike (a long session
// looks its ISBNs up in the way the index allows, found by reading the index once).
TEST_F(Import, ABookStoredWithHyphensIsFoundByItsDigitsThroughoutALongImport) {
    std::vector<std::string> rec = {"0-201-63361-2", "Design Patterns"};
    std::string bytes;
    for (int f = 0; f < kBookFields; ++f) {
        const std::string v = f < int(rec.size()) ? rec[size_t(f)] : "";
        bytes += v + std::string(size_t(bookfields[f].width) - v.size(), ' ');
    }
    store_fixture::maketable(store_fixture::booklayout(), {bytes});
    std::string csv = "ISBN,TITLE\n0201633612,Another Title\n";
    for (int i = 0; i < 300; ++i) csv += isbn13(i + 1) + ",Book " + std::to_string(i) + "\n";
    csv += "9780201633610,A Third Title\n";  // line 303
    writefile("books.csv", csv);
    const ran r = thbooks("import books.csv");
    EXPECT_NE(r.err.find("books.csv:2: Duplicate ISBN 0201633612\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("books.csv:303: Duplicate ISBN 9780201633610\n"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "books.csv: 300 books stored, 2 refused\n");
    EXPECT_EQ(thbooks("find 9780201633610").status, 0);
}

}  // namespace
