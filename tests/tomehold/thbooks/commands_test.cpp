// thbooks as a user runs it, on a small shop's store made by the book store code: each
// command's output and exit status, the reports against answers worked out by hand, the
// output for programs read back by python3's csv and json modules, and the stores it cannot
// read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_workdir.h"
#include "tests/tomehold/store_fixtures.h"
#include "tests/tomehold/thbooks/thbooks_support.h"

namespace {

using thbooks_test::makestore;
using thbooks_test::ran;
using thbooks_test::thbooks;

// ISBN, TITLE, AUTHOR, PUBLISHER, PRICE, ONHAND, ONORDER, REORDER, SOURCE, COMMENT.
const std::vector<std::vector<std::string>> kShop = {
    {"0201633612", "Design Patterns", "Gamma, Helm", "Addison-Wesley", "$49.95", "5", "2", "3",
     "Main", ""},
    {"0131103628", "The C Programming Language", "Kernighan", "Prentice Hall", "39.50", " 1", "",
     "4", "", "classic \"K&R\""},
    {"3866801920", "Größe und Grenzen", "Müller", "Verlag", "12,00", "2", "0", "2", "", ""},
    {"0596007124", "Head First Java", "Sierra", "O'Reilly", "free", "3", "", "", "", ""},
    {"007000000X", "Tea at Three", "ÉMILE Zola", "", "7.5", "", "1", "2", "", "on order"},
    {"1550000004", "Notes on Σ", "Östlund", "", "1.99", "2.5", "", "3", "", ""},
};

// Each test gets its own copy of the shop, so those that patch TH.DBF or write files leave nothing
// to the next.
class Commands : public test_support::temp_workdir {
  protected:
    // The base's set-up goes first, as makestore writes into the current folder, where thbooks
    // then looks for the store.
    void SetUp() override {
        temp_workdir::SetUp();
        makestore(kShop);
    }
};

const char* const kListed =
    "ISBN        Title                       Author        Price  On hand  On order\n"
    "0201633612  Design Patterns             Gamma, Helm  $49.95        5         2\n"
    "0131103628  The C Programming Language  Kernighan     39.50        1\n"
    "3866801920  Größe und Grenzen           Müller        12,00        2         0\n"
    "0596007124  Head First Java             Sierra         free        3\n"
    "007000000X  Tea at Three                ÉMILE Zola      7.5                  1\n"
    "1550000004  Notes on Σ                  Östlund        1.99      2.5\n";

TEST_F(Commands, EachCommandPrintsWhatItFindsAndSaysWhatItDoesNot) {
    struct {
        const char* args;
        ran want;
    } cases[] = {
        {"list", {0, kListed, ""}},
        {"list --by isbn",
         {0,
          "ISBN        Title                       Author        Price  On hand  On order\n"
          "007000000X  Tea at Three                ÉMILE Zola      7.5                  1\n"
          "0131103628  The C Programming Language  Kernighan     39.50        1\n"
          "0201633612  Design Patterns             Gamma, Helm  $49.95        5         2\n"
          "0596007124  Head First Java             Sierra         free        3\n"
          "1550000004  Notes on Σ                  Östlund        1.99      2.5\n"
          "3866801920  Größe und Grenzen           Müller        12,00        2         0\n",
          ""}},
        {"list --by title --from T",
         {0,
          "ISBN        Title                       Author      Price  On hand  On order\n"
          "007000000X  Tea at Three                ÉMILE Zola    7.5                  1\n"
          "0131103628  The C Programming Language  Kernighan   39.50        1\n",
          ""}},
        {"list --by title --from Hz",
         {0,
          "ISBN        Title                       Author      Price  On hand  On order\n"
          "1550000004  Notes on Σ                  Östlund      1.99      2.5\n"
          "007000000X  Tea at Three                ÉMILE Zola    7.5                  1\n"
          "0131103628  The C Programming Language  Kernighan   39.50        1\n",
          ""}},
        {"list --by isbn --from 9", {0, "", ""}},
        {"find 0-13-110362-8",
         {0,
          "ISBN        Title                       Author     Price  On hand  On order\n"
          "0131103628  The C Programming Language  Kernighan  39.50        1\n",
          ""}},
        // Every written form of the ISBN, and of the ISBN-13 it becomes.
        {"find 0131103628",
         {0,
          "ISBN        Title                       Author     Price  On hand  On order\n"
          "0131103628  The C Programming Language  Kernighan  39.50        1\n",
          ""}},
        {"find '978 0 13 110362 7'",
         {0,
          "ISBN        Title                       Author     Price  On hand  On order\n"
          "0131103628  The C Programming Language  Kernighan  39.50        1\n",
          ""}},
        {"find 0-13-110362-9",
         {1, "", "thbooks: no book found for \"0-13-110362-9\" (its check digit should be 8)\n"}},
        {"find T",
         {0,
          "ISBN        Title                       Author      Price  On hand  On order\n"
          "007000000X  Tea at Three                ÉMILE Zola    7.5                  1\n"
          "0131103628  The C Programming Language  Kernighan   39.50        1\n",
          ""}},
        {"find Gr",
         {0,
          "ISBN        Title              Author  Price  On hand  On order\n"
          "3866801920  Größe und Grenzen  Müller  12,00        2         0\n",
          ""}},
        {"find the", {1, "", "thbooks: no book found for \"the\"\n"}},
        {"find 0-13", {1, "", "thbooks: no book found for \"0-13\"\n"}},
        {"find --any the",
         {0,
          "ISBN        Title                       Author     Price  On hand  On order\n"
          "0131103628  The C Programming Language  Kernighan  39.50        1\n",
          ""}},
        {"find --any T",
         {0,
          "ISBN        Title                       Author        Price  On hand  On order\n"
          "007000000X  Tea at Three                ÉMILE Zola      7.5                  1\n"
          "0131103628  The C Programming Language  Kernighan     39.50        1\n"
          "0201633612  Design Patterns             Gamma, Helm  $49.95        5         2\n"
          "0596007124  Head First Java             Sierra         free        3\n"
          "1550000004  Notes on Σ                  Östlund        1.99      2.5\n",
          ""}},
        {"find --any émile",
         {0,
          "ISBN        Title         Author      Price  On hand  On order\n"
          "007000000X  Tea at Three  ÉMILE Zola    7.5                  1\n",
          ""}},
        {"find --any emile",
         {0,
          "ISBN        Title         Author      Price  On hand  On order\n"
          "007000000X  Tea at Three  ÉMILE Zola    7.5                  1\n",
          ""}},
        {"find --any gross",
         {0,
          "ISBN        Title              Author  Price  On hand  On order\n"
          "3866801920  Größe und Grenzen  Müller  12,00        2         0\n",
          ""}},
        {"find --any σ",
         {0,
          "ISBN        Title       Author   Price  On hand  On order\n"
          "1550000004  Notes on Σ  Östlund   1.99      2.5\n",
          ""}},
        {"find --any 'k&r'",
         {0,
          "ISBN        Title                       Author     Price  On hand  On order\n"
          "0131103628  The C Programming Language  Kernighan  39.50        1\n",
          ""}},
        {"find Tea at Three",
         {0,
          "ISBN        Title         Author      Price  On hand  On order\n"
          "007000000X  Tea at Three  ÉMILE Zola    7.5                  1\n",
          ""}},
        {"find --any 10€",
         {2, "", "thbooks: the text holds “€” (U+20AC), which code page 437 does not have\n"}},
        {"find ''", {2, "", "thbooks: find needs a text to find\n"}},
        {"show 0-13-110362-8",
         {0,
          "ISBN           : 0131103628\n"
          "Title          : The C Programming Language\n"
          "Author         : Kernighan\n"
          "Publisher      : Prentice Hall\n"
          "Price          : 39.50\n"
          "Books on Hand  :  1\n"
          "Books on Order :\n"
          "Reorder Point  : 4\n"
          "Source         :\n"
          "Comment        : classic \"K&R\"\n",
          ""}},
        {"show 0-13-110362-8' '", {0, "", ""}},
        {"show 0-13", {1, "", "thbooks: no book with the ISBN 0-13\n"}},
        {"--csv show 3-86680-192-0",
         {0,
          "ISBN,TITLE,AUTHOR,PUBLISHER,PRICE,ONHAND,ONORDER,REORDER,SOURCE,COMMENT\r\n"
          "3866801920,Größe und Grenzen,Müller,Verlag,\"12,00\",2,0,2,,\r\n",
          ""}},
        {"--json show 3-86680-192-0",
         {0,
          "{\"ISBN\":\"3866801920\",\"TITLE\":\"Größe und Grenzen\",\"AUTHOR\":\"Müller\","
          "\"PUBLISHER\":\"Verlag\",\"PRICE\":\"12,00\",\"ONHAND\":2,\"ONORDER\":0,\"REORDER\":2,"
          "\"SOURCE\":\"\",\"COMMENT\":\"\"}\n",
          ""}},
        {"frob", {2, "", ""}},
    };
    for (auto& c : cases) {
        ran r = thbooks(c.args);
        if (std::string(c.args) == "show 0-13-110362-8' '") {
            // An ISBN with trailing spaces is the same ISBN, as the store pads its keys.
            EXPECT_EQ(r, thbooks("show 0-13-110362-8"));
            continue;
        }
        if (std::string(c.args) == "frob") {
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(r.err.substr(0, 45), "thbooks: unknown command frob\nusage: thbooks ");
            EXPECT_EQ(r.out, "");
            continue;
        }
        EXPECT_EQ(r, c.want) << c.args;
    }
}

// The answers, worked out by hand from kShop: Design Patterns has 5 + 2 over its point of 3;
// The C Programming Language 1 + 0 (blank) of 4, 3 to order; Größe und Grenzen 2 + 0 at its
// point of 2, 0 to order; Head First Java has no point; Tea at Three 0 (blank) + 1 of 2;
// Notes on Σ 2.5 of 3.
TEST_F(Commands, TheReorderReportListsTheBooksAtOrBelowTheirPointByTitle) {
    EXPECT_EQ(thbooks("report reorder"), (ran{0,
                                              "ISBN        Title                       On hand  "
                                              "On order  Reorder point  To order\n"
                                              "3866801920  Größe und Grenzen                 2  "
                                              "       0              2         0\n"
                                              "1550000004  Notes on Σ                      2.5  "
                                              "                      3       0.5\n"
                                              "007000000X  Tea at Three                         "
                                              "       1              2         1\n"
                                              "0131103628  The C Programming Language        1  "
                                              "                      4         3\n",
                                              ""}));
    EXPECT_EQ(thbooks("--csv report reorder").out,
              "ISBN,TITLE,ONHAND,ONORDER,REORDER,TOORDER\r\n"
              "3866801920,Größe und Grenzen,2,0,2,0\r\n"
              "1550000004,Notes on Σ,2.5,,3,0.5\r\n"
              "007000000X,Tea at Three,,1,2,1\r\n"
              "0131103628,The C Programming Language,1,,4,3\r\n");
    EXPECT_EQ(thbooks("--json report reorder").out,
              "[\n"
              "{\"ISBN\":\"3866801920\",\"TITLE\":\"Größe und "
              "Grenzen\",\"ONHAND\":2,\"ONORDER\":0,\"REORDER\":2,\"TOORDER\":0},\n"
              "{\"ISBN\":\"1550000004\",\"TITLE\":\"Notes on "
              "Σ\",\"ONHAND\":2.5,\"ONORDER\":null,\"REORDER\":3,\"TOORDER\":0.5},\n"
              "{\"ISBN\":\"007000000X\",\"TITLE\":\"Tea at "
              "Three\",\"ONHAND\":null,\"ONORDER\":1,\"REORDER\":2,\"TOORDER\":1},\n"
              "{\"ISBN\":\"0131103628\",\"TITLE\":\"The C Programming "
              "Language\",\"ONHAND\":1,\"ONORDER\":null,\"REORDER\":4,\"TOORDER\":3}\n"
              "]\n");
}

// By hand: 5 x $49.95 = 249.75, 1 x 39.50, 2 x 12,00 = 24.00, 2.5 x 1.99 = 4.975 (4.98);
// Head First Java's "free" apart; Tea at Three has no copies. Totals: 4 books, 10.5 copies;
// in $ 249.75, of 1 book; without a sign 68.475, said 68.48, of 3 books: two currencies are
// never added into one figure.
TEST_F(Commands, TheInventoryValuesTheStockAndListsUnreadablePricesApart) {
    EXPECT_EQ(thbooks("report inventory"),
              (ran{0,
                   "ISBN        Title                       On hand   Price   Value\n"
                   "0201633612  Design Patterns                   5  $49.95  249.75\n"
                   "3866801920  Größe und Grenzen                 2   12,00   24.00\n"
                   "1550000004  Notes on Σ                      2.5    1.99    4.98\n"
                   "0131103628  The C Programming Language        1   39.50   39.50\n"
                   "\n"
                   "Total: 4 books, 10.5 copies\n"
                   "Value without a currency sign: 68.48, of 3 books, 5.5 copies\n"
                   "Value in $: 249.75, of 1 book, 5 copies\n"
                   "\n"
                   "Prices that cannot be read as money, not counted in the totals:\n"
                   "ISBN        Title            On hand  Price\n"
                   "0596007124  Head First Java        3  free\n",
                   ""}));
    EXPECT_EQ(thbooks("--csv report inventory").out,
              "ISBN,TITLE,ONHAND,PRICE,VALUE\r\n"
              "0201633612,Design Patterns,5,$49.95,249.75\r\n"
              "3866801920,Größe und Grenzen,2,\"12,00\",24.00\r\n"
              "0596007124,Head First Java,3,free,\r\n"
              "1550000004,Notes on Σ,2.5,1.99,4.98\r\n"
              "0131103628,The C Programming Language,1,39.50,39.50\r\n");
    EXPECT_EQ(thbooks("--json report inventory").out,
              "{\"books\":[\n"
              "{\"ISBN\":\"0201633612\",\"TITLE\":\"Design "
              "Patterns\",\"ONHAND\":5,\"PRICE\":49.95,\"CURRENCY\":\"$\",\"VALUE\":249.75},\n"
              "{\"ISBN\":\"3866801920\",\"TITLE\":\"Größe und "
              "Grenzen\",\"ONHAND\":2,\"PRICE\":12.00,\"CURRENCY\":\"\",\"VALUE\":24.00},\n"
              "{\"ISBN\":\"1550000004\",\"TITLE\":\"Notes on "
              "Σ\",\"ONHAND\":2.5,\"PRICE\":1.99,\"CURRENCY\":\"\",\"VALUE\":4.98},\n"
              "{\"ISBN\":\"0131103628\",\"TITLE\":\"The C Programming "
              "Language\",\"ONHAND\":1,\"PRICE\":39.50,\"CURRENCY\":\"\",\"VALUE\":39.50}],\n"
              "\"unpriced\":[\n"
              "{\"ISBN\":\"0596007124\",\"TITLE\":\"Head First "
              "Java\",\"ONHAND\":3,\"PRICE\":\"free\"}],\n"
              "\"total\":{\"books\":4,\"copies\":10.5,\"currencies\":[{\"sign\":\"\",\"books\":3,"
              "\"copies\":5.5,\"value\":68.48},{\"sign\":\"$\",\"books\":1,\"copies\":5,"
              "\"value\":249.75}]}}\n");
    // Prices of one kind have one value.
    ASSERT_EQ(thbooks("delete 0-201-63361-2").status, 0);
    const std::string table = thbooks("report inventory").out;
    EXPECT_NE(table.find("\nTotal: 3 books, 5.5 copies, value 68.48\n\n"), std::string::npos)
        << table;
    const std::string json = thbooks("--json report inventory").out;
    EXPECT_NE(
        json.find("\"total\":{\"books\":3,\"copies\":5.5,\"value\":68.48,"
                  "\"currencies\":[{\"sign\":\"\",\"books\":3,\"copies\":5.5,\"value\":68.48}]}}"),
        std::string::npos)
        << json;
}

// A count another program wrote that is not a number keeps its book out of a report, said.
TEST_F(Commands, AReportLeavesOutABookWhoseCountIsNotANumberAndSaysSo) {
    std::string t = store_fixture::readfile("TH.DBF");
    const size_t onhand = 353 + 338 * 3 + 1 + 202;  // Head First Java's ONHAND
    t.replace(onhand, 5, "lots ");
    store_fixture::writefile("TH.DBF", t);
    ran r = thbooks("report inventory");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "thbooks: 0596007124: Books on Hand is not a number (\"lots\"); left out\n");
    EXPECT_EQ(r.out.find("Head First"), std::string::npos);
    r = thbooks("report reorder");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "thbooks: 0596007124: Books on Hand is not a number (\"lots\"); left out\n");
    EXPECT_NE(thbooks("--json list").out.find("\"ONHAND\":\"lots\""), std::string::npos)
        << "a listing gives the count as its text";
}

// What programs get is read back by Python's own readers: the CSV by its csv module, field
// by field, the JSON by json.tool and json, counts as numbers.
TEST_F(Commands, CsvAndJsonAreReadBackByPython) {
    if (system("/usr/bin/python3 -c 'import csv, json' 2>/dev/null") != 0)
        GTEST_SKIP() << "no /usr/bin/python3";
    ASSERT_EQ(thbooks("export books.csv").status, 0);
    ASSERT_EQ(thbooks("--json list > books.json").status, 0);
    int status = 0;
    std::string got = test_support::command_output(
        "/usr/bin/python3 -c '"
        "import csv, json, sys\n"
        "rows = list(csv.reader(open(\"books.csv\", encoding=\"utf-8\", newline=\"\")))\n"
        "print(len(rows), rows[0][0], rows[0][9])\n"
        "print(\"|\".join(rows[2]))\n"
        "print(\"|\".join(rows[3]))\n"
        "books = json.load(open(\"books.json\", encoding=\"utf-8\"))\n"
        "print(len(books), books[5][\"TITLE\"], repr(books[5][\"ONHAND\"]), "
        "repr(books[4][\"ONHAND\"]), repr(books[1][\"ONHAND\"]))\n"
        "'",
        &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(got,
              "7 ISBN COMMENT\n"
              "0131103628|The C Programming Language|Kernighan|Prentice Hall|39.50|1||4||"
              "classic \"K&R\"\n"
              "3866801920|Größe und Grenzen|Müller|Verlag|12,00|2|0|2||\n"
              "6 Notes on Σ 2.5 None 1\n");
    EXPECT_EQ(test_support::command_output(
                  "/usr/bin/python3 -m json.tool books.json > checked.json; echo $?"),
              "0\n");
    for (const char* report : {"report reorder", "report inventory", "show 0-201-63361-2"}) {
        ASSERT_EQ(thbooks(std::string("--json ") + report + " > out.json").status, 0) << report;
        EXPECT_EQ(test_support::command_output(
                      "/usr/bin/python3 -m json.tool out.json > checked.json; echo $?"),
                  "0\n")
            << report;
    }
}

// -C works as if started in the folder; a file named is taken there too.
TEST_F(Commands, ADirectoryGivenIsWhereTheStoreAndTheFilesAre) {
    std::filesystem::create_directory("other");
    // Taken in the store's own folder, as the answer the run from elsewhere must equal in output,
    // messages and status.
    const ran here = thbooks("list --csv");
    // The test's own working folder is changed, and thbooks inherits it: it now starts in a folder
    // without a store.
    EXPECT_EQ(chdir("other"), 0);
    EXPECT_EQ(thbooks("-C .. list --csv"), here);
    // The relative name is taken after the move to "..", so the file lands beside the store and
    // not in "other".
    EXPECT_EQ(thbooks("-C .. export out.csv").status, 0);
    EXPECT_EQ(chdir(".."), 0);
    // Read from the store's folder again; a file left in "other" would not be found here. An
    // export is the same bytes as the CSV listing.
    EXPECT_EQ(store_fixture::readfile("out.csv"), here.out);
    // A folder that cannot be entered is status 2, with the system's reason, and no command is
    // tried.
    EXPECT_EQ(thbooks("-C nowhere list"),
              (ran{2, "", "thbooks: nowhere: No such file or directory\n"}));
}

// Starts with an empty folder, unlike Commands, as the test builds each unreadable state itself.
class Stores : public test_support::temp_workdir {};

// A folder without books, a table that is not a book table, an index that is damaged: said
// in one line with status 2, and nothing is made or changed. What does not need the index
// still reads the table.
TEST_F(Stores, AStoreThatCannotBeReadIsSaidAndLeftAsItIs) {
    for (const char* args : {"list", "find x", "show 1", "report reorder", "export"})
        EXPECT_EQ(
            thbooks(args),
            (ran{2, "", "thbooks: no books in this folder (TH.DBF: No such file or directory)\n"}))
            << args;
    EXPECT_TRUE(store_fixture::picture().empty()) << "nothing is made";

    store_fixture::othertable();
    auto before = store_fixture::picture();
    EXPECT_EQ(
        thbooks("list"),
        (ran{2, "", "thbooks: TH.DBF is not a book table: record length 24, expected 338\n"}));
    EXPECT_EQ(store_fixture::picture(), before);

    for (const auto& e : std::filesystem::directory_iterator("."))
        std::filesystem::remove(e.path());
    makestore(kShop);
    std::string ix = store_fixture::readfile("Th.002");
    ix.resize(3000);
    store_fixture::writefile("Th.002", ix);
    before = store_fixture::picture();
    const std::string damaged =
        "thbooks: Th.002: its entries are not a whole index; tomehold builds it again from "
        "TH.DBF when it starts, as `thcheck --repair` does\n";
    EXPECT_EQ(thbooks("find Design"), (ran{2, "", damaged}));
    EXPECT_EQ(thbooks("list --by title"), (ran{2, "", damaged}));
    EXPECT_EQ(thbooks("list --by isbn").status, 0);
    EXPECT_EQ(thbooks("show 0-201-63361-2").status, 0);
    EXPECT_EQ(thbooks("list").out, kListed);
    EXPECT_EQ(store_fixture::picture(), before) << "readers change nothing";
    std::filesystem::remove("Th.001");
    EXPECT_EQ(thbooks("show 0-201-63361-2"),
              (ran{2, "",
                   "thbooks: Th.001: No such file or directory; tomehold builds it again from "
                   "TH.DBF when it starts, as `thcheck --repair` does\n"}));
    // A FIFO in the index's place: said as the name it is, without waiting for a writer.
    ASSERT_EQ(mkfifo("Th.001", 0644), 0);
    EXPECT_EQ(thbooks("show 0-201-63361-2"), (ran{2, "", "thbooks: Th.001: not a regular file\n"}));
}

// A reader moves no time of the files, their time of last access neither (the files are
// this user's): each access time set two days back, which a file system that notes reads only
// now and then (relatime) would move at the next read, is as it was after every reader.
TEST_F(Commands, ReadersLeaveTheFilesTimeOfLastAccessAlone) {
    const char* files[] = {"TH.DBF", "Th.001", "Th.002"};
    const timespec back[2] = {{time(nullptr) - 2 * 86400, 0}, {0, UTIME_OMIT}};
    for (const char* f : files) ASSERT_EQ(utimensat(AT_FDCWD, f, back, 0), 0);
    for (const char* args : {"list", "list --by title", "find Design", "show 0-201-63361-2",
                             "report reorder", "export"}) {
        EXPECT_EQ(thbooks(args).status, 0) << args;
        for (const char* f : files) {
            struct stat st;
            ASSERT_EQ(stat(f, &st), 0);
            EXPECT_EQ(st.st_atim.tv_sec, back[0].tv_sec) << f << " after " << args;
        }
    }
}

// An add a power cut left torn (storage/tablefile.h T5) is no book to any reader: the second of
// two books, whose record holds the disk block boundary at 1024, with its last block as before
// its append (zero bytes, its end marker too); or a third whose one block is as before (the old
// end marker where its flag goes, then zero bytes), the count covering it. The check says it
// is torn, the repair cuts it, the books before it stay.
TEST_F(Stores, AnAddAPowerCutLeftTornIsNoBookToAnyReader) {
    const std::vector<std::vector<std::string>> two = {
        {"111", "First", "", "", "", "", "", "", "", ""},
        {"222", "Second", "", "", "", "", "", "", "", "a comment to the record's end"},
    };
    const std::string head =
        "ISBN,TITLE,AUTHOR,PUBLISHER,PRICE,ONHAND,ONORDER,REORDER,SOURCE,COMMENT\r\n"
        "111,First,,,,,,,,\r\n";
    const std::string second = "222,Second,,,,,,,,a comment to the record's end\r\n";
    for (bool lastblock : {true, false}) {
        SCOPED_TRACE(lastblock ? "the second's last block lost" : "a third's one block lost");
        for (const auto& e : std::filesystem::directory_iterator("."))
            std::filesystem::remove_all(e.path());
        makestore(two);
        std::string t = store_fixture::readfile("TH.DBF");
        ASSERT_EQ(t.size(), 353u + 2 * 338 + 1);
        if (lastblock) {
            t.replace(1024, 6, std::string(6, '\0'));
        } else {
            t[4] = 3;  // the count the third add wrote
            t += std::string(338, '\0');
        }
        store_fixture::writefile("TH.DBF", t);
        const std::string books = head + (lastblock ? "" : second);
        EXPECT_EQ(thbooks("--csv list").out, books);
        EXPECT_EQ(thbooks("show 222").status, lastblock ? 1 : 0);
        int status = 0;
        const std::string check =
            test_support::command_output(std::string(THCHECK_PATH) + " 2>&1", &status);
        EXPECT_NE(check.find(std::string("TH.DBF: record ") + (lastblock ? "1" : "2") +
                             ": torn: the disk took only part of its append"),
                  std::string::npos)
            << check;
        test_support::command_output(std::string(THCHECK_PATH) + " --repair 2>&1", &status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(thbooks("--csv list").out, books);
    }
}

// A record marked deleted, as dBASE marks it, is no book: no command shows it.
TEST_F(Commands, ARecordMarkedDeletedIsSkipped) {
    std::string t = store_fixture::readfile("TH.DBF");
    // The first byte of a record is its mark, a space for a live one and '*' for a deleted one;
    // the first record begins right behind the 353 bytes of the header. The indexes are not
    // touched and still hold the book's keys, so a command that comes by an index must look at the
    // mark too.
    t[353 + 338 * 0] = '*';  // Design Patterns
    store_fixture::writefile("TH.DBF", t);
    // The commands reach the record by different ways: through the table, by its title key and by
    // its ISBN key.
    for (const char* args : {"list", "list --by title", "find --any Design", "show 0-201-63361-2",
                             "report inventory", "export"}) {
        ran r = thbooks(args);
        EXPECT_EQ(r.out.find("Design"), std::string::npos) << args;
    }
}

// A character device made in the test's folder, as /dev/null (1, 3) or /dev/full (1, 7)
// are: only where the test may make one (as root); false otherwise.
bool makedevice(const char* name, unsigned minor) {
    return mknod(name, S_IFCHR | 0666, makedev(1, minor)) == 0;
}

// An export into a regular file is put in place whole, keeping the file's mode and owner:
// one that cannot be written leaves the name as it was; nothing is left beside it.
TEST_F(Commands, AnExportIntoAFileReplacesItWholeOrNotAtAll) {
    store_fixture::writefile("old.csv", "the last export\n");
    chmod("old.csv", 0640);
    const bool root = chown("old.csv", 1234, 5678) == 0;
    struct stat before {};
    ASSERT_EQ(stat("old.csv", &before), 0);
    EXPECT_EQ(thbooks("export old.csv"), (ran{0, "", ""}));
    EXPECT_EQ(store_fixture::readfile("old.csv"), thbooks("export").out);
    struct stat after {};
    ASSERT_EQ(stat("old.csv", &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "replaced by a rename";
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(after.st_uid, 1234u);
        EXPECT_EQ(after.st_gid, 5678u);
    }
    EXPECT_EQ(thbooks("export no/such/folder.csv"),
              (ran{2, "", "thbooks: no/such/folder.csv: No such file or directory\n"}));
    if (makedevice("full", 7)) {
        EXPECT_EQ(thbooks("export full"), (ran{2, "", "thbooks: full: No space left on device\n"}));
        EXPECT_EQ(thbooks("export > full"),
                  (ran{2, "", "thbooks: standard output: No space left on device\n"}));
        EXPECT_EQ(thbooks("list > full").status, 2);
        std::filesystem::remove("full");
    }
    // A new file has the mode the user's mask gives, as the shell's > would make it.
    EXPECT_EQ(test_support::command_output("umask 027; " + std::string(THBOOKS_PATH) +
                                           " export fresh.csv; echo $?"),
              "0\n");
    struct stat made {};
    ASSERT_EQ(stat("fresh.csv", &made), 0);
    EXPECT_EQ(made.st_mode & 07777, 0640u);
    std::filesystem::remove("fresh.csv");
    // A write the file-size limit refuses (as a full disk would): the file as it was.
    const std::string was = store_fixture::readfile("old.csv");
    EXPECT_EQ(
        test_support::command_output("trap '' XFSZ; ulimit -f 0; " + std::string(THBOOKS_PATH) +
                                     " export old.csv 2>&1; echo $?"),
        "thbooks: old.csv: File too large\n2\n");
    EXPECT_EQ(store_fixture::readfile("old.csv"), was);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator("."))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"TH.CNT", "TH.DBF", "TH.SEL", "THLOG.DBF", "Th.001",
                                               "Th.002", "Th.O01", "Th.O02", "old.csv"}))
        << "no temporary file left";
}

// Whatever else a name leads to is written as it is: a link's file (the link stays), a
// file of two names (both see it), a FIFO's reader, a device, the process's own standard
// output by its names under /proc (appended to as the shell opened it), a process
// substitution. Only regular files are made or replaced.
TEST_F(Commands, AnExportWritesWhatTheNameLeadsToAsItIs) {
    const std::string csv = thbooks("export").out;
    ASSERT_FALSE(csv.empty());
    store_fixture::writefile("target.csv", "old\n");
    ASSERT_EQ(symlink("target.csv", "link.csv"), 0);
    EXPECT_EQ(thbooks("export link.csv"), (ran{0, "", ""}));
    EXPECT_TRUE(std::filesystem::is_symlink("link.csv"));
    EXPECT_EQ(store_fixture::readfile("target.csv"), csv);
    ASSERT_EQ(symlink("made.csv", "dangling.csv"), 0);
    EXPECT_EQ(thbooks("export dangling.csv").status, 0);
    EXPECT_EQ(store_fixture::readfile("made.csv"), csv) << "the file a link leads to is made";
    // A relative link leads from its own folder, not from the current one.
    std::filesystem::create_directory("sub");
    store_fixture::writefile("sub/inner.csv", "old\n");
    ASSERT_EQ(symlink("inner.csv", "sub/rel.csv"), 0);
    EXPECT_EQ(thbooks("export sub/rel.csv"), (ran{0, "", ""}));
    EXPECT_EQ(store_fixture::readfile("sub/inner.csv"), csv);
    EXPECT_FALSE(std::filesystem::exists("inner.csv"));

    store_fixture::writefile("one.csv", "old\n");
    ASSERT_EQ(link("one.csv", "two.csv"), 0);
    EXPECT_EQ(thbooks("export two.csv").status, 0);
    EXPECT_EQ(store_fixture::readfile("one.csv"), csv) << "a hard link is not parted";

    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    EXPECT_EQ(thbooks("export fifo & cat fifo > fromfifo.csv; wait").status, 0);
    EXPECT_EQ(store_fixture::readfile("fromfifo.csv"), csv);
    EXPECT_TRUE(std::filesystem::is_fifo("fifo"));

    EXPECT_EQ(thbooks("export /proc/self/fd/1 > out.csv"), (ran{0, "", ""}));
    EXPECT_EQ(store_fixture::readfile("out.csv"), csv);
    store_fixture::writefile("log.csv", "before\n");
    EXPECT_EQ(thbooks("export /proc/self/fd/1 >> log.csv").status, 0);
    EXPECT_EQ(store_fixture::readfile("log.csv"), "before\n" + csv) << "appended, not replaced";
    EXPECT_EQ(thbooks("export /proc/self/fd/1 | wc -c").out, std::to_string(csv.size()) + "\n")
        << "into the pipe";

    if (test_support::on_path("bash")) {
        EXPECT_EQ(test_support::command_output("bash -c '" + std::string(THBOOKS_PATH) +
                                               " export >(cat > sub.csv); wait $!'; echo $?"),
                  "0\n");
        EXPECT_EQ(store_fixture::readfile("sub.csv"), csv);
    }
    if (makedevice("null", 3)) {
        EXPECT_EQ(thbooks("export null"), (ran{0, "", ""}));
        struct stat st {};
        ASSERT_EQ(stat("null", &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode)) << "still the device";
    }
}

}  // namespace
