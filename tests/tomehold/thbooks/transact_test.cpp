// thbooks's counter transactions as a user runs them: sell, receive, return, order and count
// with the line each says and the counts after, THLOG.DBF as an independent dBASE reader
// (dbfread) reads it, a sale beyond stock, the refusals (nothing written), edit's relative
// counts recorded as counts, the log listed by days, and the usage report against a small
// fixture whose answer is written here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/storage/independent_reader.h"
#include "tests/support/temp_workdir.h"
#include "tests/tomehold/store_fixtures.h"
#include "tests/tomehold/thbooks/thbooks_support.h"

namespace {

using thbooks_test::makestore;
using thbooks_test::ran;
using thbooks_test::thbooks;

class Transactions : public test_support::temp_workdir {
  protected:
    void SetUp() override {
        temp_workdir::SetUp();
        makestore({
            {"0-201-63361-2", "Design Patterns", "Gamma", "", "$49.95", "5", "3", "4"},
            {"0-13-110362-8", "The C Programming Language", "Kernighan", "", "39.50", "2", "", "1"},
            {"3-86680-192-0", "Größe und Grenzen", "Müller", "", "12,00", "", "", ""},
        });
    }
};

// THLOG.DBF as dbfread reads it, one line a record: the values as Python prints them, the
// time only checked to be one.
std::string dbfreadlog() {
    return test_support::command_output(
        "/usr/bin/python3 -c '\n"
        "import re, dbfread\n"
        "t = dbfread.DBF(\"THLOG.DBF\", load=True)\n"
        "for r in t.records:\n"
        "    v = dict(r)\n"
        "    v[\"TIME\"] = \"time\" if re.fullmatch(r\"\\d\\d:\\d\\d:\\d\\d\", v[\"TIME\"]) else "
        "v[\"TIME\"]\n"
        "    print(\"|\".join(str(x) for x in v.values()))\n"
        "' 2>&1");
}

// The counts of the book of this ISBN as `show` tells them.
std::string counts(const std::string& isbn) {
    const ran r = thbooks("--csv show " + isbn);
    return r.out;
}

TEST_F(Transactions, EachKindSaysWhatChangedAndIsInTheBookAndTheLog) {
    struct {
        const char* args;
        ran want;
    } steps[] = {
        {"sell 0-201-63361-2", {0, "0-201-63361-2: Sale of 1 copy: Books on Hand 5 -> 4\n", ""}},
        {"sell 0-201-63361-2 2 --price 45.00 --date 2025-01-10",
         {0, "0-201-63361-2: Sale of 2 copies: Books on Hand 4 -> 2\n", ""}},
        {"receive 0-201-63361-2 4",
         {0,
          "0-201-63361-2: Receipt of an order of 4 copies: Books on Hand 2 -> 6, Books on Order "
          "3 -> 0\n",
          ""}},
        {"return 0-13-110362-8 --date 2025-01-11",
         {0, "0-13-110362-8: Return by a customer of 1 copy: Books on Hand 2 -> 3\n", ""}},
        {"order 3-86680-192-0 10",
         {0, "3-86680-192-0: Order placed of 10 copies: Books on Order (empty) -> 10\n", ""}},
        {"receive 3-86680-192-0 4",
         {0,
          "3-86680-192-0: Receipt of an order of 4 copies: Books on Hand (empty) -> 4, Books on "
          "Order 10 -> 6\n",
          ""}},
        {"count 0-13-110362-8 7 --date 2025-01-12",
         {0, "0-13-110362-8: Count after a stock-take of 7 copies: Books on Hand 3 -> 7\n", ""}},
        {"count 0-13-110362-8 0",
         {0, "0-13-110362-8: Count after a stock-take of 0 copies: Books on Hand 7 -> 0\n", ""}},
    };
    for (const auto& s : steps) EXPECT_EQ(thbooks(s.args), s.want) << s.args;
    const std::string today = test_support::command_output("date +%F");
    const std::string d = today.substr(0, 10);
    if (storagetest::have_dbfread()) {
        EXPECT_EQ(dbfreadlog(), d +
                                    "|time|0201633612|SALE|1|$49.95|4|3\n"
                                    "2025-01-10|time|0201633612|SALE|2|45.00|2|3\n" +
                                    d +
                                    "|time|0201633612|RECEIPT|4|$49.95|6|0\n"
                                    "2025-01-11|time|0131103628|RETURN|1|39.50|3|None\n" +
                                    d + "|time|3866801920|ORDER|10|12,00|None|10\n" + d +
                                    "|time|3866801920|RECEIPT|4|12,00|4|6\n"
                                    "2025-01-12|time|0131103628|COUNT|7|39.50|7|None\n" +
                                    d + "|time|0131103628|COUNT|0|39.50|0|None\n");
    }
    EXPECT_EQ(counts("0-201-63361-2"),
              "ISBN,TITLE,AUTHOR,PUBLISHER,PRICE,ONHAND,ONORDER,REORDER,SOURCE,COMMENT\r\n"
              "0201633612,Design Patterns,Gamma,,$49.95,6,0,4,,\r\n");
    EXPECT_EQ(test_support::command_output(std::string(THCHECK_PATH) + " 2>&1"), "");
}

TEST_F(Transactions, ASaleBeyondStockIsRefusedUnlessMeant) {
    const std::string table = store_fixture::readfile("TH.DBF"),
                      log = store_fixture::readfile("THLOG.DBF");
    EXPECT_EQ(thbooks("sell 0-13-110362-8 3"),
              (ran{1, "",
                   "thbooks: 0-13-110362-8: only 2 copies on hand, 3 copies to sell: not sold "
                   "(--beyond-stock sells them all the same)\n"}));
    EXPECT_EQ(store_fixture::readfile("TH.DBF"), table);
    EXPECT_EQ(store_fixture::readfile("THLOG.DBF"), log);
    EXPECT_EQ(thbooks("sell 0-13-110362-8 3 --beyond-stock"),
              (ran{0, "0-13-110362-8: Sale of 3 copies: Books on Hand 2 -> -1\n", ""}));
}

TEST_F(Transactions, ARefusalChangesNothing) {
    const std::string copies = "thbooks: SALE: COPIES must be a whole number from 1 to 999\n";
    struct {
        const char* args;
        ran want;
    } cases[] = {
        {"sell 0-201-63361-2 0", {2, "", copies}},
        {"sell 0-201-63361-2 1000", {2, "", copies}},
        {"sell 0-201-63361-2 1.5", {2, "", copies}},
        {"sell 0-201-63361-2 -- -1", {2, "", copies}},
        {"sell 0-201-63361-2 --date 2025-02-30",
         {2, "", "thbooks: --date takes a day as YYYY-MM-DD, not \"2025-02-30\"\n"}},
        {"sell 0-201-63361-2 --price 123456789",
         {1, "", "thbooks: 0-201-63361-2: Price is too long: 9 characters, at most 7 fit\n"}},
        {"sell 9-999-99999-9", {1, "", "thbooks: 9-999-99999-9: no book with this ISBN\n"}},
        {"receive 0-201-63361-2 998",
         {1, "",
          "thbooks: 0-201-63361-2: Books on Hand would be 1003, beyond what its field holds "
          "(-99.9 to 999.9)\n"}},
        {"receive 0-201-63361-2 --beyond-stock",
         {2, "", "thbooks: receive takes no --beyond-stock\n"}},
        {"count 0-201-63361-2", {2, "", "thbooks: count takes ISBN COPIES\n"}},
    };
    const std::string table = store_fixture::readfile("TH.DBF"),
                      log = store_fixture::readfile("THLOG.DBF");
    for (const auto& c : cases) {
        ran r = thbooks(c.args);
        // A wrong command line is said in its first line; the usage text follows.
        if (c.want.status == 2) r.err = r.err.substr(0, r.err.find('\n') + 1);
        EXPECT_EQ(r, c.want) << c.args;
    }
    EXPECT_EQ(store_fixture::readfile("TH.DBF"), table);
    EXPECT_EQ(store_fixture::readfile("THLOG.DBF"), log);
}

TEST_F(Transactions, EditTakesRelativeCountsAndRecordsThemAsCounts) {
    EXPECT_EQ(thbooks("edit 0-201-63361-2 onhand-=1 'Books on Order+=5'"),
              (ran{0,
                   "0-201-63361-2: Books on Hand: 5 -> 4\n"
                   "0-201-63361-2: Books on Order: 3 -> 8\n",
                   ""}));
    EXPECT_EQ(thbooks("edit 3-86680-192-0 onhand+=2.5"),
              (ran{0, "3-86680-192-0: Books on Hand: (empty) -> 2.5\n", ""}));
    EXPECT_EQ(thbooks("edit 0-201-63361-2 title+=1"),
              (ran{2, "",
                   "thbooks: edit: \"title+=1\": += and -= change a count (Books on Hand, Books "
                   "on Order, Reorder Point)\n"}));
    EXPECT_EQ(thbooks("edit 0-201-63361-2 onhand-=two"),
              (ran{1, "", "thbooks: 0-201-63361-2: Books on Hand -= takes a number (two)\n"}));
    EXPECT_EQ(thbooks("edit 0-201-63361-2 onhand+=996"),
              (ran{1, "",
                   "thbooks: 0-201-63361-2: Books on Hand must be a number from -99.9 to 999.9, "
                   "one decimal at most\n"}));
    // A price alone is no transaction; the counts are, as counts, never as sales.
    EXPECT_EQ(thbooks("edit 0-201-63361-2 price=40.00").status, 0);
    ran log = thbooks("--csv log");
    ASSERT_EQ(log.status, 0) << log;
    const std::string d = test_support::command_output("date +%F").substr(0, 10);
    std::string plain;
    for (size_t at = 0; at < log.out.size();) {
        const size_t nl = log.out.find('\n', at);
        std::string line = log.out.substr(at, nl - at);
        // The time of day left out: the transaction's own.
        if (line.size() > 20 && line[10] == ',') line.erase(11, 9);
        plain += line + "\n";
        at = nl + 1;
    }
    EXPECT_EQ(plain, "DATE,TIME,ISBN,KIND,COPIES,PRICE,ONHAND,ONORDER\r\n" + d +
                         ",0201633612,COUNT,4,$49.95,4,8\r\n" + d +
                         ",3866801920,COUNT,2.5,\"12,00\",2.5,\r\n");
    EXPECT_EQ(thbooks("report usage").out,
              "No book was sold from " +
                  test_support::command_output("date -d '89 days ago' +%F").substr(0, 10) + " to " +
                  d + " (90 days).\n");
}

TEST_F(Transactions, TheUsageReportOfAPeriodAndTheLogOfItsDays) {
    // January 2025: Design Patterns sells 6 and gets 1 back, the C book sells 2, Größe 3 of
    // which 1 in February; deliveries, orders and counts are no sales.
    const char* const made[] = {
        "receive 0-201-63361-2 10 --date 2025-01-02", "sell 0-201-63361-2 2 --date 2025-01-03",
        "sell 0-201-63361-2 4 --date 2025-01-20",     "return 0-201-63361-2 1 --date 2025-01-21",
        "sell 0-13-110362-8 2 --date 2025-01-05",     "order 0-13-110362-8 5 --date 2025-01-23",
        "count 3-86680-192-0 5 --date 2025-01-01",    "sell 3-86680-192-0 2 --date 2025-01-15",
        "sell 3-86680-192-0 1 --date 2025-02-02",     "sell 0-201-63361-2 1 --date 2024-12-31",
    };
    for (const char* m : made) ASSERT_EQ(thbooks(m).status, 0) << m;
    // 30 days: per month is what was sold; books that sold as many, by title. On hand now: Design
    // Patterns 5 + 10 - 2 - 4 + 1 - 1 = 9, the C book 0, Größe 5 - 2 - 1 = 2.
    EXPECT_EQ(
        thbooks("report usage --from 2025-01-01 --to 2025-01-30"),
        (ran{0,
             "Usage from 2025-01-01 to 2025-01-30 (30 days)\n"
             "ISBN        Title                       Sold  Per month  On hand  Months left\n"
             "0201633612  Design Patterns                5        5.0        9          1.8\n"
             "3866801920  Größe und Grenzen              2        2.0        2          1.0\n"
             "0131103628  The C Programming Language     2        2.0        0          0.0\n",
             ""}));
    EXPECT_EQ(thbooks("--csv report usage --from 2025-01-15 --to 2025-02-13").out,
              "ISBN,TITLE,SOLD,PERMONTH,ONHAND,MONTHSLEFT\r\n"
              "0201633612,Design Patterns,3,3.0,9,3.0\r\n"
              "3866801920,Größe und Grenzen,3,3.0,2,0.7\r\n");
    EXPECT_EQ(thbooks("report usage --from 2025-03-01 --to 2025-03-31").out,
              "No book was sold from 2025-03-01 to 2025-03-31 (31 days).\n");
    EXPECT_EQ(
        thbooks("report usage --from 2025-03-01 --to 2025-02-01"),
        (ran{2, "", "thbooks: the period ends (2025-02-01) before it begins (2025-03-01)\n"}));
    EXPECT_EQ(thbooks("report usage --days 5 --from 2025-01-01").err.substr(0, 54),
              "thbooks: --days and --from or --to exclude each other\n");
    ran log = thbooks("log --from 2025-01-20 --to 2025-01-21");
    ASSERT_EQ(log.status, 0) << log;
    EXPECT_NE(log.out.find("2025-01-20"), std::string::npos) << log.out;
    EXPECT_NE(log.out.find("RETURN"), std::string::npos) << log.out;
    EXPECT_EQ(log.out.find("2025-01-03"), std::string::npos) << log.out;
    size_t lines = 0;
    for (char c : log.out) lines += c == '\n';
    EXPECT_EQ(lines, 3u) << "a heading and the two days' records";
    EXPECT_EQ(thbooks("log --from 2026-01-01").out, "No transaction in these days.\n");
}

// A book an older tomehold stored with a hyphenated ISBN, its ISBN rewritten to its digits
// between its sales: the usage report sums its sales under both forms as one book, and finds
// it, by the ISBN it holds now.
// A record of THLOG.DBF another program damaged (its day no day) is left out of the log and
// of the usage report, each saying so, with exit status 1; the others are still there.
TEST_F(Transactions, ADamagedRecordOfTheLogIsLeftOutAndSaid) {
    for (const char* t :
         {"sell 0-201-63361-2 --date 2025-01-02", "sell 0-201-63361-2 --date 2025-01-03"})
        ASSERT_EQ(thbooks(t).status, 0) << t;
    std::string log = store_fixture::readfile("THLOG.DBF");
    const size_t first = log.size() - 1 - 2 * 62;
    log.replace(first + 1, 8, "2025-1-2");
    store_fixture::writefile("THLOG.DBF", log);
    ran r = thbooks("--csv log");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "thbooks: THLOG.DBF: record 0 is damaged; left out\n");
    EXPECT_NE(r.out.find("2025-01-03"), std::string::npos) << r.out;
    r = thbooks("--csv report usage --from 2025-01-01 --to 2025-01-30");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "thbooks: THLOG.DBF: 1 damaged record left out\n");
    EXPECT_EQ(r.out,
              "ISBN,TITLE,SOLD,PERMONTH,ONHAND,MONTHSLEFT\r\n"
              "0201633612,Design Patterns,1,1.0,3,3.0\r\n");
}

using OlderStore = test_support::temp_workdir;

TEST_F(OlderStore, AnISBNRecordedInTwoFormsIsOneBookOfTheUsageReport) {
    std::vector<std::string> rec = {"0-201-63361-2", "Design Patterns", "", "", "49.95", "9"};
    std::string bytes;
    for (int f = 0; f < kBookFields; ++f) {
        const std::string v = f < int(rec.size()) ? rec[size_t(f)] : "";
        bytes += v + std::string(size_t(bookfields[f].width) - v.size(), ' ');
    }
    store_fixture::maketable(store_fixture::booklayout(), {bytes});
    ASSERT_EQ(thbooks("sell 0-201-63361-2 2 --date 2025-01-02").status, 0);
    ASSERT_EQ(thbooks("rewrite isbns").status, 0);
    ASSERT_EQ(thbooks("sell 9780201633610 3 --date 2025-01-03").status, 0) << "as its ISBN-13";
    EXPECT_EQ(thbooks("--csv report usage --from 2025-01-01 --to 2025-01-30").out,
              "ISBN,TITLE,SOLD,PERMONTH,ONHAND,MONTHSLEFT\r\n"
              "0201633612,Design Patterns,5,5.0,4,0.8\r\n");
}

}  // namespace
