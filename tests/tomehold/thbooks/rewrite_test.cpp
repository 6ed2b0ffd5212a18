// A store made before ISBNs were kept as their digits: its hyphenated ISBNs are found as typed
// and by their digits, thcheck says how many are not in digit form and names the command;
// `thbooks rewrite isbns` rewrites them, each book said, after which every written form finds
// them, dbfread reads the digits and thcheck is clean. Killed at any instant, the rewrite
// leaves each book with its old ISBN or its new one, and runs on to the end when started again.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "storage/storecheck.h"
#include "tests/storage/independent_reader.h"
#include "tests/support/temp_workdir.h"
#include "tests/tomehold/store_fixtures.h"
#include "tests/tomehold/store_programs.h"
#include "tests/tomehold/thbooks/thbooks_support.h"
#include "tomehold/store/isbn.h"

namespace {

using thbooks_test::ran;
using thbooks_test::thbooks;

// A store as an older tomehold left it: the records' ISBNs as they were typed, the indexes
// built from the table by the store's start-up.
void oldstore(const std::vector<std::pair<std::string, std::string>>& books) {
    std::vector<std::string> recs;
    for (const auto& [isbn, title] : books) {
        std::string r = crash_test::padded(isbn, 15) + crash_test::padded(title, 60);
        r.resize(kBookRecordLen, ' ');
        recs.push_back(r);
    }
    store_fixture::maketable(store_fixture::booklayout(), recs);
    bookstore s;
    ASSERT_TRUE(s.open().ok);
}

std::string isbnsbyrecord() {
    std::string out;
    dbtable t(kTableName, 0, 8192, true);
    for (int32_t r = 0; r < t.reccount(); ++r) {
        bookrecord rec;
        t.readrec(r, rec.bytes);
        std::string isbn(rec.bytes, strnlen(rec.bytes, 15));
        out += isbn.substr(0, isbn.find_last_not_of(' ') + 1) + "|";
    }
    return out;
}

class Rewrite : public test_support::temp_workdir {};

TEST_F(Rewrite, HyphenatedIsbnsOfAStoreMadeBeforeAreFoundThenRewrittenToTheirDigits) {
    oldstore({
        {"0-553-27747-2", "A Tale"},            // 0
        {"978 014 1439518", "Emma"},            // 1
        {"0201633612", "Design Patterns"},      // 2: digits already
        {"0-201-63361-X", "Wrong check"},       // 3: no ISBN to rewrite
        {"SHOP-42", "Own code"},                // 4
        {"0-13-110362-8", "K&R"},               // 5
        {"9780131103627", "K&R, second copy"},  // 6: the same ISBN as 5, in its other form
    });
    EXPECT_EQ(store_programs::thcheck(),
              (store_programs::result{0,
                                      "note: 3 stored ISBNs are not in digit form; `thbooks "
                                      "rewrite isbns` rewrites them to their digits\n"}));
    {
        bookstore s;
        ASSERT_TRUE(s.open().ok);
        EXPECT_EQ(s.notes(), (std::vector<std::string>{
                                 "3 stored ISBNs are not in digit form; `thbooks rewrite isbns` "
                                 "rewrites them to their digits"}));
    }
    // As typed, and by the digits the index can find without reading the table.
    for (const char* typed : {"0-553-27747-2", "0553277472", "9780553277470", "978-0-14-143951-8",
                              "0141439513", "0-201-63361-X", "SHOP-42"}) {
        EXPECT_EQ(thbooks(std::string("find ") + typed).status, 0) << typed;
    }

    // Only on request: an edit that leaves the ISBN keeps it as it is stored, even one whose
    // check digit is wrong.
    EXPECT_EQ(thbooks("edit 0-553-27747-2 price=1"),
              (ran{0, "0-553-27747-2: Price: (empty) -> 1\n", ""}));
    EXPECT_EQ(thbooks("edit 0-201-63361-X price=2").status, 0);
    EXPECT_EQ(isbnsbyrecord().substr(0, 14), "0-553-27747-2|");

    ran r = thbooks("rewrite isbns");
    EXPECT_EQ(r, (ran{1,
                      "0-553-27747-2 -> 0553277472 (A Tale)\n"
                      "978 014 1439518 -> 9780141439518 (Emma)\n"
                      "2 ISBNs rewritten to their digits, 1 left as it is\n",
                      "thbooks: 0-13-110362-8 (K&R): left as it is: the book of record 6 has the "
                      "same ISBN, 9780131103627 (K&R, second copy)\n"}));
    EXPECT_EQ(isbnsbyrecord(),
              "0553277472|9780141439518|0201633612|0-201-63361-X|SHOP-42|0-13-110362-8|"
              "9780131103627|");
    for (const char* typed : {"0-553-27747-2", "978-0-553-27747-0", "0 14 143951 3",
                              "978-0-14-143951-8", "0-201-63361-X", "SHOP-42"}) {
        EXPECT_EQ(thbooks(std::string("find ") + typed).status, 0) << typed;
    }
    EXPECT_EQ(store_programs::thcheck(),
              (store_programs::result{0,
                                      "note: 1 stored ISBN is not in digit form; `thbooks "
                                      "rewrite isbns` rewrites them to their digits\n"}));
    EXPECT_EQ(thbooks("rewrite isbns").out, "0 ISBNs rewritten to their digits, 1 left as it is\n");
    EXPECT_EQ(thbooks("delete 9780131103627").status, 0);
    EXPECT_EQ(thbooks("rewrite isbns"), (ran{0,
                                             "0-13-110362-8 -> 0131103628 (K&R)\n"
                                             "1 ISBN rewritten to its digits\n",
                                             ""}));
    EXPECT_EQ(thbooks("rewrite isbns").out, "every stored ISBN is in digit form\n");
    EXPECT_EQ(store_programs::thcheck(), (store_programs::result{0, ""}));
    if (storagetest::have_dbfread()) {
        const std::string read = test_support::command_output(
            "/usr/bin/python3 -c 'import dbfread\n"
            "for r in dbfread.DBF(\"TH.DBF\", load=True).records: print(r[\"ISBN\"])'");
        EXPECT_EQ(read,
                  "0553277472\n9780141439518\n0201633612\n0-201-63361-X\nSHOP-42\n0131103628\n");
    }
}

// Killed at a random instant again and again, the rewrite leaves every book with its old ISBN
// or its digits (each one it said with its digits), the store whole to the checks; run to its
// end, every ISBN is in digit form.
TEST_F(Rewrite, KilledAtAnyInstantEachBookKeepsItsOldIsbnOrItsDigits) {
    constexpr int kBooks = 300;
    std::vector<std::pair<std::string, std::string>> books;
    std::vector<std::string> digits;
    for (int n = 0; n < kBooks; ++n) {
        char nine[16];
        std::snprintf(nine, sizeof nine, "%09d", 100000000 + n * 7919);
        const std::string d = std::string(nine) + isbn10check(nine);
        digits.push_back(d);
        books.push_back(
            {d.substr(0, 1) + "-" + d.substr(1, 4) + "-" + d.substr(5, 4) + "-" + d.substr(9),
             "Book " + std::to_string(n)});
    }
    oldstore(books);
    std::mt19937 rng(20270130u);
    std::set<std::string> said;
    bool done = false;
    int kills = 0;
    for (int round = 0; round < 60 && !done && !HasFailure(); ++round) {
        const pid_t pid = store_programs::spawn({THBOOKS_PATH, "rewrite", "isbns"}, "rewrite.out");
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 60000));
        kill(pid, SIGKILL);
        int st = 0;
        ASSERT_EQ(waitpid(pid, &st, 0), pid);
        const std::string out = store_fixture::readfile("rewrite.out");
        for (size_t at = 0; (at = out.find(" -> ", at)) != std::string::npos; at += 4)
            said.insert(out.substr(at + 4, 10));
        if (WIFEXITED(st)) {
            EXPECT_EQ(WEXITSTATUS(st), 0) << out;
            done = true;
        } else {
            ++kills;
        }
        // The next open finishes or drops the change under way; then every book is as before
        // or as after, found by its digits, the checks clean.
        bookstore s;
        bookstore::opening o = s.open();
        ASSERT_TRUE(o.ok) << o.text;
        EXPECT_EQ(s.count(), kBooks);
        for (int n = 0; n < kBooks; ++n) {
            bookrecord rec;
            const std::vector<int32_t> found = s.findbyisbn(digits[size_t(n)]);
            ASSERT_EQ(found, (std::vector<int32_t>{n})) << digits[size_t(n)];
            ASSERT_TRUE(s.read(n, rec));
            const std::string stored(rec.bytes, strnlen(rec.bytes, 15));
            const std::string isbn = stored.substr(0, stored.find(' '));
            EXPECT_TRUE(isbn == books[size_t(n)].first || isbn == digits[size_t(n)]) << isbn;
            if (said.count(digits[size_t(n)])) {
                EXPECT_EQ(isbn, digits[size_t(n)]);
            }
        }
        s.close();
        for (const storage::finding& f : storage::checkall(bookstoredesc()))
            ADD_FAILURE() << "round " << round << ": " << f.line();
    }
    if (!done) {
        EXPECT_EQ(thbooks("rewrite isbns").status, 0);
    }
    EXPECT_EQ(thbooks("rewrite isbns").out, "every stored ISBN is in digit form\n");
    EXPECT_EQ(store_programs::thcheck(), (store_programs::result{0, ""}));
    std::printf("kills %d, books said rewritten before a kill or the end %zu\n", kills,
                said.size());
}

}  // namespace
