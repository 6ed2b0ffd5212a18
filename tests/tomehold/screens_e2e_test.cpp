// Book Maintenance and Book Reports through the real program in a pseudo-terminal: the
// reports saved are byte for byte what thbooks writes for them; a book edited and one
// deleted with the mouse in a 50-row screen, as thbooks then finds them.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "tests/demos/demo_support.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_workdir.h"
#include "tests/tomehold/store_fixtures.h"

namespace {

using ScreensInATerminal = test_support::temp_workdir;

// A record's fields completed as the store completes them: each text padded with spaces.
bookrecord padded(bookrecord r) {
    for (const bookfield& f : bookfields) {
        char* p = r.bytes + f.offset;
        const size_t n = strnlen(p, size_t(f.width));
        std::memset(p + n, ' ', size_t(f.width) - n);
    }
    return r;
}

// A few books, one of them to order, one priced in pounds (the sign as code page 437 has it),
// straight into the table (the start builds the indexes).
void shelf() {
    std::vector<std::string> recs;
    for (const auto& b : std::vector<std::vector<std::string>>{
             {"0140449132", "The Odyssey", "Homer", "Penguin", "12.99", "4", "0", "2"},
             {"0141439513", "Pride and Prejudice", "Jane Austen", "Penguin", "8.99", "1", "2", "4"},
             {"054792822X", "The Hobbit", "J. R. R. Tolkien", "Houghton", "14.50", "7", "", "2"},
             {"0679783261", "Anna Karenina", "Leo Tolstoy", "Vintage",
              "\x9C"
              "17.00",
              "2", "1", "2"}}) {
        bookrecord r = padded(store_fixture::bookbytes(b));
        recs.emplace_back(r.bytes, kBookRecordLen);
    }
    store_fixture::maketable(store_fixture::booklayout(), recs);
}

std::string thbooks(const std::string& args) {
    // Its words on standard error go to a file of the test's folder.
    return test_support::command_output(std::string(THBOOKS_PATH) + " " + args + " 2>>thbooks.err");
}

// The file saved, by the name the notice gives (ending in .txt or .csv).
std::string savedname(e2e::pty_session& s, const std::string& stem, const char* ext) {
    for (int y = 1; y <= s.rows(); ++y) {
        const std::string r = s.row_text(y);
        const size_t at = r.find(stem + "-");
        if (at == std::string::npos) continue;
        const size_t end = r.find(ext, at);
        if (end != std::string::npos) return r.substr(at, end + 4 - at);
    }
    return "";
}

void quit(e2e::pty_session& s) {
    ASSERT_TRUE(s.wait_for_text("EXit to DOS")) << s.screen_text();
    s.key("x");
    ASSERT_TRUE(s.wait_for_text("Do you really want to exit Tomehold?"));
    s.key("Enter");
    EXPECT_EQ(s.wait_exit().code, 0);
}

// An open find window follows another till: a book another program adds shows within a
// second, in its place in title order, and the bar stays on the book it was on.
TEST_F(ScreensInATerminal, TheFindWindowFollowsAnotherTillsAdd) {
    shelf();
    e2e::pty_session s(TOMEHOLD_PATH);
    ASSERT_TRUE(s.wait_for_text("EXit to DOS")) << s.screen_text();
    s.key("m");
    ASSERT_TRUE(s.wait_for_text("Return to Main Menu"));
    s.key("e");
    ASSERT_TRUE(s.wait_for_text("Type a title or an ISBN")) << s.screen_text();
    s.key("Down");
    s.key("Down");
    ASSERT_TRUE(s.wait_until([&] { return s.at(10, 5).bg != s.at(10, 4).bg; }))
        << "the bar on The Hobbit: " << s.screen_text();
    {
        bookstore other;
        ASSERT_TRUE(other.open().ok);
        bookrecord r = store_fixture::bookbytes({"0201633612", "Aesop's Fables", "Aesop"});
        ASSERT_EQ(other.add(r).stored, 1);
    }
    ASSERT_TRUE(s.wait_until([&] {
        return s.row_text(3).find("Aesop's Fables") != std::string::npos;
    })) << s.screen_text();
    EXPECT_NE(s.row_text(6).find("The Hobbit"), std::string::npos) << s.screen_text();
    EXPECT_NE(s.at(10, 6).bg, s.at(10, 5).bg) << "the bar moved with its book";
    s.key("Enter");
    ASSERT_TRUE(s.wait_for_text("Title    : The Hobbit")) << s.screen_text();
    s.key("Esc");
    ASSERT_TRUE(s.wait_until([&] { return !s.contains("Title    :"); }));
    ASSERT_TRUE(s.wait_for_text("Type a title or an ISBN")) << s.screen_text();
    s.key("Esc");
    quit(s);
}

// The three reports saved from the screen (the Usage Report of its period as given, the
// last 90 days, with sales thbooks made) are byte for byte what thbooks writes for them.
TEST_F(ScreensInATerminal, TheReportsSavedAreWhatThbooksWritesForThem) {
    shelf();
    ASSERT_NE(thbooks("sell 0140449132 2").find("Sale of 2 copies"), std::string::npos);
    ASSERT_NE(thbooks("sell 054792822X 1").find("Sale of 1 copy"), std::string::npos);
    struct {
        const char* key;
        const char* stem;
        const char* command;
        bool period;  // asked first
    } reports[] = {{"r", "reorder", "report reorder", false},
                   {"i", "inventory", "report inventory", false},
                   {"u", "usage", "report usage", true}};
    std::vector<std::string> names;
    {
        e2e::pty_session s(TOMEHOLD_PATH);
        for (const auto& r : reports) {
            ASSERT_TRUE(s.wait_for_text("EXit to DOS")) << s.screen_text();
            s.key("r");
            ASSERT_TRUE(s.wait_for_text("Return to Main Menu"));
            s.key(r.key);
            if (r.period) {
                ASSERT_TRUE(s.wait_for_text("Days as YYYY-MM-DD")) << s.screen_text();
                s.key("Enter");
                s.key("Enter");
            }
            ASSERT_TRUE(s.wait_for_text("Alt+S: save")) << s.screen_text();
            s.key("Alt+S");
            ASSERT_TRUE(s.wait_for_text("The report is saved beside the books as"))
                << s.screen_text();
            names.push_back(savedname(s, r.stem, ".txt"));
            names.push_back(savedname(s, r.stem, ".csv"));
            s.key("Enter");
            ASSERT_TRUE(s.wait_until([&] { return !s.contains("Report Saved"); }));
            s.key("Esc");
        }
        quit(s);
    }
    for (size_t i = 0; i < std::size(reports); ++i) {
        SCOPED_TRACE(reports[i].stem);
        ASSERT_FALSE(names[2 * i].empty());
        const std::string text = thbooks(reports[i].command);
        ASSERT_NE(text.find("ISBN"), std::string::npos) << text;
        EXPECT_EQ(store_fixture::readfile(names[2 * i]), text);
        EXPECT_EQ(store_fixture::readfile(names[2 * i + 1]),
                  thbooks(std::string("--csv ") + reports[i].command));
    }
    EXPECT_NE(store_fixture::readfile(names[2]).find("Value in £: 34.00, of 1 book, 2 copies"),
              std::string::npos)
        << "the pound sign as UTF-8, as thbooks writes it";
}

TEST_F(ScreensInATerminal, ABookEditedAndOneDeletedWithTheMouseInFiftyRows) {
    shelf();
    e2e::options o;
    o.rows = 50;
    {
        e2e::pty_session s(TOMEHOLD_PATH, {}, o);
        ASSERT_TRUE(s.wait_for_text("EXit to DOS")) << s.screen_text();
        s.key("s");
        ASSERT_TRUE(s.wait_for_text("Return to Main Menu"));
        s.key("5");
        ASSERT_TRUE(s.wait_until([&] { return s.at(1, 50).bg == 4; })) << "50 rows";
        // Edit Books: the list fills rows 2 to 49; a double click on The Hobbit (the third
        // row, screen row 5) opens it.
        s.key("m");
        ASSERT_TRUE(s.wait_for_text("Return to Main Menu"));
        s.key("e");
        ASSERT_TRUE(s.wait_for_text("Type a title or an ISBN")) << s.screen_text();
        EXPECT_NE(s.row_text(49).find("╚"), std::string::npos) << s.screen_text();
        EXPECT_NE(s.row_text(5).find("The Hobbit"), std::string::npos) << s.screen_text();
        s.click(10, 5);
        s.click(10, 5);
        ASSERT_TRUE(s.wait_for_text("Title    : The Hobbit")) << s.screen_text();
        // The price field (row 10 of the form, screen row 12): a click puts the cursor in it.
        s.click(20, 12);
        s.key("Ctrl+Y");
        s.type("13.99");
        ASSERT_TRUE(s.wait_for_text("Price    : 13.99")) << s.screen_text();
        // Accept, two rows above the form's bottom frame (row 49).
        const int acceptx = demo_test::col_of(s, 47, "Accept");
        ASSERT_GT(acceptx, 0) << s.screen_text();
        s.click(acceptx + 1, 47);
        ASSERT_TRUE(s.wait_until([&] { return s.contains("Type a title or an ISBN"); }))
            << s.screen_text();
        s.key("Esc");
        // Delete Books: Anna Karenina (the first row), then OK with the mouse.
        ASSERT_TRUE(s.wait_for_text("EXit to DOS")) << s.screen_text();
        s.key("m");
        ASSERT_TRUE(s.wait_for_text("Return to Main Menu"));
        s.key("d");
        ASSERT_TRUE(s.wait_for_text("Type a title or an ISBN")) << s.screen_text();
        s.key("Enter");
        ASSERT_TRUE(s.wait_for_text("Do you really want to delete this book?")) << s.screen_text();
        EXPECT_TRUE(s.contains("Author         : Leo Tolstoy"));
        int oky = 0;
        for (int y = 1; y <= 50 && oky == 0; ++y)
            if (demo_test::col_of(s, y, "Cancel") > 0) oky = y;
        ASSERT_NE(oky, 0) << s.screen_text();
        const int okx = demo_test::col_of(s, oky, "OK");
        s.click(okx, oky);
        ASSERT_TRUE(s.wait_until([&] { return !s.contains("Anna Karenina"); })) << s.screen_text();
        s.key("Esc");
        quit(s);
    }
    EXPECT_NE(thbooks("show 054792822X").find("Price          : 13.99"), std::string::npos);
    EXPECT_EQ(thbooks("show 0679783261"), "") << "deleted";
    EXPECT_EQ(thbooks("list").find("Anna Karenina"), std::string::npos);
}

}  // namespace
