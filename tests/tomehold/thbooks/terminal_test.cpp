// thbooks on a terminal: its columns fit the terminal's width, and an import shows its
// progress bar on standard error, which a refused row's line and the summary replace; what
// the bar counted as stored survives a kill.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "storage/keyindex.h"
#include "tests/e2e/harness/pty_session.h"
#include "tests/support/temp_workdir.h"
#include "tests/tomehold/store_fixtures.h"
#include "tomehold/store/bookstore.h"

namespace {

class OnATerminal : public test_support::temp_workdir {};

// The width of a row of the screen: its characters up to the last one that is not a space.
int used(const std::string& row) {
    int n = 0, last = 0;
    for (size_t i = 0; i < row.size(); ++i) {
        if ((static_cast<unsigned char>(row[i]) & 0xC0) == 0x80) continue;
        ++n;
        if (row[i] != ' ') last = n;
    }
    return last;
}

TEST_F(OnATerminal, ListingsFitTheTerminalsWidthCuttingLongTitles) {
    {
        bookstore s;
        ASSERT_TRUE(s.open().ok);
        const char* titles[] = {"A Title Long Enough To Be Cut At Forty-Eight Columns Wide",
                                "Short"};
        for (int i = 0; i < 2; ++i) {
            bookrecord r;
            std::string isbn = "0-00-00000" + std::to_string(i);
            std::memcpy(r.bytes, isbn.data(), isbn.size());
            std::memcpy(r.bytes + 15, titles[i], std::strlen(titles[i]));
            std::memcpy(r.bytes + 75, "An Author Of Some Length", 24);
            ASSERT_EQ(s.add(r).stored, 1);
        }
    }
    for (int cols : {48, 64, 132}) {
        e2e::pty_session s(THBOOKS_PATH, {"list"}, {.rows = 10, .cols = cols});
        e2e::exit_status st = s.wait_exit();
        EXPECT_TRUE(st.exited && st.code == 0) << s.screen_text();
        ASSERT_TRUE(s.contains("Short")) << s.screen_text();
        for (int y = 1; y <= 3; ++y) EXPECT_LE(used(s.row_text(y)), cols) << s.screen_text();
        EXPECT_EQ(s.contains("\u2026"), cols < 132) << cols << "\n" << s.screen_text();
        EXPECT_EQ(s.contains("Cut At Forty-Eight Columns Wide"), cols == 132) << s.screen_text();
    }
}

TEST_F(OnATerminal, AnImportShowsItsProgressThenTheRefusalsAndTheSummary) {
    std::string csv = "ISBN,TITLE\n1,One\n2,\n";
    for (int i = 3; i < 300; ++i) csv += std::to_string(i) + ",Book " + std::to_string(i) + "\n";
    store_fixture::writefile("books.csv", csv);
    e2e::pty_session s(THBOOKS_PATH, {"import", "books.csv"}, {.rows = 10, .cols = 80});
    e2e::exit_status st = s.wait_exit(60000);
    EXPECT_TRUE(st.exited && st.code == 1) << s.screen_text();
    const std::string& out = s.output();
    EXPECT_NE(out.find("%  "), std::string::npos) << "a bar was drawn";
    EXPECT_NE(out.find("] "), std::string::npos);
    EXPECT_EQ(s.row_text(1).substr(0, 27), "books.csv:3: Title is empty") << s.screen_text();
    EXPECT_EQ(s.row_text(2).substr(0, 47), "books.csv: 298 books stored, 1 refused         ")
        << s.screen_text();
    EXPECT_EQ(s.screen_text().find('%'), std::string::npos) << "the bar is gone";
}

// A terminal whose description has no way to redraw a line (dumb) gets no bar: no escape
// reaches it, only the lines.
TEST_F(OnATerminal, ATerminalWithoutTheCapabilitiesGetsNoEscapes) {
    std::string csv = "ISBN,TITLE\n1,One\n2,\n";
    for (int i = 3; i < 300; ++i) csv += std::to_string(i) + ",Book " + std::to_string(i) + "\n";
    store_fixture::writefile("books.csv", csv);
    e2e::pty_session s(THBOOKS_PATH, {"import", "books.csv"}, {.term = "dumb"});
    e2e::exit_status st = s.wait_exit(60000);
    EXPECT_TRUE(st.exited && st.code == 1) << s.screen_text();
    EXPECT_EQ(s.output(),
              "books.csv:3: Title is empty\r\nbooks.csv: 298 books stored, 1 refused\r\n");
}

// Killed in the middle, an import loses no book its progress bar had counted as stored (the
// bar counts a book once the sync of its group has returned), and the same import again
// stores exactly the rest.
TEST_F(OnATerminal, AKilledImportKeepsEveryBookItsBarCountedAndTheSameImportStoresTheRest) {
    const int n = 60000;
    std::string csv = "ISBN,TITLE\n";
    for (int i = 0; i < n; ++i)
        csv += "K" + std::to_string(i) + ",Book " + std::to_string(i) + "\n";
    store_fixture::writefile("books.csv", csv);
    int counted = 0;
    {
        e2e::pty_session s(THBOOKS_PATH, {"import", "books.csv"}, {.rows = 10, .cols = 100});
        auto bar = [&] {
            const std::string row = s.row_text(1);
            const size_t pct = row.find("%  ");
            return pct == std::string::npos ? -1 : std::atoi(row.c_str() + pct + 3);
        };
        ASSERT_TRUE(s.wait_until([&] { return bar() > 0; }, 30000)) << s.screen_text();
        counted = bar();
        s.signal(SIGKILL);
        s.wait_exit();
    }
    ASSERT_GT(counted, 0);
    ASSERT_LT(counted, n) << "killed before the end";
    {
        keyindex isbns(kIsbnIndexName, kIsbnKeyLen, true);
        for (int i = 0; i < counted; ++i) {
            std::string key = "K" + std::to_string(i);
            key.resize(kIsbnKeyLen, ' ');
            isbns.find(key.c_str(), idxnode{}, 0, 0);
            ASSERT_LE(isbns.getstatus(), 1) << key << " was counted as stored";
        }
    }
    e2e::pty_session again(THBOOKS_PATH, {"import", "books.csv"}, {.rows = 10, .cols = 100});
    e2e::exit_status st = again.wait_exit(60000);
    EXPECT_TRUE(st.exited && st.code == 0) << again.screen_text();
    // After the lines that say what its start repaired.
    int stored = -1, already = -1;
    std::string row;
    for (int y = 1; y <= 10 && row.rfind("books.csv: ", 0) != 0; ++y) row = again.row_text(y);
    EXPECT_EQ(std::sscanf(row.c_str(), "books.csv: %d books stored, %d in the store already",
                          &stored, &already),
              2)
        << again.screen_text();
    EXPECT_EQ(stored + already, n) << row;
    EXPECT_GE(already, counted) << row;
}

}  // namespace
