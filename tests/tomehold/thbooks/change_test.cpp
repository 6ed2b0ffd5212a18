// thbooks edit and delete as a user runs them, on a store made by the book store code: each
// edit and its refusals with their lines and exit statuses, a changed ISBN and title found by
// their new keys and not by the old; a deleted book skipped by the listings, by an
// independent dBASE reader (dbfread) and by the count, its ISBN and title free again; the
// checker clean after both.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage/keyindex.h"
#include "tests/storage/independent_reader.h"
#include "tests/support/temp_workdir.h"
#include "tests/tomehold/store_fixtures.h"
#include "tests/tomehold/thbooks/thbooks_support.h"

namespace {

using thbooks_test::makestore;
using thbooks_test::ran;
using thbooks_test::thbooks;

// Runs thbooks as a command against a store that is built afresh for each test, and compares its
// exit status, output and error text as one value. One test edits the three books and the other
// deletes one of them. Within a test every command works on the store the earlier ones left, so
// the order of calls matters. After the commands, the same store is read back through the
// listings, the checker and, where it is installed, dbfread, so a change that only looks right to
// thbooks itself does not pass.
class Change : public test_support::temp_workdir {
  protected:
    void SetUp() override {
        // The base set-up has to come first, since the store is reached by bare names such as
        // TH.DBF in the current folder.
        temp_workdir::SetUp();
        // The values are picked for their form: prices with a dollar sign and with a comma, a
        // count with a leading space, empty fields, and letters outside ASCII.
        makestore({
            {"0-201-63361-2", "Design Patterns", "Gamma, Helm", "Addison-Wesley", "$49.95", "5",
             "2", "3", "Main", ""},
            {"0-13-110362-8", "The C Programming Language", "Kernighan", "Prentice Hall", "39.50",
             " 1", "", "4", "", "classic"},
            {"3-86680-192-0", "Größe und Grenzen", "Müller", "Verlag", "12,00", "2", "0", "2", "",
             ""},
        });
    }
};

// The error stream is joined to the output, so comparing the result with an empty string covers
// both.
std::string checker() {
    return test_support::command_output(std::string(THCHECK_PATH) + " 2>&1");
}

const char* const kCsvHeader =
    "ISBN,TITLE,AUTHOR,PUBLISHER,PRICE,ONHAND,ONORDER,REORDER,SOURCE,COMMENT\r\n";

// The cases form one sequence and can't be reordered or dropped singly. The first book's ISBN goes
// 0201633612, 0201485672, 9780201485677 and back to 0201485672, and later cases name it by the
// form it then has. The last case finds nothing to change only because the first one set 45.00.
// Status 0 means done or nothing to do, 1 a refused edit, 2 a malformed argument.
TEST_F(Change, EachEditIsMadeOrRefusedWithItsLineAndTheKeysMove) {
    const std::string noisbn = "thbooks: 0-201-63361-2: no book with this ISBN\n";
    struct {
        const char* args;
        ran want;
    } cases[] = {
        {"edit 0-201-63361-2 price=45.00", {0, "0-201-63361-2: Price: $49.95 -> 45.00\n", ""}},
        {"edit 0-201-63361-2 'Books on Hand=7' onorder= ' Reorder Point = 4'",
         {0,
          "0-201-63361-2: Books on Hand: 5 -> 7\n"
          "0-201-63361-2: Books on Order: 2 -> (empty)\n"
          "0-201-63361-2: Reorder Point: 3 ->  4\n",  // leading spaces kept, as typed
          ""}},
        {"edit 3-86680-192-0 Author='Müller-Lüdenscheidt ' COMMENT='½ price'",
         {0,
          "3-86680-192-0: Author: Müller -> Müller-Lüdenscheidt\n"
          "3-86680-192-0: Comment: (empty) -> ½ price\n",
          ""}},
        // An ISBN typed with hyphens is stored as its digits; a wrong check digit is refused.
        {"edit 0-201-63361-2 isbn=0-201-48567-3",
         {1, "", "thbooks: 0-201-63361-2: ISBN 0-201-48567-3: the check digit should be 2\n"}},
        {"edit 0-201-63361-2 isbn=0-201-48567-2 title='Patterns of Design'",
         {0,
          "0-201-63361-2: ISBN: 0201633612 -> 0201485672\n"
          "0-201-63361-2: Title: Design Patterns -> Patterns of Design\n",
          ""}},
        {"edit 0-201-63361-2 price=1", {1, "", noisbn}},
        {"edit 0-201-48567-2 ISBN=0-13-110362-8",
         {1, "", "thbooks: 0-201-48567-2: Duplicate ISBN 0131103628\n"}},
        // Another book's ISBN-10 by its ISBN-13.
        {"edit 0-201-48567-2 ISBN=978-0-13-110362-7",
         {1, "", "thbooks: 0-201-48567-2: Duplicate ISBN 9780131103627\n"}},
        // The book's own ISBN in its other form is no duplicate.
        {"edit 9780201485677 isbn=9780201485677",
         {0, "9780201485677: ISBN: 0201485672 -> 9780201485677\n", ""}},
        {"edit 0-201-48567-2 isbn=0-201-48567-2",
         {0, "0-201-48567-2: ISBN: 9780201485677 -> 0201485672\n", ""}},
        {"edit 0-201-48567-2 title='Größe und Grenzen'",
         {1, "", "thbooks: 0-201-48567-2: Duplicate TITLE Größe und Grenzen\n"}},
        {"edit 0-201-48567-2 price=12345678",
         {1, "", "thbooks: 0-201-48567-2: Price is too long: 8 characters, at most 7 fit\n"}},
        {"edit 0-201-48567-2 comment='10 €'",
         {1, "",
          "thbooks: 0-201-48567-2: Comment holds “€” (U+20AC), which code page 437 does not "
          "have\n"}},
        {"edit 0-201-48567-2 onhand=ten",
         {1, "",
          "thbooks: 0-201-48567-2: Books on Hand must be a number from -99.9 to 999.9, one "
          "decimal at most\n"}},
        {"edit 0-201-48567-2 onhand=sieben",
         {1, "",
          "thbooks: 0-201-48567-2: Books on Hand must be a number from -99.9 to 999.9, one "
          "decimal at most\n"}},
        {"edit 0-201-48567-2 onhand=000012",
         {1, "",
          "thbooks: 0-201-48567-2: Books on Hand is too long: 6 characters, at most 5 fit\n"}},
        {"edit 0-201-48567-2 title=", {1, "", "thbooks: 0-201-48567-2: Title is empty\n"}},
        {"edit 0-201-48567-2 price", {2, "", "thbooks: edit: \"price\" is not FIELD=VALUE\n"}},
        {"edit 0-201-48567-2 price=45.00", {0, "0-201-48567-2: nothing to change\n", ""}},
    };
    // Two refusals show which test comes first for a number field: "sieben" has 6 characters, over
    // the limit of 5, yet is told it is no number, while "000012" is a number and is told its
    // length.
    for (const auto& c : cases) EXPECT_EQ(thbooks(c.args), c.want) << c.args;
    ran unknown = thbooks("edit 0-201-48567-2 colour=red");
    EXPECT_EQ(unknown.status, 2);
    // Only the start of the message is compared, so the rest of the field list is left open.
    EXPECT_EQ(
        unknown.err.rfind("thbooks: edit: no field \"colour\" (the fields are ISBN, TITLE,", 0), 0u)
        << unknown.err;

    // These rows are the sum of the accepted edits; a refused one that had still written something
    // would show here. The reorder point typed as " 4" comes out as 4, and fields holding a comma
    // are quoted.
    EXPECT_EQ(thbooks("list --by isbn --csv").out,
              std::string(kCsvHeader) +
                  "0131103628,The C Programming Language,Kernighan,Prentice Hall,39.50,"
                  "1,,4,,classic\r\n"
                  "0201485672,Patterns of Design,\"Gamma, Helm\",Addison-Wesley,45.00,7,,4,"
                  "Main,\r\n"
                  "3866801920,Größe und Grenzen,Müller-Lüdenscheidt,Verlag,\"12,00\",2,0,2,,"
                  "½ price\r\n");
    // Found by the new keys, not by the old.
    const ran byisbn = thbooks("--csv find 0-201-48567-2");
    EXPECT_EQ(byisbn.status, 0);
    EXPECT_NE(byisbn.out.find("0201485672,Patterns of Design,"), std::string::npos) << byisbn;
    // The whole result is compared, so the title search must give the same status, row and error
    // text as the ISBN search.
    EXPECT_EQ(thbooks("--csv find Patterns"), byisbn);
    EXPECT_EQ(thbooks("find 0-201-63361-2").status, 1);
    EXPECT_EQ(thbooks("find 'Design Patterns'").status, 1);
    EXPECT_EQ(checker(), "");
    if (storagetest::have_dbfread()) {
        const std::string read = storagetest::dbfread_raw("TH.DBF");
        EXPECT_EQ(read.substr(0, read.find('\n')), "3 10") << read;
        // The raw field keeps its padding: ten digits and five spaces fill the 15 characters of
        // the ISBN column.
        EXPECT_NE(read.find("0201485672     |Patterns of Design"), std::string::npos) << read;
    }
}

TEST_F(Change, ADeletedBookIsSkippedByEveryReaderAndItsISBNAndTitleAreFreeAgain) {
    EXPECT_EQ(thbooks("delete 0-13-110362-8"),
              (ran{0, "0-13-110362-8: deleted (The C Programming Language)\n", ""}));
    // A second delete is refused like any unknown ISBN, so the first one took the key away.
    EXPECT_EQ(thbooks("delete 0-13-110362-8"),
              (ran{1, "", "thbooks: 0-13-110362-8: no book with this ISBN\n"}));
    EXPECT_EQ(thbooks("--csv list").out,
              std::string(kCsvHeader) +
                  "0201633612,Design Patterns,\"Gamma, Helm\",Addison-Wesley,$49.95,5,2,3,Main,"
                  "\r\n"
                  "3866801920,Größe und Grenzen,Müller,Verlag,\"12,00\",2,0,2,,\r\n");
    // The two books left stand in the same order by title as in the plain listing, so equal output
    // shows that the deleted one is missing from both.
    EXPECT_EQ(thbooks("--csv list --by title").out, thbooks("--csv list").out);
    EXPECT_EQ(thbooks("show 0-13-110362-8").status, 1);
    EXPECT_EQ(thbooks("find C").status, 1);
    EXPECT_EQ(checker(), "");
    {
        // tomehold's count: the ISBN index's keys, the live books.
        keyindex isbns(kIsbnIndexName, kIsbnKeyLen, true);
        EXPECT_EQ(isbns.keycount(), 2);
    }
    if (storagetest::have_dbfread()) {
        // With load=True dbfread holds the live and deleted records as lists, which len and the
        // [0] need.
        const std::string read = test_support::command_output(
            "/usr/bin/python3 -c 'import dbfread; t = dbfread.DBF(\"TH.DBF\", load=True); "
            "print(len(t.records), len(t.deleted), t.deleted[0][\"ISBN\"])'");
        // Two live and one deleted make the original three: deleting marks the record and leaves
        // its ISBN readable in the table.
        EXPECT_EQ(read, "2 1 0131103628\n");
    }
    // The row repeats both the ISBN and the title of the deleted book, so it can be stored only if
    // neither still counts as a duplicate.
    store_fixture::writefile("again.csv", "ISBN,TITLE\n0-13-110362-8,The C Programming Language\n");
    EXPECT_EQ(thbooks("import again.csv"), (ran{0, "again.csv: 1 book stored\n", ""}));
    EXPECT_EQ(checker(), "");
}

}  // namespace
