// Book Reports on the scripted host: the Re-Order and Inventory Reports of a small store whose
// answers are written here, shown in the viewer and saved beside the books as text and CSV;
// the names the saving takes (never over a file that exists), and a saving that fails.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/tomehold/store_fixtures.h"
#include "tests/tomehold/tomehold_support.h"
#include "tomehold/bookapp.h"
#include "tomehold/reportfiles.h"

namespace {

using store_fixture::bookbytes;
using tomehold_test::boot;
using tomehold_test::row;
using tomehold_test::shows;

// The viewer's text starts at screen column 3 of row 4.
constexpr int textx = 3, firstline = 4;

class Reports : public tomehold_test::workdir {
  protected:
    // Six books: one to order, one on order enough, one without copies but one on order,
    // one without a reorder point, one priced "free", one whose count is no number.
    void shelf() {
        std::vector<std::string> recs;
        for (const auto& b : std::vector<std::vector<std::string>>{
                 {"1111111111", "Alpha", "", "", "10.00", "1", "0", "3"},
                 {"2222222222", "Beta", "", "", "$4.50", "5", "0", "2"},
                 {"3333333333", "Gamma", "", "", "free", "", "1", "1"},
                 {"4444444444", "Delta", "", "", "7", "2.5", "0", ""},
                 {"5555555555", "Epsilon", "", "", "free", "1", "", ""},
                 {"6666666666", "Zeta", "", "", "3", "lots", "", "4"}}) {
            const bookrecord r = bookbytes(b);
            recs.emplace_back(r.bytes, kBookRecordLen);
        }
        store_fixture::maketable(store_fixture::booklayout(), recs);
    }
    static std::string day() {
        const int32_t d = todaydate();
        char s[16];
        std::snprintf(s, sizeof s, "%04d-%02d-%02d", int(d / 10000), int(d / 100 % 100),
                      int(d % 100));
        return s;
    }
};

const std::vector<std::string> reordertext = {
    "ISBN        Title  On hand  On order  Reorder point  To order",
    "1111111111  Alpha        1         0              3         2",
    "3333333333  Gamma                  1              1         0",
};
const char* const reordercsv =
    "ISBN,TITLE,ONHAND,ONORDER,REORDER,TOORDER\r\n"
    "1111111111,Alpha,1,0,3,2\r\n"
    "3333333333,Gamma,,1,1,0\r\n";
const std::vector<std::string> inventorytext = {
    "ISBN        Title  On hand  Price  Value",
    "1111111111  Alpha        1  10.00  10.00",
    "2222222222  Beta         5  $4.50  22.50",
    "4444444444  Delta      2.5      7  17.50",
    "",
    "Total: 3 books, 8.5 copies",
    "Value without a currency sign: 27.50, of 2 books, 3.5 copies",
    "Value in $: 22.50, of 1 book, 5 copies",
    "",
    "Prices that cannot be read as money, not counted in the totals:",
    "ISBN        Title    On hand  Price",
    "5555555555  Epsilon        1  free",
};
const char* const inventorycsv =
    "ISBN,TITLE,ONHAND,PRICE,VALUE\r\n"
    "1111111111,Alpha,1,10.00,10.00\r\n"
    "2222222222,Beta,5,$4.50,22.50\r\n"
    "4444444444,Delta,2.5,7,17.50\r\n"
    "5555555555,Epsilon,1,free,\r\n";
const char* const leftout = "6666666666: Books on Hand is not a number (\"lots\"); left out";

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

// The viewer's line on screen row y, its trailing spaces off.
std::string shown(const pc::scripted_host& h, int y) {
    std::string s = row(h, y).substr(textx - 1, 76);
    return s.erase(s.find_last_not_of(' ') + 1);
}

// The report's lines on the screen, then a blank line and the line of the book left out
// (on the screen alone); the saved files are thbooks's text and CSV.
TEST_F(Reports, EachReportShowsItsAnswerAndSavesItAsTextAndCsv) {
    const struct {
        const char* key;
        const char* title;
        const char* stem;
        const std::vector<std::string>& text;
        const char* csv;
    } cases[] = {
        {"r", " Re-Order Report ", "reorder", reordertext, reordercsv},
        {"i", " Inventory Report ", "inventory", inventorytext, inventorycsv},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stem);
        shelf();
        pc::scripted_host h;
        h.key(c.key);
        h.check(
            [&h, &c] {
                EXPECT_TRUE(shows(h, c.title));
                for (size_t i = 0; i < c.text.size(); ++i)
                    EXPECT_EQ(shown(h, firstline + int(i)), c.text[i]) << "line " << i + 1;
                const int after = firstline + int(c.text.size());
                EXPECT_EQ(shown(h, after), "");
                EXPECT_EQ(shown(h, after + 1), leftout);
                // The column heads in the heading colours (yellow on blue), a row in the text's.
                EXPECT_EQ(h.attr(textx, firstline), 0x1E);
                EXPECT_EQ(h.attr(textx, firstline + 1), 0x1F);
            },
            "shown");
        h.key("Alt+S");
        const std::string name = std::string(c.stem) + "-" + day();
        h.check(
            [&h, name] {
                EXPECT_TRUE(shows(h, "The report is saved beside the books as"));
                EXPECT_TRUE(shows(h, name + ".txt"));
                EXPECT_TRUE(shows(h, name + ".csv"));
            },
            "saved");
        h.key("Enter").key("Esc").key("m");
        ASSERT_EQ(h.run([&] {
            boot();
            bookapp app;
            app.goreports();
        }),
                  "");
        EXPECT_EQ(store_fixture::readfile(name + ".txt"), joined(c.text));
        EXPECT_EQ(store_fixture::readfile(name + ".csv"), c.csv);
        for (const char* f : {"TH.DBF", "Th.001", "Th.002", "TH.SEL"}) std::filesystem::remove(f);
    }
}

// The mouse: the wheel scrolls the text, a click on Save saves, the close box leaves.
TEST_F(Reports, TheMouseScrollsSavesAndCloses) {
    std::vector<std::string> recs;
    for (int i = 1; i <= 40; ++i) {
        char isbn[16], title[16];
        std::snprintf(isbn, sizeof isbn, "%010d", i);
        std::snprintf(title, sizeof title, "Book %02d", i);
        const bookrecord r = bookbytes({isbn, title, "", "", "1.00", "1"});
        recs.emplace_back(r.bytes, kBookRecordLen);
    }
    store_fixture::maketable(store_fixture::booklayout(), recs);
    pc::scripted_host h;
    h.key("i");
    h.wheel(40, 10, 1);
    h.check([&] { EXPECT_EQ(shown(h, firstline).substr(0, 19), "0000000003  Book 03"); },
            "a wheel step, 3 lines");
    const std::string name = "inventory-" + day();
    h.click(28, 22);  // Save, on row 22 of 25
    h.check([&] { EXPECT_TRUE(shows(h, name + ".csv")); }, "saved");
    h.key("Enter");
    h.click(3, 2);  // the close box
    h.check([&] { EXPECT_TRUE(shows(h, " Report Menu ")); }, "left");
    h.key("m");
    ASSERT_EQ(h.run([&] {
        boot();
        bookapp app;
        app.goreports();
    }),
              "");
    EXPECT_TRUE(std::filesystem::exists(name + ".txt"));
}

// The first pair of names of which neither is taken; what was there stays as it was.
TEST_F(Reports, ASavedReportTakesTheFirstFreePairOfNames) {
    const struct {
        std::vector<std::string> there;  // files (a name ending in / a folder)
        const char* saved;
    } cases[] = {
        {{}, "usage-2027-01-31"},
        {{"usage-2027-01-31.txt"}, "usage-2027-01-31-2"},
        {{"usage-2027-01-31.csv"}, "usage-2027-01-31-2"},
        {{"usage-2027-01-31.txt", "usage-2027-01-31-2.csv"}, "usage-2027-01-31-3"},
        {{"usage-2027-01-31.txt/"}, "usage-2027-01-31-2"},
    };
    for (const auto& c : cases) {
        const std::string dir = "case" + std::to_string(&c - cases);
        std::filesystem::create_directory(dir);
        ASSERT_EQ(chdir(dir.c_str()), 0);
        for (const std::string& f : c.there) {
            if (f.back() == '/') {
                std::filesystem::create_directory(f.substr(0, f.size() - 1));
            } else {
                store_fixture::writefile(f, "kept");
            }
        }
        const savedreport r = savereport("usage", 20270131, "text\n", "csv\r\n");
        EXPECT_TRUE(r.ok) << r.why;
        EXPECT_EQ(r.text, std::string(c.saved) + ".txt");
        EXPECT_EQ(r.csv, std::string(c.saved) + ".csv");
        EXPECT_EQ(store_fixture::readfile(r.text), "text\n");
        EXPECT_EQ(store_fixture::readfile(r.csv), "csv\r\n");
        for (const std::string& f : c.there) {
            if (f.back() != '/') EXPECT_EQ(store_fixture::readfile(f), "kept") << f;
        }
        size_t files = 0;
        for (const auto& e : std::filesystem::directory_iterator(".")) {
            (void)e;
            ++files;
        }
        EXPECT_EQ(files, c.there.size() + 2) << "no file of the saving left beside them";
        ASSERT_EQ(chdir(".."), 0);
    }
}

// A folder that takes no new file: the saving says why and leaves nothing.
TEST_F(Reports, ASavingThatFailsSaysWhyAndLeavesNoFile) {
    store_fixture::permissions_apply plain;
    ASSERT_TRUE(plain.ok());
    ASSERT_EQ(chmod(".", 0555), 0);
    const savedreport r = savereport("reorder", 20270131, "text\n", "csv\r\n");
    chmod(".", 0755);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.why, "reorder-2027-01-31: Permission denied");
    EXPECT_TRUE(std::filesystem::is_empty("."));
}

}  // namespace
