// thbooks's parts on their own: the CSV reader, prices read as money, letters in either case,
// texts to and from code page 437, the columns fitted to a width, the command line.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "tests/support/temp_workdir.h"
#include "tests/tomehold/store_fixtures.h"
#include "tomehold/thbooks/booktext.h"
#include "tomehold/thbooks/casefold.h"
#include "tomehold/thbooks/commandline.h"
#include "tomehold/thbooks/commands.h"
#include "tomehold/thbooks/csvread.h"
#include "tomehold/thbooks/importrow.h"
#include "tomehold/thbooks/money.h"
#include "tomehold/thbooks/outfile.h"
#include "tomehold/thbooks/rowlines.h"
#include "tomehold/thbooks/textsource.h"
#include "tomehold/thbooks/texttable.h"

namespace {

using namespace std::string_literals;

// The records of a CSV text: each as its line, its fields joined by '|', and its fault.
std::vector<std::string> readcsv(const std::string& text, char sep = ',',
                                 encoding enc = encoding::utf8) {
    // The stream reads straight from the bytes of text, so text has to live until the fclose
    // below. The size is passed on its own, so a zero byte would not end the input. fmemopen takes
    // a pointer to non-const; the mode "rb" only reads, which is why the cast changes nothing.
    std::FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
    std::vector<std::string> out;
    // fmemopen may refuse a buffer of size zero, so the empty text is read from an empty temporary
    // file instead.
    if (text.empty()) f = std::tmpfile();
    textsource source(f, enc);
    csvreader reader(source, sep);
    // One record serves the whole loop, so next has to replace the fields, the line and the fault
    // of the record before; anything left over would show up in the following string.
    csvrecord r;
    while (reader.next(r)) {
        std::string s = std::to_string(r.line) + ":";
        // The bar goes between fields only, so the number of bars tells the number of fields less
        // one: ",," becomes "1:||", three empty fields, while an empty line becomes "2:", with no
        // bar. No case may hold a bar in its own text, or the two could not be told apart.
        for (size_t i = 0; i < r.fields.size(); ++i) s += (i ? "|" : "") + r.fields[i].text;
        // The fault follows the fields instead of replacing them: a record with a fault still
        // hands over what was read, as in "1:abc|d !text after a closing quote", and the reader
        // goes on with the line after it.
        if (r.fault) s += std::string(" !") + r.fault;
        out.push_back(s);
    }
    // The test closes the stream itself, after the last read; source and reader still exist here
    // but must not be asked for more.
    std::fclose(f);
    return out;
}

TEST(CsvRead, RecordsWithTheLinesTheyBeginOn) {
    struct {
        std::string text;
        std::vector<std::string> records;
    } cases[] = {
        {"", {}},
        {"a,b\n1,2\n", {"1:a|b", "2:1|2"}},
        {"a,b\r\n1,2", {"1:a|b", "2:1|2"}},
        {"\xEF\xBB\xBF"
         "ISBN,TITLE\n",
         {"1:ISBN|TITLE"}},
        {"\xEF\xBBx\n", {"1:\xEF\xBBx"}},
        {"\"a,b\",\"say \"\"hi\"\"\"\n", {"1:a,b|say \"hi\""}},
        {"\"two\nlines\",x\nnext\n", {"1:two\nlines|x", "3:next"}},
        {"\"one\r\ntwo\"\r\nz\r\n", {"1:one\r\ntwo", "3:z"}},
        {",,\n\n", {"1:||", "2:"}},
        {"\"\",\"\"\n", {"1:|"}},
        {"ab\"c,d\n", {"1:ab\"c|d"}},
        {" \"q\"\n", {"1: \"q\""}},
        {"\"ab\"c,d\nok\n", {"1:abc|d !text after a closing quote", "2:ok"}},
        {"x\n\"open,\nno end",
         {"1:x", "2:open,\nno end !a quoted field is not closed before the end of the file"}},
        {"a\rb\n", {"1:a", "2:b"}},
        {"a,b\r1,2\r\r3\r", {"1:a|b", "2:1|2", "3:", "4:3"}},
        {"\"x\ry\"\rz\n", {"1:x\ry", "3:z"}},
        {"a\n\x1a", {"1:a"}},
        {"a\x1a\nb\x1a", {"1:a\x1a", "2:b"}},
        {"a\x1a\x1a", {"1:a\x1a"}},
    };
    for (auto& c : cases) EXPECT_EQ(readcsv(c.text), c.records) << c.text;
}

// The separators spreadsheets write, each found from the header line: the one under which
// it names the most book fields.
TEST(CsvRead, TheSeparatorIsFoundFromTheHeaderLine) {
    // In the fourth case a split at ';' gives isbn and title as fields of their own, while a split
    // at ',' would leave "isbn;title;" stuck together and name neither. Where no separator does
    // better than the others, as with ISBN alone or an empty line, the comma is expected.
    struct {
        const char* head;
        char sep;
    } cases[] = {
        {"ISBN,TITLE,PRICE\n", ','},
        {"ISBN;TITLE;PRICE\r\n", ';'},
        {"ISBN\tTitle\tBooks on Hand\n", '\t'},
        {"isbn;title;\"Price, in EUR\"\n", ';'},
        {"\"ISBN;TITLE\",x\n", ','},
        {"ISBN\n", ','},
        {"Year;Pages\n", ';'},
        {"", ','},
    };
    for (auto& c : cases) EXPECT_EQ(findseparator(c.head), c.sep) << c.head;
    // Only the chosen separator splits: the ';' inside quotes stays in its field, and under a tab
    // the comma is plain text.
    EXPECT_EQ(readcsv("a;\"b;c\";d\n", ';'), (std::vector<std::string>{"1:a|b;c|d"}));
    EXPECT_EQ(readcsv("a\tb,c\n", '\t'), (std::vector<std::string>{"1:a|b,c"}));
}

// The encodings a shop's file comes in, read as UTF-8 text: by the byte order mark, or as
// named; each file's bytes counted, and the first place that is not text of its encoding
// kept with its line.
TEST(TextSource, EachEncodingIsReadAsUtf8AndItsFaultsHaveTheirLine) {
    struct {
        std::string bytes;
        encoding named;
        std::string text;  // UTF-8
        long faultline;
        const char* fault;
    } cases[] = {
        {"caf\xC3\xA9\n", encoding::utf8, "café\n", 0, ""},
        {"\xEF\xBB\xBF"
         "caf\xC3\xA9",
         encoding::windows1252, "café", 0, ""},
        {"\xFF\xFE"
         "c\0\xE9\0\r\0\n\0\x3D\xD8\x00\xDE"s,
         encoding::utf8, "cé\r\n\U0001F600", 0, ""},
        {"\xFE\xFF"
         "\0c\0\xE9"s,
         encoding::latin1, "cé", 0, ""},
        {"\x80 \xE9 \x81", encoding::windows1252, "€ é \u0081", 0, ""},
        {"\x80 \xE9", encoding::latin1, "\u0080 é", 0, ""},
        {"a\nb\r\nc\rM\xFCller\n", encoding::utf8, "a\nb\r\nc\rM\xFCller\n", 4, "byte FCh"},
        {"x\n\xC0\x80", encoding::utf8, "x\n\xC0\x80", 2, "byte C0h"},
        {"\xED\xA0\x80", encoding::utf8, "\xED\xA0\x80", 1, "byte EDh"},
        // The shortest form only, up to U+10FFFF: E0h, F0h and F4h bound their second byte.
        {"\xE0\xA0\x80\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", encoding::utf8,
         "\u0800\U00010000\U0010FFFF", 0, ""},
        {"\xE0\x80\xAF", encoding::utf8, "\xE0\x80\xAF", 1, "byte E0h"},
        {"\xF0\x8F\xBF\xBF", encoding::utf8, "\xF0\x8F\xBF\xBF", 1, "byte F0h"},
        {"\xF4\x90\x80\x80", encoding::utf8, "\xF4\x90\x80\x80", 1, "byte F4h"},
        {"ok\xE2\x82", encoding::utf8, "ok\xE2\x82", 1, "the file ends inside a character"},
        {"\xFF\xFE"
         "a\0\n\0\x00\xD8"
         "b\0"s,
         encoding::utf8, "a\n\uFFFDb", 2, "half a character (D800h)"},
        {"\xFF\xFE"
         "a\0b"s,
         encoding::utf8, "a", 1, "the file ends inside a character"},
        {"\xFF\xFE"
         "a\0\x1a\0"s,
         encoding::utf8, "a", 0, ""},
    };
    for (auto& c : cases) {
        std::FILE* f = fmemopen(c.bytes.data(), c.bytes.size(), "rb");
        textsource t(f, c.named);
        std::string got;
        // The result is kept as an int until it has been compared with EOF; narrowed to char
        // first, a byte FFh could be taken for the end of the file. The loop has to run to the end
        // before the fault and the offset below are asked for, as they speak of what was read so
        // far.
        for (int b = t.get(); b != EOF; b = t.get()) got += char(b);
        EXPECT_EQ(got, c.text) << c.bytes;
        EXPECT_EQ(t.faultline(), c.faultline) << c.bytes;
        EXPECT_EQ(t.faultwords(), c.fault) << c.bytes;
        // The offset counts bytes of the file, not of the UTF-8 text given out: the last case has
        // 6 bytes, its mark and its final 1Ah among them, though only "a" comes out.
        EXPECT_EQ(t.offset(), int64_t(c.bytes.size())) << c.bytes;
        std::fclose(f);
    }
    encoding e;
    // The name matches in either case, and the encoding comes back through the pointer. e has no
    // value before this first success, so the order of these lines matters.
    EXPECT_TRUE(encodingnamed("Windows-1252", &e));
    EXPECT_EQ(e, encoding::windows1252);
    EXPECT_TRUE(encodingnamed("LATIN1", &e));
    EXPECT_EQ(e, encoding::latin1);
    EXPECT_FALSE(encodingnamed("ebcdic", &e));
}

TEST(CsvRead, AHostileRecordIsHeldToBoundsButCountedWhole) {
    // The first line has 1 + 1000 commas, which makes 1002 fields, the first of them 100,000 bytes
    // long and the others empty.
    std::string text = std::string(100000, 'x') + "," + std::string(1000, ',') + "\nnext\n";
    std::FILE* f = fmemopen(text.data(), text.size(), "rb");
    textsource source(f, encoding::utf8);
    csvreader reader(source);
    csvrecord r;
    ASSERT_TRUE(reader.next(r));
    // count and length tell the true size of the record, while fields and text stop at the
    // reader's bounds. Code that walks the record must therefore go by fields.size(), not by
    // count.
    EXPECT_EQ(r.count, 1002u);
    EXPECT_EQ(r.fields.size(), csvreader::kFieldsKept);
    EXPECT_EQ(r.fields[0].length, 100000u);
    EXPECT_EQ(r.fields[0].text.size(), csvreader::kFieldKept);
    ASSERT_TRUE(reader.next(r));
    EXPECT_EQ(r.line, 2);
    EXPECT_EQ(r.fields[0].text, "next");
    EXPECT_FALSE(reader.next(r));
    // 100,000 + 1 + 1000 + 6 = 101,007 bytes, the bytes not kept included.
    EXPECT_EQ(reader.offset(), int64_t(text.size()));
    std::fclose(f);
}

TEST(Money, APriceIsReadAsAnAmountOnlyWhenItIsOne) {
    // One currency sign is taken, before or after the number, with spaces around it. Point and
    // comma both mark decimals, two digits at most, so "1,234.50" and "12.345" are refused instead
    // of guessed at. The cents of a refused price are placeholders that are not compared.
    struct {
        const char* price;  // UTF-8
        bool money;
        int64_t cents;
    } cases[] = {
        {"12", true, 1200},      {"12.5", true, 1250},     {"12,50", true, 1250},
        {".99", true, 99},       {"12.", true, 1200},      {"$12.50", true, 1250},
        {"12.50 £", true, 1250}, {" ¥ 300 ", true, 30000}, {"0", true, 0},
        {"", false, 0},          {"  ", false, 0},         {"free", false, 0},
        {"12.345", false, 0},    {"1,234.50", false, 0},   {"-5", false, 0},
        {"$$5", false, 0},       {"$5$", false, 0},        {"5 EUR", false, 0},
        {"$", false, 0},         {".", false, 0},          {"1 2", false, 0},
    };
    for (auto& c : cases) {
        int64_t cents = -1;
        // The price is converted first because readmoney works on code page 437, where £ and ¥ are
        // one byte each.
        EXPECT_EQ(readmoney(pc::utf8_to_cp437(c.price), &cents), c.money) << c.price;
        if (c.money) {
            EXPECT_EQ(cents, c.cents) << c.price;
        }
    }
    EXPECT_EQ(moneytext(1250), "12.50");
    // The sign needs care of its own in amounts between -1 and 0: -5 / 100 is 0 in integers and
    // would lose the minus.
    EXPECT_EQ(moneytext(-5), "-0.05");
    // Whole tenths drop their decimal: 120 is "12", not "12.0".
    EXPECT_EQ(tenthstext(120), "12");
    EXPECT_EQ(tenthstext(-25), "-2.5");
    EXPECT_EQ(tenthstext(5), "0.5");
}

TEST(CaseFold, LettersOfTheCodePageMatchInEitherCaseAndWithoutTheirAccents) {
    // One letter may fold to two, as ß to ss and Æ to ae, so a folded text can be longer than its
    // source and positions in the two do not agree. "à la" does not hold "À" because code page 437
    // has à but no À, so the needle loses its letter in the conversion. An empty needle is held by
    // a text.
    struct {
        const char *text, *needle;  // UTF-8
        bool holds;
    } cases[] = {
        {"Design Patterns", "PATTERN", true},
        {"ÉMILE Zola", "émile", true},
        {"über", "ÜBER", true},
        {"Ça va", "çA", true},
        {"Æsop", "æs", true},
        {"Ñandú", "ñ", true},
        {"Notes on Σ", "σ", true},
        {"Φ and φ", "ΦΦ", false},
        {"ÉMILE", "emile", true},
        {"Gabriel García Márquez", "marquez", true},
        {"straße", "STRASSE", true},
        {"Æsop", "aesop", true},
        {"crème brûlée", "CREME BRULEE", true},
        {"Ñandú", "nandu", true},
        {"nandu", "ñandú", true},
        {"à la", "À", false},
        {"abc", "", true},
        {"ab", "abc", false},
    };
    for (auto& c : cases) {
        const std::string text = pc::utf8_to_cp437(c.text);
        // The needle is folded by the caller and the text is passed as it is: holdsfolded folds
        // only the text, so one folded needle can be tried on many texts.
        const std::string needle = foldcase(pc::utf8_to_cp437(c.needle));
        EXPECT_EQ(holdsfolded(text, needle), c.holds) << c.text << " / " << c.needle;
    }
}

TEST(BookText, EveryByteGoesOutAsItsCharacterAndComesBackTheSame) {
    // Byte 0 is left out of the round trip. For the others to come back the same, no two bytes may
    // share a character.
    for (int b = 1; b < 256; ++b) {
        const std::string byte(1, char(b));
        const std::string out = toutf8(byte);
        // Bytes below 20h and 7Fh must come out as the code page's picture characters, so that no
        // book text sends a control code to a terminal or breaks a line of output. The loop
        // variable is unsigned because a signed char would make the UTF-8 bytes from 80h up
        // negative, and so less than 20h.
        for (unsigned char c : out) EXPECT_FALSE(c < 0x20 || c == 0x7F) << "byte " << b;
        textin back = fromutf8(out);
        EXPECT_EQ(back.fault, textfault::none) << b;
        EXPECT_EQ(back.bytes, byte) << b;
    }
    EXPECT_EQ(toutf8("\x0A\x7F"), "\u25D9\u2302");
}

TEST(BookText, ATextTheCodePageCannotHoldIsRefusedWithTheReason) {
    // Control characters are refused as such, U+0085 among them, although the code page has
    // pictures for the bytes below 20h: those are reached only through the pictures' own
    // characters.
    struct {
        std::string utf8;
        textfault fault;
        const char* words;
    } cases[] = {
        {"Größe", textfault::none, ""},
        {"tab\there", textfault::control, "holds a control character (U+0009)"},
        {"line\nbreak", textfault::control, "holds a control character (U+000A)"},
        {"\xC2\x85", textfault::control, "holds a control character (U+0085)"},
        {"10 €", textfault::notcp437,
         "holds \u201C€\u201D (U+20AC), which code page 437 does not have"},
        {"bad \xFF byte", textfault::notutf8, "is not UTF-8 text"},
        {"cut \xE2\x82", textfault::notutf8, "is not UTF-8 text"},
    };
    for (auto& c : cases) {
        textin t = fromutf8(c.utf8);
        EXPECT_EQ(t.fault, c.fault) << c.utf8;
        EXPECT_EQ(faultwords(t), c.words) << c.utf8;
        if (c.fault != textfault::none) {
            // A refused text gives no bytes at all, not the part before the fault: "10 €" does not
            // come back as "10 ".
            EXPECT_EQ(t.bytes, "");
        }
    }
}

// The table is written to a file in the test's temporary folder and read back, so the cases
// compare the exact bytes, spaces included.
class Table : public test_support::temp_workdir {
  protected:
    // The table's lines, written into a file.
    std::string lines(const std::vector<std::vector<std::string>>& rows, int width) {
        outfile out;
        std::string why;
        EXPECT_TRUE(out.create("table.txt", &why)) << why;
        {
            // Each column gives its heading, the most characters its cells may take, whether it is
            // set to the right, and whether it may shrink. The inner block ends the table's life
            // before the file it writes to is finished.
            texttable t({{"ISBN", 15},
                         {"Title", 60, false, true},
                         {"Author", 60, false, true},
                         {"On hand", 5, true}},
                        out, width);
            for (const auto& r : rows) t.add(r);
            // Up to kHeldRows rows wait in the table, since a column's width is known only when
            // its last cell is; without finish a short table would not be written.
            t.finish();
        }
        // The file is finished before it is read back, so that nothing still buffered is missing
        // from the comparison.
        EXPECT_TRUE(out.finish(&why)) << why;
        return store_fixture::readfile("table.txt");
    }
};

TEST_F(Table, ColumnsAreAsWideAsTheirCellsAndShrinkToAWidthWidestFirst) {
    const std::vector<std::vector<std::string>> rows = {
        {"0-201-63361-2", "Design Patterns: Elements of Reusable Software", "Gamma", "5"},
        {"3-8", pc::utf8_to_cp437("Größe"), "Kernighan and Ritchie", "12.5"},
        {"1", "T", "", ""},
    };
    // A width of 0 sets no limit. Cells are measured in characters, not UTF-8 bytes, so Größe
    // takes five places. A row whose last cells are empty ends after its last text, without
    // trailing spaces.
    EXPECT_EQ(lines(rows, 0),
              "ISBN           Title                                           Author               "
              "  On hand\n"
              "0-201-63361-2  Design Patterns: Elements of Reusable Software  Gamma                "
              "        5\n"
              "3-8            Größe                                           Kernighan and "
              "Ritchie     12.5\n"
              "1              T\n");
    // ISBN takes 13, On hand 7 and the three gaps 6, which leaves 34 of the 60. Title, 46 wide,
    // shrinks first until it meets Author at 21, then both go down together to 17 and 17. The mark
    // of a cut text counts within the width: 16 characters and the "…".
    EXPECT_EQ(lines(rows, 60),
              "ISBN           Title              Author             On hand\n"
              "0-201-63361-2  Design Patterns:…  Gamma                    5\n"
              "3-8            Größe              Kernighan and Ri…     12.5\n"
              "1              T\n");
    // Narrower than the columns that do not shrink: they stay whole, the others at their least.
    EXPECT_EQ(lines(rows, 20).substr(0, 43), "ISBN           Title     Author    On hand\n");
    // The headings wait for a first row, so an empty result prints nothing.
    EXPECT_EQ(lines({}, 0), "") << "no rows, no headings";
}

TEST_F(Table, ALongTableIsWrittenAsItComesAtTheWidestCellsItCanHave) {
    // One row more than the table holds is the least that makes it write before it has seen every
    // cell.
    std::vector<std::vector<std::string>> rows(texttable::kHeldRows + 1, {"1", "T", "A", "2"});
    const std::string all = lines(rows, 0);
    // Each column now has its full limit and a gap of two: 15 + 2 = 4 + 13 for ISBN, 60 + 2 = 5 +
    // 57 for Title. On hand has a limit of 5 but takes the 7 of its heading, which is why six
    // spaces precede the "2" in the rows.
    const std::string head = std::string("ISBN") + std::string(13, ' ') + "Title" +
                             std::string(57, ' ') + "Author" + std::string(56, ' ') + "On hand\n";
    EXPECT_EQ(all.substr(0, head.size()), head);
    const std::string row = "1" + std::string(16, ' ') + "T" + std::string(61, ' ') + "A" +
                            std::string(61 + 6, ' ') + "2\n";
    EXPECT_EQ(all.substr(head.size(), row.size()), row);
    // Equal sizes for all rows, 149 bytes each, show that the rows held back and the one that came
    // after them were set to the same widths.
    EXPECT_EQ(all.size(), head.size() + rows.size() * row.size());
}

TEST(CommandLine, OptionsAndWordsInAnyOrderEachCommandWithItsOwn) {
    // An option's value does not appear in args, and --record N stands in for the ISBN, so "show
    // --record 4" leaves args empty and a further ISBN is refused. After "--" a word such as -5 is
    // no option. --help lifts the demand for arguments, as "edit --help" shows, but not the check
    // of the command's name.
    struct {
        std::vector<const char*> argv;
        const char* words;  // the command found, or the reason it is refused
        std::vector<std::string> args;
    } cases[] = {
        {{"list"}, "list", {}},
        {{"--csv", "list", "--by", "title", "--from", "The"}, "list", {}},
        {{"list", "--by=isbn", "--from=0-2"}, "list", {}},
        {{"find", "--any", "Moby", "Dick"}, "find", {"Moby", "Dick"}},
        {{"find", "--", "-5"}, "find", {"-5"}},
        {{"-C", "shop", "report", "reorder", "--json"}, "report reorder", {}},
        {{"report", "inventory"}, "report inventory", {}},
        {{"export"}, "export", {}},
        {{"export", "books.csv"}, "export", {"books.csv"}},
        {{"import", "books.csv"}, "import", {"books.csv"}},
        {{}, "no command given", {}},
        {{"frob"}, "unknown command frob", {}},
        {{"report"}, "report takes reorder, inventory or usage", {}},
        {{"report", "sales"}, "report takes reorder, inventory or usage", {}},
        {{"list", "--any"}, "list takes no --any", {}},
        {{"import", "--csv", "b.csv"}, "import takes no --csv or --json", {}},
        {{"show", "--by", "title", "1"}, "show takes no --by", {}},
        {{"list", "--from", "X"}, "--from needs --by isbn or --by title", {}},
        {{"list", "--by", "author"}, "--by takes isbn or title", {}},
        {{"--csv", "--json", "list"}, "--csv and --json exclude each other", {}},
        {{"list", "--frob"}, "unknown option --frob", {}},
        {{"-C"}, "-C needs a folder", {}},
        {{"show"}, "show takes ISBN | --record N", {}},
        {{"show", "1", "2"}, "show takes ISBN | --record N", {}},
        {{"show", "--record", "4"}, "show", {}},
        {{"delete", "--record=0"}, "delete", {}},
        {{"edit", "--record", "7", "PRICE=1"}, "edit", {"PRICE=1"}},
        {{"show", "--record", "4", "978"}, "show takes ISBN | --record N", {}},
        {{"edit", "--record", "7"}, "edit takes (ISBN | --record N) FIELD=VALUE...", {}},
        {{"show", "--record", "-1"}, "--record takes a record number (0 or more)", {}},
        {{"show", "--record", "4x"}, "--record takes a record number (0 or more)", {}},
        {{"list", "--record", "4"}, "list takes no --record", {}},
        {{"find"}, "find takes TEXT", {}},
        {{"import"}, "import takes FILE", {}},
        {{"list", "extra"}, "list takes no arguments", {}},
        {{"import", "--update", "--encoding", "latin-1", "b.csv"}, "import", {"b.csv"}},
        {{"import", "--encoding"}, "--encoding needs a name", {}},
        {{"export", "--update"}, "export takes no --update", {}},
        {{"-Cshop", "list"}, "list", {}},
        {{"edit", "--help"}, "edit", {}},
        {{"--help"}, "--help", {}},
        {{"--version", "frob"}, "--version", {}},
        {{"--help", "frob"}, "unknown command frob", {}},
        {{"import", "--nearest", "b.csv"}, "import", {"b.csv"}},
        {{"find", "--nearest", "x"}, "find takes no --nearest", {}},
        {{"rewrite", "isbns"}, "rewrite isbns", {}},
        {{"rewrite"}, "rewrite takes isbns", {}},
        {{"setting", "editions", "on"}, "setting", {"editions", "on"}},
        {{"sell", "978", "--beyond-stock", "2"}, "sell", {"978", "2"}},
        {{"--date=2025-01-02", "receive", "978"}, "receive", {"978"}},
        {{"log", "--from", "2025-01-01", "--to", "2025-01-31"}, "log", {}},
        {{"report", "usage", "--days", "30"}, "report usage", {}},
        {{"report", "usage", "--days", "0"}, "--days takes a number of days (1 to 36500)", {}},
        {{"report", "usage", "--days", "7", "--to", "2025-01-01"},
         "--days and --from or --to exclude each other",
         {}},
        {{"log", "--days", "3"}, "log takes no --days", {}},
        {{"log", "--by", "isbn"}, "log takes no --by", {}},
        {{"list", "--to", "2025-01-01"}, "list takes no --to", {}},
        {{"count", "978"}, "count takes ISBN COPIES", {}},
        {{"order", "978", "--price", "1", "--beyond-stock"}, "order takes no --beyond-stock", {}},
    };
    for (auto& c : cases) {
        // The list is built as main receives it: the program's name first and a null pointer last,
        // which the count passed below leaves out.
        std::vector<char*> argv = {const_cast<char*>("thbooks")};
        for (const char* a : c.argv) argv.push_back(const_cast<char*>(a));
        argv.push_back(nullptr);
        invocation inv;
        std::string why;
        const bool ok = parsecommandline(int(argv.size() - 1), argv.data(), &inv, &why);
        // The version is asked about before ok, so it wins whatever else the line holds; cmd is
        // looked at only after a success, and is null when --help came without a command.
        const std::string found = inv.version ? "--version"
                                  : !ok       ? why
                                  : inv.cmd   ? inv.cmd->words
                                              : "--help";
        EXPECT_EQ(found, c.words);
        if (ok) {
            EXPECT_EQ(inv.args, c.args) << c.words;
        }
    }
    // The table above compares only the command and its words; this line also checks that the
    // options' values reach the invocation. The 7 counts the entries before the null pointer.
    std::vector<char*> argv = {const_cast<char*>("thbooks"), const_cast<char*>("-C"),
                               const_cast<char*>("shop"),    const_cast<char*>("--json"),
                               const_cast<char*>("list"),    const_cast<char*>("--by"),
                               const_cast<char*>("title"),   nullptr};
    invocation inv;
    std::string why;
    ASSERT_TRUE(parsecommandline(7, argv.data(), &inv, &why));
    EXPECT_EQ(inv.format, outformat::json);
    EXPECT_EQ(inv.by, "title");
}

}  // namespace

namespace {

// The lines of an import's rows by record: runs of books stored line after line, runs broken
// by a refused row, a multi-line row or another program's book, and stored books named by a
// row. Each case: the rows taken (record, line, named), then records and the lines expected.
TEST(RowLines, EachRecordGivesTheLineOfTheRowThatTookIt) {
    struct took {
        int32_t recno;
        long line;
        bool named;
    };
    struct testcase {
        const char* what;
        std::vector<took> rows;
        std::vector<std::pair<int32_t, long>> expect;
    };
    const testcase cases[] = {
        {"nothing taken", {}, {{0, 0}, {-1, 0}, {7, 0}}},
        {"one clean run",
         {{0, 2, false}, {1, 3, false}, {2, 4, false}, {3, 5, false}},
         {{0, 2}, {2, 4}, {3, 5}, {4, 0}, {-1, 0}}},
        {"a refused row between",
         {{10, 2, false}, {11, 3, false}, {12, 5, false}, {13, 6, false}},
         {{10, 2}, {11, 3}, {12, 5}, {13, 6}, {9, 0}, {14, 0}}},
        {"a row of two lines",
         {{0, 2, false}, {1, 4, false}, {2, 5, false}},
         {{0, 2}, {1, 4}, {2, 5}}},
        {"another program's book between",
         {{0, 2, false}, {1, 3, false}, {3, 4, false}, {4, 5, false}},
         {{1, 3}, {2, 0}, {3, 4}, {4, 5}}},
        {"stored books named, the first row kept",
         {{5, 2, true}, {0, 3, true}, {20, 4, false}, {5, 9, true}, {21, 5, false}},
         {{5, 2}, {0, 3}, {20, 4}, {21, 5}, {1, 0}, {22, 0}}},
        {"a record before the last run's end kept apart",
         {{4, 2, false}, {5, 3, false}, {2, 4, false}, {6, 5, false}},
         {{4, 2}, {5, 3}, {2, 4}, {6, 5}, {3, 0}, {7, 0}}},
    };
    for (const testcase& c : cases) {
        rowlines lines;
        for (const took& t : c.rows) {
            if (t.named)
                lines.named(t.recno, t.line);
            else
                lines.stored(t.recno, t.line);
        }
        // The lookups come after all the rows, so they also show that a later run did not change
        // the answers for an earlier one.
        for (const auto& [recno, line] : c.expect)
            EXPECT_EQ(lines.lineof(recno), line) << c.what << ": record " << recno;
    }
}

}  // namespace
