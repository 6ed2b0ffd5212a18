// The Book Transactions screen through the real program in a pseudo-terminal: a scanned ISBN
// (one burst of digits and Enter) and the book it finds, each kind of transaction by its hot
// key and its line on the status row, a sale beyond stock asked first (Cancel, then OK), the
// day's transactions below, the mouse, a 50-row screen and another colour scheme; then the
// book's counts and THLOG.DBF as dbfread reads it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/demos/demo_support.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_workdir.h"
#include "tests/tomehold/store_fixtures.h"
#include "tomehold/store/bookstore.h"

namespace {

class TransactionsScreen : public test_support::temp_workdir {
  protected:
    void SetUp() override {
        temp_workdir::SetUp();
        bookstore s;
        ASSERT_TRUE(s.open().ok);
        for (const auto& b : books) {
            bookrecord r = store_fixture::bookbytes(b);
            ASSERT_EQ(s.add(r).stored, 1);
        }
    }
    const std::vector<std::vector<std::string>> books = {
        {"0201633612", "Design Patterns", "Gamma", "", "49.95", "5", "3"},
        {"0131103628", "The C Programming Language", "Kernighan", "", "39.00", "2", ""},
    };
};

// From the main menu to the screen, its ISBN field ready.
void opentransactions(e2e::pty_session& s) {
    ASSERT_TRUE(s.wait_for_text("EXit to DOS")) << s.screen_text();
    s.key("t");
    ASSERT_TRUE(s.wait_for_text("Book Transactions")) << s.screen_text();
    ASSERT_TRUE(s.wait_for_text("Today"));
}

// The ISBN as a scanner types it: its digits and Enter in one write.
void scan(e2e::pty_session& s, const std::string& isbn, const std::string& title) {
    ASSERT_TRUE(s.send(isbn + "\r"));
    ASSERT_TRUE(s.wait_for_text(title)) << s.screen_text();
}

bool status(e2e::pty_session& s, const std::string& line) {
    return s.wait_until(
        [&] { return s.row_text(s.rows()).substr(0, line.size() + 1) == " " + line; });
}

void quit(e2e::pty_session& s) {
    s.key("Alt+Q");
    ASSERT_TRUE(s.wait_until([&] { return !s.contains("Today"); }));
    ASSERT_TRUE(s.wait_for_text("EXit to DOS"));
    s.key("x");
    ASSERT_TRUE(s.wait_for_text("Do you really want to exit Tomehold?"));
    s.key("Enter");
    EXPECT_EQ(s.wait_exit().code, 0);
}

// THLOG.DBF as dbfread reads it: kind, copies, on hand, on order, a record a line.
std::string dbfreadlog() {
    return test_support::command_output(
        "/usr/bin/python3 -c '\n"
        "import dbfread\n"
        "for r in dbfread.DBF(\"THLOG.DBF\", load=True).records:\n"
        "    print(r[\"ISBN\"], r[\"KIND\"], r[\"COPIES\"], r[\"PRICE\"], r[\"ONHAND\"], "
        "r[\"ONORDER\"])\n"
        "' 2>&1");
}

TEST_F(TransactionsScreen, EachKindAtTheCounterIsInTheBookAndTheLog) {
    {
        e2e::pty_session s(TOMEHOLD_PATH);
        opentransactions(s);
        scan(s, "0201633612", "Design Patterns");
        EXPECT_TRUE(s.contains("Price 49.95   Books on Hand 5   Books on Order 3"))
            << s.screen_text();
        EXPECT_TRUE(s.contains("Price    : 49.95")) << "the book's price, to accept or change";
        s.key("Alt+A");
        ASSERT_TRUE(status(s, "Sale of 1 copy: Books on Hand 5 -> 4")) << s.screen_text();
        EXPECT_TRUE(s.contains("Books on Hand 4")) << "the book's counts now";
        // Each other kind by its hot key; copies typed over the 1.
        struct {
            const char* key;
            const char* copies;
            const char* kind;
            const char* says;
        } steps[] = {
            {"Alt+R", "4", "Receipt of an order",
             "Receipt of an order of 4 copies: Books on Hand 4 -> 8, Books on Order 3 -> 0"},
            {"Alt+T", "1", "Return by a customer",
             "Return by a customer of 1 copy: Books on Hand 8 -> 9"},
            {"Alt+O", "6", "Order placed",
             "Order placed of 6 copies: Books on Hand 9 -> 9, Books on Order 0 -> 6"},
            {"Alt+N", "12", "Count after a stock-take",
             "Count after a stock-take of 12 copies: Books on Hand 9 -> 12"},
        };
        for (const auto& st : steps) {
            SCOPED_TRACE(st.kind);
            scan(s, "0201633612", "Design Patterns");
            s.key(st.key);
            ASSERT_TRUE(s.wait_for_text("Kind     : " + std::string(st.kind))) << s.screen_text();
            s.type(st.copies);  // the copies field is current after the scan: its 1 replaced
            s.key("Alt+A");
            ASSERT_TRUE(status(s, st.says)) << s.screen_text();
        }
        // The day's list, the last first.
        const int first = 19;  // the window's interior row 17
        EXPECT_NE(s.row_text(first).find("COUNT     12  0201633612"), std::string::npos)
            << s.screen_text();
        EXPECT_NE(s.row_text(first + 4).find("SALE       1  0201633612"), std::string::npos)
            << s.screen_text();
        // A sale beyond stock: asked, Cancel first; then OK.
        s.key("Alt+S");
        scan(s, "0131103628", "The C Programming Language");
        s.type("3");
        s.key("Alt+A");
        ASSERT_TRUE(s.wait_for_text("Only 2 copies on hand: sell 3 copies all the same?"))
            << s.screen_text();
        EXPECT_TRUE(s.contains("Confirm Sale"));
        s.key("Enter");
        ASSERT_TRUE(s.wait_until([&] { return !s.contains("Confirm Sale"); }));
        EXPECT_TRUE(status(s, "Count after a stock-take")) << "nothing sold: " << s.screen_text();
        s.key("Alt+A");
        ASSERT_TRUE(s.wait_for_text("Confirm Sale"));
        s.key("Alt+O");
        ASSERT_TRUE(status(s, "Sale of 3 copies: Books on Hand 2 -> -1")) << s.screen_text();
        // An ISBN no book has: said when accepted.
        scan(s, "9999999999", "No book with this ISBN");
        s.key("Alt+A");
        ASSERT_TRUE(s.wait_for_text("No book with the ISBN 9999999999")) << s.screen_text();
        s.key("Enter");
        ASSERT_TRUE(s.wait_until([&] { return !s.contains("Error Message"); }));
        quit(s);
    }
    bookstore st;
    ASSERT_TRUE(st.open().ok);
    bookrecord r;
    ASSERT_TRUE(st.read(0, r));
    EXPECT_EQ(std::string(r.bytes + bookfields[5].offset, 5), "12   ");
    EXPECT_EQ(std::string(r.bytes + bookfields[6].offset, 5), "6    ");
    if (test_support::command_output("/usr/bin/python3 -c 'import dbfread' 2>&1").empty()) {
        EXPECT_EQ(dbfreadlog(),
                  "0201633612 SALE 1 49.95 4 3\n"
                  "0201633612 RECEIPT 4 49.95 8 0\n"
                  "0201633612 RETURN 1 49.95 9 0\n"
                  "0201633612 ORDER 6 49.95 9 6\n"
                  "0201633612 COUNT 12 49.95 12 6\n"
                  "0131103628 SALE 3 39.00 -1 None\n");
    }
}

TEST_F(TransactionsScreen, TheMouseChoosesTheKindAndAcceptsAndTheCopiesField) {
    {
        e2e::pty_session s(TOMEHOLD_PATH);
        if (!demo_test::mouse_ready(s, "EXit to DOS"))
            GTEST_SKIP() << "no mouse reports from the terminal host";
        opentransactions(s);
        scan(s, "0131103628", "The C Programming Language");
        // The window's interior row r is screen row r + 2.
        const int kinds = 7 + 2;
        ASSERT_TRUE(s.click(demo_test::col_of(s, kinds, "Return") + 1, kinds));
        ASSERT_TRUE(s.wait_for_text("Kind     : Return by a customer")) << s.screen_text();
        const int copies = 9 + 2;
        ASSERT_TRUE(s.click(15, copies));
        s.key("Ctrl+Y");
        s.type("2");
        const int buttons = 14 + 2;
        ASSERT_TRUE(s.click(demo_test::col_of(s, buttons, "Accept") + 1, buttons));
        ASSERT_TRUE(status(s, "Return by a customer of 2 copies: Books on Hand 2 -> 4"))
            << s.screen_text();
        ASSERT_TRUE(s.click(4, 2));  // the close box
        ASSERT_TRUE(s.wait_until([&] { return !s.contains("Today"); }));
        s.key("x");
        ASSERT_TRUE(s.wait_for_text("Do you really want to exit Tomehold?"));
        s.key("Enter");
        EXPECT_EQ(s.wait_exit().code, 0);
    }
    bookstore st;
    ASSERT_TRUE(st.open().ok);
    EXPECT_EQ(st.logcount(), 1);
}

// On 50 rows the window reaches the row above the status bar and the day's list fills it; in
// another colour scheme the window takes the scheme's colours.
TEST_F(TransactionsScreen, FiftyRowsAndAnotherColourScheme) {
    {
        bookstore st;
        ASSERT_TRUE(st.open().ok);
        bookstore::transaction t;
        t.kind = txkind::order;
        for (int i = 0; i < 40; ++i) ASSERT_EQ(st.transact(1, "0131103628", t).done, 1);
    }
    std::filesystem::create_directories(dir_ / "config" / "tomehold");
    std::ofstream(dir_ / "config" / "tomehold" / "settings") << "screen = 50/43\ncolors = paper\n";
    e2e::options o;
    o.rows = 50;
    e2e::pty_session s(TOMEHOLD_PATH, {}, o);
    opentransactions(s);
    ASSERT_TRUE(s.wait_until([&] { return s.row_text(49).find("╚") == 0; })) << s.screen_text();
    // Rows 19 to 48 hold the day's last 30 transactions (of 40), the last first.
    for (int y = 19; y <= 48; ++y)
        EXPECT_NE(s.row_text(y).find("ORDER      1  0131103628"), std::string::npos) << y;
    // The paper scheme's form colours (the terminal's palette is the VGA's, so PC colours
    // 0 to 7 show as ANSI 0 black, 4 blue, 6 cyan, 7 light grey, and 15 white): the title
    // white on blue, the interior black on light grey, the current field (the ISBN) white on
    // blue, the others black on cyan.
    constexpr int kBlack = 0, kBlue = 4, kCyan = 6, kGrey = 7, kWhite = 15;
    const int title = demo_test::col_of(s, 2, "Book Transactions");
    EXPECT_EQ(s.at(title, 2).bg, kBlue);
    EXPECT_EQ(s.at(title, 2).fg, kWhite);
    EXPECT_EQ(s.at(3, 4).bg, kGrey) << "the ISBN label";
    EXPECT_EQ(s.at(3, 4).fg, kBlack);
    EXPECT_EQ(s.at(14, 4).bg, kBlue) << "the ISBN field, current";
    EXPECT_EQ(s.at(14, 11).bg, kCyan) << "the copies field";
    quit(s);
}

}  // namespace
