// Edit Books and Delete Books on the scripted host: the find window (the books in title
// order, typed titles and ISBNs, a scan, a store of many books), the edit (fields stored,
// refusals, the keys moved in both indexes, Esc and Clear), the deletion (Cancel first, OK).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input.h"
#include "tests/tomehold/tomehold_support.h"
#include "tomehold/bookapp.h"
#include "tomehold/store/bookstore.h"

namespace {

using tomehold_test::boot;
using tomehold_test::record;
using tomehold_test::row;
using tomehold_test::shows;

// The find window fills rows 2 to 24; its rows start on screen row 3, the title at column
// 3, the ISBN at column 65. The bar is black on cyan.
constexpr int firstrow = 3, titlex = 3, isbnx = 65;
constexpr uint8_t barattr = 0x30;

class Maintenance : public tomehold_test::workdir {
  protected:
    // The books, stored as Add Books stores them.
    void store(const std::vector<std::vector<const char*>>& books) {
        bookstore s;
        ASSERT_TRUE(s.open().ok);
        for (const auto& b : books) {
            bookrecord r = record({b.begin()[0], b.size() > 1 ? b[1] : "", b.size() > 2 ? b[2] : "",
                                   "", b.size() > 3 ? b[3] : "", b.size() > 4 ? b[4] : ""});
            ASSERT_EQ(s.add(r).stored, 1) << b[0];
        }
        s.close();
    }
    void shelf() {
        store({{"0140449132", "The Odyssey", "Homer", "12.99", "4"},
               {"0141439513", "Pride and Prejudice", "Jane Austen", "8.99", "1"},
               {"054792822X", "The Hobbit", "J. R. R. Tolkien", "14.50", "7"},
               {"0679783261", "Anna Karenina", "Leo Tolstoy", "17.00", "2"},
               {"0141439564", "Bleak House", "Charles Dickens", "11.00", "0"}});
    }
    // The book of an ISBN as the store has it after the run, or its title "" when none.
    struct book {
        int32_t recno = -1;
        std::string title, price, onhand;
    };
    static book lookup(const char* isbn) {
        bookstore s;
        EXPECT_TRUE(s.open().ok);
        book b;
        bookrecord key = record({isbn});
        b.recno = s.find(kIsbnField, key);
        bookrecord r;
        if (b.recno >= 0 && s.read(b.recno, r)) {
            auto text = [&](int f) {
                std::string t(r.bytes + bookfields[f].offset, size_t(fieldtextlen(r, f)));
                t.erase(t.find_last_not_of(' ') + 1);
                return t;
            };
            b.title = text(kTitleField);
            b.price = text(4);
            b.onhand = text(5);
        }
        return b;
    }
    static int32_t titlerecord(const char* title) {
        bookstore s;
        EXPECT_TRUE(s.open().ok);
        bookrecord key = record({"", title});
        return s.find(kTitleField, key);
    }
};

// The screen row the bar is on, 0 when none.
int barrow(const pc::scripted_host& h) {
    for (int y = firstrow; y <= 23; ++y)
        if (h.attr(titlex, y) == barattr) return y;
    return 0;
}

std::string title(const pc::scripted_host& h, int y) {
    std::string t = row(h, y).substr(titlex - 1, 60);
    return t.erase(t.find_last_not_of(' ') + 1);
}

std::string bartitle(const pc::scripted_host& h) {
    const int y = barrow(h);
    return y == 0 ? "(no bar)" : title(h, y);
}

// A barcode scanner: the digits and Enter in one burst.
void scan(pc::scripted_host& h, const std::string& digits) {
    std::vector<pc::input_event> events;
    for (char c : digits) events.push_back(pc::input_event::byte(uint8_t(c)));
    events.push_back(pc::input_event::byte('\r'));
    h.burst(events, "scan " + digits);
}

TEST_F(Maintenance, TheFindWindowListsTheBooksInTitleOrderAndMovesToWhatIsTyped) {
    shelf();
    pc::scripted_host h;
    h.check(
        [&] {
            EXPECT_TRUE(shows(h, " Edit Books "));
            const char* order[] = {"Anna Karenina", "Bleak House", "Pride and Prejudice",
                                   "The Hobbit", "The Odyssey"};
            for (int i = 0; i < 5; ++i) EXPECT_EQ(title(h, firstrow + i), order[i]);
            EXPECT_EQ(row(h, firstrow).substr(isbnx - 1, 10), "0679783261");
            EXPECT_EQ(bartitle(h), "Anna Karenina");
            EXPECT_TRUE(shows(h, "Type a title or an ISBN")) << "the status row says how";
        },
        "opened");
    // Typed text, each case a new search (after a pause in typing): the bar's title after it.
    const struct {
        const char* typed;
        const char* bar;
    } cases[] = {
        {"Pride", "Pride and Prejudice"},
        {"THE O", "The Odyssey"},              // no title so in capitals: as titles are written
        {"bl", "Bleak House"},                 // the first letter a capital
        {"978-0-14-044913-6", "The Odyssey"},  // an ISBN: its book, as ISBN-13 with hyphens
        {"the h", "The Hobbit"},               // written as titles are: capitals
        {"0-14-044913-2", "The Odyssey"},      // as ISBN-10 with hyphens
        {"C", "Pride and Prejudice"},          // no title begins so: the next one
        {"0140449132", "The Odyssey"},         // as stored
        {"Zebra", "The Odyssey"},              // past the last title: the bar stays
    };
    for (const auto& c : cases) {
        h.type(c.typed);
        h.check([&h, c] { EXPECT_EQ(bartitle(h), c.bar) << c.typed; }, c.typed);
        h.pause(1500);
    }
    h.key("Esc");
    ASSERT_EQ(h.run([&] {
        boot();
        bookapp app;
        app.editbooks();
        EXPECT_EQ(row(h, 25), std::string(80, ' ')) << "the status row is blanked";
    }),
              "");
}

TEST_F(Maintenance, EditStoresTheChangedFieldsAndMovesTheKeys) {
    shelf();
    pc::scripted_host h;
    h.type("the hob").key("Enter");
    h.check(
        [&] {
            EXPECT_TRUE(shows(h, " Edit Books "));
            EXPECT_TRUE(shows(h, "Title    : The Hobbit"));
            EXPECT_TRUE(shows(h, "Price    : 14.50"));
            EXPECT_TRUE(shows(h, "Books on Hand  : 7"));
        },
        "the form filled with the book");
    // A new ISBN (typed with hyphens, stored as its digits), a new title and a new price.
    h.key("Ctrl+Y").type("0-261-10221-4").key("Enter");
    h.key("Ctrl+Y").type("Hobbit, The").key("Down").key("Down").key("Down");
    h.key("Ctrl+Y").type("13.99").key("Alt+A");
    h.check(
        [&] {
            EXPECT_FALSE(shows(h, "Books on Hand  :")) << "back in the find window";
            EXPECT_EQ(bartitle(h), "Hobbit, The") << "the bar on the book at its new place";
            EXPECT_EQ(title(h, firstrow + 2), "Hobbit, The");
        },
        "stored");
    h.key("Esc");
    ASSERT_EQ(h.run([&] {
        boot();
        bookapp app;
        app.editbooks();
        EXPECT_EQ(app.bookcount(), 5);
    }),
              "");
    const book b = lookup("0261102214");
    EXPECT_EQ(b.title, "Hobbit, The");
    EXPECT_EQ(b.price, "13.99");
    EXPECT_EQ(b.onhand, "7");
    EXPECT_EQ(lookup("054792822X").recno, -1) << "the old ISBN is no key";
    EXPECT_EQ(titlerecord("The Hobbit"), -1) << "the old title is no key";
    EXPECT_EQ(titlerecord("Hobbit, The"), b.recno);
}

// Each refusal shows an Error Message, keeps what was typed in the form and changes nothing;
// Esc then leaves the book as it was.
TEST_F(Maintenance, EditRefusesWhatAcceptRefusesAndAnotherBooksKeys) {
    const struct {
        int field;  // 1-based, the form's
        const char* typed;
        const char* says;
    } cases[] = {
        {2, "The Odyssey", "Duplicate TITLE found"},
        {1, "0140449132", "Duplicate ISBN found"},
        {2, "", "Title is empty"},
        {6, "many", "Books on Hand must be a number"},
        {1, "0-261-10221-5", "the check digit should be 4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        std::filesystem::remove_all("TH.DBF");
        for (const char* f : {"Th.001", "Th.002", "TH.SEL"}) std::filesystem::remove(f);
        shelf();
        pc::scripted_host h;
        h.type("Pride").key("Enter");
        for (int i = 1; i < c.field; ++i) h.key("Enter");
        h.key("Ctrl+Y").type(c.typed).key("Alt+A");
        h.check([&h, c] { EXPECT_TRUE(shows(h, c.says)) << row(h, 12); }, "refused");
        h.key("Enter");
        h.check(
            [&h, c] {
                EXPECT_FALSE(shows(h, "Error Message"));
                EXPECT_TRUE(shows(h, "Author   : Jane Austen")) << "the form is still up";
            },
            "the form again");
        h.key("Esc").key("Esc");
        ASSERT_EQ(h.run([&] {
            boot();
            bookapp app;
            app.editbooks();
        }),
                  "");
        const book b = lookup("0141439513");
        EXPECT_EQ(b.title, "Pride and Prejudice");
        EXPECT_EQ(b.onhand, "1");
    }
}

TEST_F(Maintenance, EscAndQuitLeaveTheBookAndClearPutsItsFieldsBack) {
    shelf();
    pc::scripted_host h;
    h.type("Bleak").key("Enter");
    h.key("Ctrl+Y").type("Cold House").key("Alt+C");
    h.check([&] { EXPECT_TRUE(shows(h, "Title    : Bleak House")); }, "cleared");
    h.key("Ctrl+Y").type("Cold House").key("Esc");
    h.key("Enter").key("Ctrl+Y").type("Cold House").key("Alt+Q");
    h.check([&] { EXPECT_EQ(bartitle(h), "Bleak House"); }, "unchanged");
    h.key("Esc");
    ASSERT_EQ(h.run([&] {
        boot();
        bookapp app;
        app.editbooks();
    }),
              "");
    EXPECT_EQ(lookup("0141439564").title, "Bleak House");
}

// A scanned ISBN opens its book; one the store does not have opens nothing.
TEST_F(Maintenance, AScanOpensItsBookAndAnUnknownOneNone) {
    shelf();
    pc::scripted_host h;
    scan(h, "9780000000002");
    h.check(
        [&] {
            EXPECT_TRUE(shows(h, "No book has the ISBN 9780000000002"));
            EXPECT_FALSE(shows(h, "Books on Hand  :"));
        },
        "unknown");
    h.key("Enter");
    scan(h, "9780140449137");
    h.check([&] { EXPECT_TRUE(shows(h, "ISBN 9780140449137: the check digit should be 6")); },
            "a wrong check digit");
    h.key("Enter");
    scan(h, "9780140449136");
    h.check([&] { EXPECT_TRUE(shows(h, "Title    : The Odyssey")); }, "its book");
    h.key("Esc").key("Esc");
    ASSERT_EQ(h.run([&] {
        boot();
        bookapp app;
        app.editbooks();
    }),
              "");
}

TEST_F(Maintenance, DeleteAsksWithCancelFirstAndDeletesOnlyOnOk) {
    shelf();
    pc::scripted_host h;
    h.type("Pride").key("Enter");
    h.check(
        [&] {
            EXPECT_TRUE(shows(h, " Delete Books "));
            EXPECT_TRUE(shows(h, "Author         : Jane Austen"));
            EXPECT_TRUE(shows(h, "Do you really want to delete this book?"));
            const auto cancel = h.find("Cancel");  // its hot letter, then the highlighted rest
            ASSERT_TRUE(cancel);
            EXPECT_EQ(h.attr(cancel.x + 1, cancel.y), 0x2E) << "Cancel highlighted";
        },
        "asked");
    h.key("Enter");  // Cancel
    h.check([&] { EXPECT_EQ(bartitle(h), "Pride and Prejudice"); }, "kept");
    h.key("Enter").key("Esc");
    h.key("Enter").key("Alt+C");
    h.key("Enter").key("Alt+O");
    h.check(
        [&] {
            EXPECT_EQ(title(h, firstrow + 2), "The Hobbit");
            EXPECT_EQ(bartitle(h), "The Hobbit") << "the bar where the book was";
        },
        "deleted");
    h.key("Esc");
    ASSERT_EQ(h.run([&] {
        boot();
        bookapp app;
        app.deletebooks();
        EXPECT_EQ(app.bookcount(), 4);
    }),
              "");
    EXPECT_EQ(lookup("0141439513").recno, -1);
    EXPECT_EQ(titlerecord("Pride and Prejudice"), -1);
    // The record stays, flagged deleted as dBASE flags one.
    const auto table = tomehold_test::readall("TH.DBF");
    const size_t header = table[8] | (table[9] << 8);
    ASSERT_EQ(table.size(), header + 5 * kBookTableRecLen + 1);
    EXPECT_EQ(table[header + 1 * kBookTableRecLen], '*');
    EXPECT_EQ(table[header + 0 * kBookTableRecLen], ' ');
}

// A store of many books: the window opens on the first, End and the scroll bar reach the
// last, and typing goes anywhere in it.
TEST_F(Maintenance, TheFindWindowScrollsThroughAStoreOfManyBooks) {
    constexpr int kBooks = 5000;
    {
        bookstore s;
        ASSERT_TRUE(s.open().ok);
        std::string why;
        ASSERT_TRUE(s.groupsyncs(true, &why));
        for (int i = 0; i < kBooks; ++i) {
            char isbn[16], name[32];
            std::snprintf(isbn, sizeof isbn, "B%06d", i);  // a shop's own number
            std::snprintf(name, sizeof name, "Title %05d", (i * 7919) % kBooks);
            bookrecord r = record({isbn, name});
            ASSERT_EQ(s.add(r).stored, 1);
        }
        ASSERT_TRUE(s.groupsyncs(false, &why));
        s.close();
    }
    pc::scripted_host h;
    h.check([&] { EXPECT_EQ(bartitle(h), "Title 00000"); }, "opened");
    h.key("End");
    h.check([&] { EXPECT_EQ(bartitle(h), "Title 04999"); }, "End");
    h.type("Title 0312");
    h.check([&] { EXPECT_EQ(bartitle(h), "Title 03120"); }, "typed");
    h.key("Home").key("PgDn");
    h.check([&] { EXPECT_EQ(title(h, firstrow), "Title 00021"); }, "a page on");
    // The scroll bar's track, half-way down (column 80, rows 3 to 23): the middle of the store.
    h.click(80, 13);
    h.click(80, 13).click(80, 13);
    h.check([&] { EXPECT_EQ(title(h, firstrow), "Title 00084"); }, "track");
    h.key("Esc");
    ASSERT_EQ(h.run([&] {
        boot();
        bookapp app;
        app.editbooks();
    }),
              "");
}

}  // namespace

namespace {

// In 43 and 50 rows the find window, the card of Delete Books and a report fill the working
// area as Add Books does, their words on the status row; the mouse reaches below row 25.
TEST_F(Maintenance, TheScreensFillATallScreen) {
    for (const auto& [display, rows] : {std::pair{45, 43}, std::pair{50, 50}}) {
        SCOPED_TRACE(rows);
        std::filesystem::remove_all("config");
        for (const char* f : {"TH.DBF", "Th.001", "Th.002", "TH.SEL"}) std::filesystem::remove(f);
        shelf();
        pc::scripted_host h({.rows = display});
        const int bottom = rows - 1;
        h.key("s").key("5").key("m").key("e");
        h.check(
            [&h, rows, bottom] {
                EXPECT_EQ(h.ch(1, bottom), 0xC8) << "the find window's bottom frame";
                EXPECT_EQ(tomehold_test::col(h, rows, "Type a title or an ISBN"), 2);
                EXPECT_EQ(title(h, firstrow), "Anna Karenina");
            },
            "find");
        h.key("Esc").key("m").key("d").key("Enter");
        h.check(
            [&h, bottom] {
                EXPECT_EQ(h.ch(1, bottom), 0xC8) << "the card's bottom frame";
                EXPECT_TRUE(shows(h, "Title          : Anna Karenina"));
                EXPECT_TRUE(shows(h, "Do you really want to delete this book?"));
            },
            "delete");
        h.key("Esc").key("Esc").key("r").key("r");
        h.check(
            [&h, rows, bottom] {
                EXPECT_EQ(h.ch(1, bottom), 0xC8) << "the report's bottom frame";
                EXPECT_NE(tomehold_test::col(h, bottom - 2, "Save"), 0);
                EXPECT_NE(tomehold_test::col(h, bottom - 4, "Line 1 of 1"), 0);
                EXPECT_NE(tomehold_test::col(h, rows, "Alt+S: save"), 0);
            },
            "report");
        // Close (its label from column 45), below row 25, with the mouse.
        h.click(47, bottom - 2);
        h.check([&h] { EXPECT_TRUE(shows(h, " Main Menu ")); }, "closed");
        // The Usage Report's period in the middle of the screen, its OK clicked.
        h.key("r").key("u");
        h.check([&h, rows] { EXPECT_EQ(tomehold_test::rowof(h, " Usage Report "), rows / 2 - 5); },
                "period");
        h.click(28, rows / 2 + 2);
        h.check(
            [&h, bottom] {
                EXPECT_NE(tomehold_test::col(h, 4, "No book was sold from"), 0);
                EXPECT_EQ(h.ch(1, bottom), 0xC8) << "the report's bottom frame";
            },
            "usage");
        h.key("Esc");
        h.key("x").key("Enter");
        ASSERT_EQ(h.run([&] {
            boot();
            bookapp app;
            app.run();
        }),
                  "");
    }
}

}  // namespace
