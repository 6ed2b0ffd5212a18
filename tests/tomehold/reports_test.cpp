// Book Reports on the scripted host: the Re-Order, Inventory and Usage Reports of a small store
// whose answers are written here, shown in the viewer and saved beside the books as text and
// CSV; the Usage Report's period, as given and as typed, and the periods refused; the names the
// saving takes (never over a file that exists), and a saving that fails.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/tomehold/store_fixtures.h"
#include "tests/tomehold/tomehold_support.h"
#include "tomehold/bookapp.h"
#include "tomehold/reportfiles.h"
#include "tomehold/store/bookstore.h"
#include "tomehold/store/translog.h"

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
    // one without a reorder point, one priced "free", one whose count is no number. Padded,
    // the fields' rest is spaces, as dBASE and the store pad them; else zero bytes.
    void shelf(bool padded = false) {
        std::vector<std::string> recs;
        for (const auto& b : std::vector<std::vector<std::string>>{
                 {"1111111111", "Alpha", "", "", "10.00", "1", "0", "3"},
                 {"2222222222", "Beta", "", "", "$4.50", "5", "0", "2"},
                 {"3333333333", "Gamma", "", "", "free", "", "1", "1"},
                 {"4444444444", "Delta", "", "", "7", "2.5", "0", ""},
                 {"5555555555", "Epsilon", "", "", "free", "1", "", ""},
                 {"6666666666", "Zeta", "", "", "3", "lots", "", "4"}}) {
            bookrecord r = bookbytes(b);
            if (padded) std::replace(std::begin(r.bytes), std::end(r.bytes), '\0', ' ');
            recs.emplace_back(r.bytes, kBookRecordLen);
        }
        store_fixture::maketable(store_fixture::booklayout(), recs);
    }
    // The shelf's transactions, as the counter would make them, a kind, copies and day each.
    struct made {
        int32_t recno;
        const char* isbn;
        txkind kind;
        int copies;
        int32_t date;
    };
    static void transact(const std::vector<made>& list) {
        bookstore s;
        ASSERT_TRUE(s.open().ok);
        for (const made& m : list) {
            bookstore::transaction t;
            t.kind = m.kind;
            t.copies = m.copies * 10;
            t.when = {m.date, 12 * 3600};
            const bookstore::transacted r = s.transact(m.recno, m.isbn, t);
            ASSERT_EQ(r.done, 1) << m.isbn << " " << m.date << ": " << r.text;
        }
    }
    // January 2025 at the counter: Delta sells 3 after a delivery of 4, Beta 3 of which one
    // comes back, Alpha its only copy; Gamma's order, a sale in December and one in February
    // are no sales of the month.
    void january() {
        shelf(true);
        transact({{3, "4444444444", txkind::receipt, 4, 20250105},
                  {3, "4444444444", txkind::sale, 3, 20250125},
                  {1, "2222222222", txkind::sale, 3, 20250110},
                  {1, "2222222222", txkind::customerreturn, 1, 20250120},
                  {1, "2222222222", txkind::sale, 1, 20250215},
                  {0, "1111111111", txkind::sale, 1, 20250103},
                  {2, "3333333333", txkind::order, 3, 20250106},
                  {4, "5555555555", txkind::sale, 1, 20241231}});
    }
    static int32_t daysago(int32_t n) { return dayofnumber(daynumber(todaydate()) - n); }
    static std::string day() { return datetext(todaydate()); }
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
// January 2025, 30 days: sold per month is what was sold; on hand now, Delta 2.5 + 4 - 3, Beta
// 5 - 3 + 1 - 1, Alpha none.
const std::vector<std::string> usagetext = {
    "Usage from 2025-01-01 to 2025-01-30 (30 days)",
    "ISBN        Title  Sold  Per month  On hand  Months left",
    "4444444444  Delta     3        3.0      3.5          1.2",
    "2222222222  Beta      2        2.0        2          1.0",
    "1111111111  Alpha     1        1.0        0          0.0",
};
const char* const usagecsv =
    "ISBN,TITLE,SOLD,PERMONTH,ONHAND,MONTHSLEFT\r\n"
    "4444444444,Delta,3,3.0,3.5,1.2\r\n"
    "2222222222,Beta,2,2.0,2,1.0\r\n"
    "1111111111,Alpha,1,1.0,0,0.0\r\n";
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

// The period's form in the keys a user types: each field emptied (Ctrl+Y) and typed, Enter
// from From to To, and Enter in To to make the report.
void typeperiod(pc::scripted_host& h, const std::string& from, const std::string& to) {
    h.key("Ctrl+Y").type(from).key("Enter").key("Ctrl+Y").type(to).key("Enter");
}

void goreports() {
    boot();
    bookapp app;
    app.goreports();
}

// The Usage Report: its form first, with the last 90 days; the report of the period typed on
// the screen, its heading and column heads in the heading colours, and saved as thbooks writes
// it (the same text and CSV).
TEST_F(Reports, TheUsageReportOfATypedPeriodShowsItsAnswerAndSavesIt) {
    january();
    pc::scripted_host h;
    h.key("u");
    h.check(
        [&h] {
            EXPECT_TRUE(shows(h, " Usage Report "));
            EXPECT_TRUE(shows(h, "From : " + datetext(daysago(89))));
            EXPECT_TRUE(shows(h, "To   : " + day()));
        },
        "the last 90 days to begin with");
    typeperiod(h, "2025-01-01", "2025-01-30");
    h.check(
        [&h] {
            for (size_t i = 0; i < usagetext.size(); ++i)
                EXPECT_EQ(shown(h, firstline + int(i)), usagetext[i]) << "line " << i + 1;
            EXPECT_EQ(shown(h, firstline + int(usagetext.size())), "");
            EXPECT_EQ(h.attr(textx, firstline), 0x1E) << "the heading";
            EXPECT_EQ(h.attr(textx, firstline + 1), 0x1E) << "the column heads";
            EXPECT_EQ(h.attr(textx, firstline + 2), 0x1F) << "a book";
        },
        "shown");
    h.key("Alt+S");
    const std::string name = "usage-" + day();
    h.check([&h, name] { EXPECT_TRUE(shows(h, name + ".csv")); }, "saved");
    h.key("Enter").key("Esc").key("m");
    ASSERT_EQ(h.run(goreports), "");
    EXPECT_EQ(store_fixture::readfile(name + ".txt"), joined(usagetext));
    EXPECT_EQ(store_fixture::readfile(name + ".csv"), usagecsv);
}

// The period as given (the last 90 days, today's among them), one day longer, and one without
// a sale; OK by Enter in To or by Alt+O.
TEST_F(Reports, TheUsageReportIsOfThePeriodGivenOrTyped) {
    shelf(true);
    transact({{1, "2222222222", txkind::sale, 3, daysago(89)},
              {0, "1111111111", txkind::sale, 1, daysago(90)},
              {3, "4444444444", txkind::sale, 1, todaydate()}});
    const std::string ninety = datetext(daysago(89)), longer = datetext(daysago(90));
    const struct {
        const char* name;
        std::vector<std::string> keys;  // Ctrl+Y and a text typed
        std::vector<std::string> lines;
    } cases[] = {
        {"as given",
         {"Enter", "Enter"},
         {"Usage from " + ninety + " to " + day() + " (90 days)",
          "ISBN        Title  Sold  Per month  On hand  Months left",
          "2222222222  Beta      3        1.0        2          2.0",
          "4444444444  Delta     1        0.3      1.5          4.5", ""}},
        {"a day longer",
         {"Ctrl+Y", longer, "Alt+O"},
         {"Usage from " + longer + " to " + day() + " (91 days)",
          "ISBN        Title  Sold  Per month  On hand  Months left",
          "2222222222  Beta      3        1.0        2          2.0",
          "1111111111  Alpha     1        0.3        0          0.0",
          "4444444444  Delta     1        0.3      1.5          4.5", ""}},
        {"no sale",
         {"Ctrl+Y", "2025-03-01", "Enter", "Ctrl+Y", "2025-03-31", "Enter"},
         {"No book was sold from 2025-03-01 to 2025-03-31 (31 days).", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pc::scripted_host h;
        h.key("u");
        for (const std::string& k : c.keys) {
            if (k.find('-') == 4 && k.size() == 10) {
                h.type(k);
            } else {
                h.key(k);
            }
        }
        h.check(
            [&h, &c] {
                for (size_t i = 0; i < c.lines.size(); ++i)
                    EXPECT_EQ(shown(h, firstline + int(i)), c.lines[i]) << "line " << i + 1;
            },
            "shown");
        h.key("Esc").key("m");
        ASSERT_EQ(h.run(goreports), "");
    }
}

// A day that is not one, or a period that ends before it begins, is refused in words and the
// form keeps what was typed; Esc then leaves without a report.
TEST_F(Reports, AUsagePeriodThatIsNoneIsRefusedAndKept) {
    shelf();
    const struct {
        const char* from;
        const char* to;
        const char* words;
    } cases[] = {
        {"2025-02-30", "2025-03-01", "From: \"2025-02-30\" is not a day; type it as YYYY-MM-DD"},
        {"2025-01-01", "01/31/2025", "To: \"01/31/2025\" is not a day; type it as YYYY-MM-DD"},
        {"2025-01-01", "", "To: \"\" is not a day; type it as YYYY-MM-DD"},
        {"2025-03-01", "2025-02-28",
         "The period ends before it begins: From 2025-03-01 is after To 2025-02-28"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        pc::scripted_host h;
        h.key("u");
        typeperiod(h, c.from, c.to);
        h.check(
            [&h, &c] {
                EXPECT_TRUE(shows(h, " Error Message "));
                EXPECT_TRUE(shows(h, c.words));
            },
            "refused");
        h.key("Enter");
        h.check(
            [&h, &c] {
                EXPECT_FALSE(shows(h, " Error Message "));
                EXPECT_TRUE(shows(h, std::string("From : ") + c.from));
                EXPECT_TRUE(shows(h, std::string("To   : ") + c.to));
            },
            "kept");
        h.key("Esc").key("m");
        ASSERT_EQ(h.run(goreports), "");
    }
    for (const auto& e : std::filesystem::directory_iterator("."))
        EXPECT_NE(e.path().filename().string().substr(0, 6), "usage-") << "no report saved";
}

// A damaged record of the transactions table is left out and said after the report; the
// others are still counted.
TEST_F(Reports, ADamagedTransactionIsLeftOutAndSaid) {
    january();
    {
        // The first record (Delta's delivery): its day made no day.
        std::FILE* f = std::fopen(kLogFile, "r+b");
        ASSERT_NE(f, nullptr);
        const long first = 32 + 32 * kLogFields + 1;
        ASSERT_EQ(std::fseek(f, first + 1, SEEK_SET), 0);
        ASSERT_EQ(std::fwrite("2025x1y5", 1, 8, f), 8u);
        std::fclose(f);
    }
    pc::scripted_host h;
    h.key("u");
    typeperiod(h, "2025-01-01", "2025-01-30");
    h.check(
        [&h] {
            for (size_t i = 0; i < usagetext.size(); ++i)
                EXPECT_EQ(shown(h, firstline + int(i)), usagetext[i]) << "line " << i + 1;
            EXPECT_EQ(shown(h, firstline + int(usagetext.size()) + 1),
                      "THLOG.DBF: 1 damaged record left out");
        },
        "shown");
    h.key("Esc").key("m");
    ASSERT_EQ(h.run(goreports), "");
}

// A transactions table that cannot be read as one when the report is asked for (put there
// by another program while tomehold runs): an Error Message says why, and no report shows.
TEST_F(Reports, ATransactionsTableThatCannotBeReadIsSaid) {
    january();
    pc::scripted_host h;
    h.key("u");
    h.check(
        [] {
            store_fixture::writefile("THLOG.new", "not a table");
            ASSERT_EQ(std::rename("THLOG.new", kLogFile), 0);
        },
        "replaced");
    h.key("Enter").key("Enter");
    h.check(
        [&h] {
            EXPECT_TRUE(shows(h, " Error Message "));
            EXPECT_TRUE(shows(h, "No Usage Report: THLOG.DBF"));
            EXPECT_FALSE(shows(h, "Alt+S: save"));
        },
        "said");
    h.key("Enter").key("m");
    ASSERT_EQ(h.run(goreports), "");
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
            if (f.back() != '/') {
                EXPECT_EQ(store_fixture::readfile(f), "kept") << f;
            }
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
