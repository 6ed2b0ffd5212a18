// The store's settings as a shop uses them: editions off by default (a second book of a title
// refused), `thbooks setting editions on` lets books share a title (found by title, checked
// clean), off again says the titles shared and refuses nothing stored; a damaged TH.INI is a
// clear error in every program, never read as the defaults, and is written anew on request.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/temp_workdir.h"
#include "tests/tomehold/store_fixtures.h"
#include "tests/tomehold/store_programs.h"
#include "tests/tomehold/thbooks/thbooks_support.h"
#include "tomehold/store/storesettings.h"

namespace {

using store_fixture::readfile;
using store_fixture::writefile;
using thbooks_test::makestore;
using thbooks_test::ran;
using thbooks_test::thbooks;

class Setting : public test_support::temp_workdir {};

TEST_F(Setting, EditionsLetBooksShareATitleOnlyWhileItIsOn) {
    makestore({{"0-14-143951-3", "Pride and Prejudice", "Austen"}});
    writefile("second.csv", "ISBN,TITLE,AUTHOR\n978-0-553-21310-2,Pride and Prejudice,Austen\n");
    const char* const refused = "second.csv:2: Duplicate TITLE Pride and Prejudice\n";
    EXPECT_EQ(thbooks("import second.csv"),
              (ran{1, "second.csv: 0 books stored, 1 refused\n", refused}));
    EXPECT_EQ(thbooks("setting"), (ran{0, "editions: off\n", ""}));
    EXPECT_FALSE(std::filesystem::exists(kSettingsFile)) << "the defaults need no file";

    EXPECT_EQ(thbooks("setting editions on"), (ran{0, "editions: off -> on\n", ""}));
    EXPECT_EQ(readfile(kSettingsFile), storesettingstext({true}));
    EXPECT_EQ(thbooks("setting editions ON"), (ran{0, "editions: on, as it was\n", ""}));
    EXPECT_EQ(thbooks("import second.csv"), (ran{0, "second.csv: 1 book stored\n", ""}));
    EXPECT_EQ(thbooks("--csv find Pride").out,
              "ISBN,TITLE,AUTHOR,PUBLISHER,PRICE,ONHAND,ONORDER,REORDER,SOURCE,COMMENT\r\n"
              "9780553213102,Pride and Prejudice,Austen,,,,,,,\r\n"
              "0141439513,Pride and Prejudice,Austen,,,,,,,\r\n")
        << "every edition, found by its title (the last added first, as the index links it)";
    EXPECT_EQ(store_programs::thcheck(), (store_programs::result{0, ""}));
    // The ISBN alone is the duplicate test now, in either form.
    writefile("third.csv", "ISBN,TITLE\n0553213105,Pride and Prejudice\n");
    EXPECT_EQ(thbooks("import third.csv").err,
              "third.csv:2: Duplicate ISBN 0553213105\n"
              "thbooks: third.csv: --update changes the stored books of such rows\n");

    EXPECT_EQ(thbooks("setting editions off"),
              (ran{0,
                   "editions: on -> off\n"
                   "1 title is shared by several books: they stay, and no new book may share a "
                   "title\n",
                   ""}));
    // With editions off, equal titles are the check's finding again, both books kept, and
    // every start says so with the ways to settle it.
    const std::string shared = "Th.002: live records 0 and 1 share the key \"Pride and Prejudice\"";
    EXPECT_EQ(store_programs::thcheck(), (store_programs::result{1, shared + "\n"}));
    const std::string said = shared +
                             "; both kept: `thbooks show --record N` shows each, `thbooks delete "
                             "--record N` or `thbooks edit --record N` settles it, or `thbooks "
                             "setting editions on` lets books share a title";
    // Nothing stored is refused: a book of a shared title is still edited.
    EXPECT_EQ(thbooks("edit 0141439513 price=9.99"),
              (ran{0, "0141439513: Price: (empty) -> 9.99\n", "thbooks: " + said + "\n"}));
    writefile("fourth.csv", "ISBN,TITLE\n9780141040349,Pride and Prejudice\n");
    EXPECT_EQ(thbooks("import fourth.csv").err,
              "thbooks: " + said + "\nfourth.csv:2: Duplicate TITLE Pride and Prejudice\n");
    bookstore s;
    bookstore::opening o = s.open();
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(s.count(), 2);
    EXPECT_EQ(o.repaired, std::vector<std::string>{"tomehold: " + said});
}

// A settings file that says anything but the settings is said by every program on the store,
// with the line and what is wrong, and the store is not used: it is never read as the
// defaults. thbooks setting writes it anew.
TEST_F(Setting, ADamagedSettingsFileIsAClearErrorInEveryProgramAndWrittenAnewOnRequest) {
    makestore({{"0-14-143951-3", "Emma"}});
    struct {
        std::string text;
        const char* why;
    } cases[] = {
        {"editions = yes\n", "TH.INI: line 1: editions is on or off, not \"yes\""},
        {"; the settings\ncolour = red\n",
         "TH.INI: line 2: no setting \"colour\" (the settings are editions)"},
        {"editions = on\neditions = off\n", "TH.INI: line 2: editions is set a second time"},
        {"; nothing set\n", "TH.INI: editions is not set"},
        {"", "TH.INI: editions is not set"},
        {"editions\n", "TH.INI: line 1: not NAME = VALUE"},
        {std::string("edit\0ons = on\n", 14), "TH.INI: line 1: holds bytes that are not text"},
        {std::string(5000, ';'), "TH.INI: 5000 bytes, more than a settings file holds"},
    };
    const std::string remedy = std::string("; ") + kSettingsRemedy + "\n";
    for (const auto& c : cases) {
        writefile(kSettingsFile, c.text);
        const std::string line = std::string(c.why) + remedy;
        EXPECT_EQ(thbooks("edit 0141439513 price=1"), (ran{2, "", "thbooks: " + line}));
        EXPECT_EQ(store_programs::thcheck(), (store_programs::result{2, line}));
        bookstore s;
        bookstore::opening o = s.open();
        EXPECT_FALSE(o.ok);
        EXPECT_EQ(std::string(o.text), "tomehold: " + line);
        EXPECT_EQ(readfile(kSettingsFile), c.text) << "left as it is";
    }
    EXPECT_EQ(thbooks("setting"), (ran{2, "", "thbooks: " + std::string(cases[7].why) + remedy}));
    EXPECT_EQ(thbooks("setting editions on"),
              (ran{0,
                   "TH.INI was damaged (TH.INI: 5000 bytes, more than a settings file holds); "
                   "written anew\n"
                   "editions: ? -> on\n",
                   ""}));
    EXPECT_EQ(readfile(kSettingsFile), storesettingstext({true}));
    // What a shop may write by hand is read: any case, spaces, comments, a CRLF file.
    writefile(kSettingsFile, "# mine\r\n\r\n  EDITIONS =  Off \r\n");
    EXPECT_EQ(thbooks("setting editions"), (ran{0, "editions: off\n", ""}));
    EXPECT_EQ(
        thbooks("setting colour"),
        (ran{2, "", "thbooks: setting: no setting \"colour\" (the settings are editions)\n"}));
    EXPECT_EQ(thbooks("setting editions maybe"),
              (ran{2, "", "thbooks: setting: editions is on or off, not \"maybe\"\n"}));
}

}  // namespace
