#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "storage/keyindex.h"
#include "storage/storecheck.h"
#include "storage/storelock.h"
#include "storage/storeseal.h"
#include "tests/demos/demo_support.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_workdir.h"
#include "tests/tomehold/crash_books.h"
#include "tests/tomehold/store_fixtures.h"

namespace {

// Each test runs the program in a fresh directory: the session's child inherits the working
// directory of the test process.
using Tomehold = test_support::temp_workdir;

// Started in the test's empty folder: the New Books dialog asks, naming the folder; OK
// (Enter) makes the books.
void makebooks(e2e::pty_session& s) {
    ASSERT_TRUE(s.wait_for_text("Make TH.DBF, Th.001 and Th.002 here?")) << s.screen_text();
    s.key("Enter");
}

// Opens Add Books from the main menu and waits for the count on the status row.
void openaddbooks(e2e::pty_session& s, const std::string& count) {
    ASSERT_TRUE(s.wait_for_text("EXit to DOS")) << s.screen_text();
    s.key("m");
    ASSERT_TRUE(s.wait_for_text("Return to Main Menu"));
    s.key("a");
    ASSERT_TRUE(s.wait_until([&] {
        return s.row_text(25).substr(0, 19 + count.size() + 1) ==
               " Number of Books:  " + count + " ";
    })) << s.screen_text();
}

// In Add Books: types a book's ISBN and title, accepts it, and waits for the count.
void acceptbook(e2e::pty_session& s, const char* isbn, const char* title, const char* count) {
    s.type(isbn);
    s.key("Enter");
    s.type(title);
    ASSERT_TRUE(s.wait_for_text(title));
    s.key("Alt+A");
    ASSERT_TRUE(s.wait_until([&] {
        return s.row_text(25).substr(0, 20) == std::string(" Number of Books:  ") + count;
    })) << s.screen_text();
}

// From Add Books: Quit, then EXit to DOS and its confirmation; the program's exit.
e2e::exit_status quitandexit(e2e::pty_session& s) {
    s.key("Alt+Q");
    EXPECT_TRUE(s.wait_for_text("EXit to DOS"));
    s.key("x");
    EXPECT_TRUE(s.wait_for_text("Do you really want to exit Tomehold?"));
    s.key("Enter");
    return s.wait_exit();
}

TEST_F(Tomehold, ABookTypedAndAcceptedIsCountedAndStillThereAfterARestart) {
    {
        e2e::pty_session s(TOMEHOLD_PATH);
        makebooks(s);
        openaddbooks(s, "0");
        acceptbook(s, "0123456789012", "A Title", "1");
        EXPECT_FALSE(s.contains("A Title")) << "the form is emptied";
        s.key("Alt+Q");
        ASSERT_TRUE(s.wait_until([&] { return !s.contains("Add Books"); }));
        ASSERT_TRUE(s.wait_for_text("EXit to DOS"));
        s.key("x");
        ASSERT_TRUE(s.wait_for_text("Do you really want to exit Tomehold?"));
        s.key("Enter");
        e2e::exit_status st = s.wait_exit();
        EXPECT_TRUE(st.exited);
        EXPECT_EQ(st.code, 0);
        EXPECT_FALSE(s.alternate_screen());
    }
    EXPECT_TRUE(std::filesystem::exists("TH.DBF"));
    EXPECT_TRUE(std::filesystem::exists("Th.001"));
    EXPECT_TRUE(std::filesystem::exists("Th.002"));
    e2e::pty_session s(TOMEHOLD_PATH);
    openaddbooks(s, "1");
    s.key("Esc");
    ASSERT_TRUE(s.wait_until([&] { return !s.contains("Add Books"); }));
    s.key("Alt+F3");
    ASSERT_TRUE(s.wait_for_text("Confirm Exit"));
    s.key("Alt+O");
    EXPECT_EQ(s.wait_exit().code, 0);
}

// Letters typed in UTF-8 in a pseudo-terminal: those of code page 437 are stored as its bytes;
// one it lacks as its nearest letters (Ł as L, œ as oe); a character with none (€) is not
// typed. dbfread reads the table back.
TEST_F(Tomehold, AccentedLettersTypedAreStoredInCodePage437AndReadBack) {
    struct {
        const char* letter;
        const char* stored;  // the field's bytes for it
        const char* shown;   // UTF-8, as a reader decodes them
    } letters[] = {
        {"ü", "\x81", "ü"}, {"é", "\x82", "é"}, {"ß", "\xE1", "ß"}, {"ö", "\x94", "ö"},
        {"Ä", "\x8E", "Ä"}, {"Å", "\x8F", "Å"}, {"ñ", "\xA4", "ñ"}, {"ç", "\x87", "ç"},
        {"É", "\x90", "É"}, {"Æ", "\x92", "Æ"}, {"ÿ", "\x98", "ÿ"}, {"£", "\x9C", "£"},
        {"¿", "\xA8", "¿"}, {"½", "\xAB", "½"}, {"α", "\xE0", "α"}, {"°", "\xF8", "°"},
        {"€", "", ""},      {"Ł", "L", "L"},    {"ő", "o", "o"},    {"š", "s", "s"},
        {"œ", "oe", "oe"},  {"À", "A", "A"},    {"Ø", "O", "O"},
    };
    // The title is the letters with a slash after each, so each one's bytes can be found;
    // `taken` is what the field holds of it.
    std::string title, taken;
    for (auto& l : letters) {
        title += std::string(l.letter) + "/";
        taken += std::string(l.shown) + "/";
    }
    const std::string author = "Müller: Straße café";
    {
        e2e::pty_session s(TOMEHOLD_PATH);
        makebooks(s);
        openaddbooks(s, "0");
        s.type("1");
        s.key("Enter");
        ASSERT_TRUE(s.wait_settled());
        const size_t before = s.output().size();
        s.type(title);
        // The last letter typed instead is said on the status row; the refused € rang the bell.
        ASSERT_TRUE(s.wait_for_text("U+00D8 (O with stroke) typed as O")) << s.screen_text();
        EXPECT_NE(s.output().find('\a', before), std::string::npos) << "the bell";
        s.key("Enter");
        s.type(author);
        ASSERT_TRUE(s.wait_for_text(author)) << s.screen_text();
        EXPECT_TRUE(s.contains(taken)) << "shown as taken:\n" << s.screen_text();
        s.key("Alt+A");
        ASSERT_TRUE(s.wait_until([&] {
            return s.row_text(25).substr(0, 20) == " Number of Books:  1";
        })) << s.screen_text();
        EXPECT_EQ(quitandexit(s).code, 0);
    }
    const std::string file = store_fixture::readfile("TH.DBF");
    ASSERT_EQ(file.size(), 353u + 338u + 1u);
    EXPECT_EQ(uint8_t(file[29]), 0x01) << "the table names code page 437";
    const std::string rec = file.substr(353, 338);
    std::string stored = rec.substr(1 + 15, 60);
    size_t at = 0;
    for (auto& l : letters) {
        size_t slash = stored.find('/', at);
        ASSERT_NE(slash, std::string::npos) << l.letter;
        EXPECT_EQ(stored.substr(at, slash - at), l.stored) << l.letter;
        at = slash + 1;
    }
    EXPECT_EQ(rec.substr(1 + 75, 19),
              "M\x81ller: Stra\xE1"
              "e caf\x82");

    if (std::system("/usr/bin/python3 -c 'import dbfread' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "/usr/bin/python3 with dbfread is not installed";
    store_fixture::writefile("read.py",
                             "import dbfread\n"
                             "t = dbfread.DBF('TH.DBF', load=True)\n"
                             "print(t.encoding)\n"
                             "for r in t.records: print(r['TITLE']); print(r['AUTHOR'])\n");
    EXPECT_EQ(test_support::command_output("PYTHONIOENCODING=utf-8 /usr/bin/python3 read.py 2>&1"),
              "cp437\n" + taken + "\n" + author + "\n");
}

// On a terminal without colours what the colours tell apart stays apart, in the attributes
// the terminal has: hot letters underlined, the highlighted option and button in reverse (and
// bold), the current field plain among fields in reverse.
TEST_F(Tomehold, WithoutColoursHotLettersHighlightsAndTheCurrentFieldStayApart) {
    e2e::pty_session s(TOMEHOLD_PATH, {}, {.term = "vt100"});
    makebooks(s);
    ASSERT_TRUE(s.wait_for_text("EXit to DOS")) << s.screen_text();
    // The main menu's options from row 8; "Book Transactions" is highlighted first. Each
    // option's text starts at column 32, its hot letter after "Book ".
    constexpr int optx = 32, transactions = 8, maintenance = 9;
    auto hot = [&](int y) { return s.at(optx + 5, y); };
    auto plain = [&](int y) { return s.at(optx, y); };
    ASSERT_EQ(demo_test::col_of(s, transactions, "Book Transactions"), optx) << s.screen_text();
    ASSERT_TRUE(s.wait_until([&] { return plain(transactions).reverse; })) << "highlighted";
    EXPECT_EQ(hot(transactions).ch, U'T');
    EXPECT_TRUE(hot(transactions).underline && hot(transactions).reverse) << "its hot letter";
    EXPECT_FALSE(plain(transactions).underline);
    EXPECT_EQ(hot(maintenance).ch, U'M');
    EXPECT_TRUE(hot(maintenance).underline) << "a hot letter of an option not highlighted";
    EXPECT_FALSE(hot(maintenance).reverse);
    EXPECT_FALSE(plain(maintenance).underline || plain(maintenance).reverse);
    s.key("Down");
    ASSERT_TRUE(s.wait_until([&] { return plain(maintenance).reverse; })) << "moved";
    EXPECT_FALSE(plain(transactions).reverse);
    EXPECT_TRUE(hot(transactions).underline);

    s.key("m");
    ASSERT_TRUE(s.wait_for_text("Return to Main Menu"));
    s.key("a");
    ASSERT_TRUE(s.wait_for_text("Number of Books:"));
    // The ISBN's text at (14, 4), the title's at (14, 6); the buttons on row 22, Accept's
    // hot letter at column 12, Clear's at 26.
    auto isbn = [&] { return s.at(14, 4); };
    auto title = [&] { return s.at(14, 6); };
    ASSERT_TRUE(s.wait_until([&] { return title().reverse && !isbn().reverse; }))
        << "the current field is the one not in reverse";
    EXPECT_FALSE(s.at(3, 4).reverse) << "a label";
    EXPECT_TRUE(s.at(12, 22).underline && s.at(12, 22).reverse) << "Accept's hot letter";
    EXPECT_TRUE(s.at(13, 22).reverse && s.at(13, 22).bold) << "Accept, highlighted";
    EXPECT_FALSE(s.at(13, 22).underline);
    EXPECT_TRUE(s.at(26, 22).underline) << "Clear's hot letter";
    EXPECT_TRUE(s.at(27, 22).reverse && !s.at(27, 22).bold) << "Clear, not highlighted";
    s.key("Enter");
    ASSERT_TRUE(s.wait_until([&] { return isbn().reverse && !title().reverse; }))
        << "the title is current";
    s.key("Esc");
    ASSERT_TRUE(s.wait_until([&] { return !s.contains("Add Books"); }));
    s.key("x");
    ASSERT_TRUE(s.wait_for_text("Do you really want to exit Tomehold?"));
    s.key("Enter");
    EXPECT_EQ(s.wait_exit().code, 0);
}

// What the start-up repaired is said on standard output, one line a file, and the program
// goes on.
TEST_F(Tomehold, ARepairAtStartUpIsSaidAndTheProgramGoesOn) {
    auto quit = [](e2e::pty_session& s) {
        ASSERT_TRUE(s.wait_for_text("EXit to DOS")) << s.screen_text();
        s.key("x");
        ASSERT_TRUE(s.wait_for_text("Do you really want to exit Tomehold?"));
        s.key("Enter");
        EXPECT_EQ(s.wait_exit().code, 0);
    };
    {
        e2e::pty_session s(TOMEHOLD_PATH);
        makebooks(s);
        quit(s);
    }
    std::string index = store_fixture::readfile("Th.002");
    index[1] = 'A';
    store_fixture::writefile("Th.002", index);
    std::string out = (dir_ / "stdout.txt").string();
    e2e::pty_session s(TOMEHOLD_PATH, {}, demo_test::output_to(out));
    quit(s);
    EXPECT_EQ(demo_test::read_file(out),
              "tomehold: Th.002: an insertion was interrupted (marker 'A'); rebuilt from TH.DBF "
              "(0 keys)\n");
}

TEST_F(Tomehold, AnUnusableIndexEndsItWithTheMessageAndTheTerminalUntouched) {
    struct {
        const char* file;
        int keylen;  // 0: a file shorter than an index header
        const char* message;
    } cases[] = {
        {"Th.001", 20, "Oops, and ISBN index error 129"},
        {"Th.001", 0, "Oops, and ISBN index error 128"},
        {"Th.002", 15, "Oops, and TITLE index error 129"},
        {"Th.002", 0, "Oops, and TITLE index error 128"},
    };
    for (auto& c : cases) {
        for (const char* f : {"TH.DBF", "Th.001", "Th.002"}) std::filesystem::remove(f);
        if (c.keylen) {
            keyindex ix(c.file, uint8_t(c.keylen));
            ix.create();
        } else {
            std::FILE* f = std::fopen(c.file, "wb");
            std::fputs("short", f);
            std::fclose(f);
        }
        std::string out = (dir_ / "stdout.txt").string();
        e2e::pty_session s(TOMEHOLD_PATH, {}, demo_test::output_to(out));
        e2e::exit_status st = s.wait_exit();
        EXPECT_TRUE(st.exited) << c.message;
        EXPECT_EQ(st.code, 1) << c.message;
        const std::string back = std::string("tomehold: ") + c.file +
                                 " cannot be read as an index; `thcheck --repair` builds it "
                                 "again from TH.DBF\n";
        EXPECT_EQ(demo_test::read_file(out), c.message + std::string("\n") + back);
        EXPECT_EQ(s.output(), "") << c.message << ": nothing reaches the terminal";
        EXPECT_TRUE(demo_test::screen_blank(s)) << c.message;
        EXPECT_FALSE(std::filesystem::exists("TH.DBF")) << c.message << ": nothing is created";
    }
}

// Two terminals on one folder: a second tomehold, and a tomehold while thcheck --repair
// holds the books, ends at once with the line that names the holder, the terminal untouched
// and nothing changed; the first goes on adding books.
// Two at one folder, as at two counters: each adds beside the other, the idle one's status
// row follows the other's add within a second, and the other's ISBN is a duplicate at
// either; the last to leave seals the store. A repair holding the store alone refuses a
// third.
TEST_F(Tomehold, TwoOnTheFolderFollowEachOthersBooks) {
    e2e::pty_session first(TOMEHOLD_PATH);
    makebooks(first);
    openaddbooks(first, "0");
    {
        e2e::pty_session second(TOMEHOLD_PATH);
        openaddbooks(second, "0");
        acceptbook(first, "0123456789012", "A Title", "1");
        EXPECT_TRUE(second.wait_until([&] {
            return second.row_text(25).substr(0, 21) == " Number of Books:  1 ";
        })) << second.screen_text();
        second.type("0123456789012");
        second.key("Enter");
        second.type("Another Title");
        ASSERT_TRUE(second.wait_for_text("Another Title"));
        second.key("Alt+A");
        EXPECT_TRUE(second.wait_for_text("Duplicate ISBN found: # 1, 3")) << second.screen_text();
        second.key("Enter");
        EXPECT_TRUE(second.wait_until([&] { return !second.contains("Error Message"); }));
        second.key("Alt+C");
        acceptbook(second, "9780306406157", "Another Title", "2");
        EXPECT_TRUE(first.wait_until([&] {
            return first.row_text(25).substr(0, 21) == " Number of Books:  2 ";
        })) << first.screen_text();
        EXPECT_EQ(quitandexit(second).code, 0);
    }
    EXPECT_FALSE(storage::storesealed(bookstoredesc())) << "the first is still open";
    EXPECT_EQ(quitandexit(first).code, 0);
    EXPECT_TRUE(storage::storesealed(bookstoredesc())) << "sealed by the last to leave";

    // thcheck --repair holds the store alone, named by its number.
    const std::string out = (dir_ / "stdout.txt").string();
    storage::writerlock repair;
    ASSERT_EQ(repair.takealone("TH.DBF", 1), storage::lockresult::ok);
    e2e::pty_session third(TOMEHOLD_PATH, {}, demo_test::output_to(out));
    EXPECT_EQ(third.wait_exit().code, 1);
    EXPECT_EQ(demo_test::read_file(out),
              "tomehold: the books in this folder are open in another thcheck (process " +
                  std::to_string(getpid()) + ")\n");
    EXPECT_EQ(third.output(), "");
}

// Four tills at once on one folder, as a shop with two counters and a back office: two
// tomehold in terminals of their own adding books as typed, one thbooks selling copies and
// another importing books beside them. Every book a screen or a command said was stored is
// in the table once, every sale said is in the copies and in the log, and the store checks
// clean and is sealed by the last to leave.
TEST_F(Tomehold, FourTillsAtOnceLoseNothingAndStoreNothingTwice) {
    const std::pair<std::string, std::string> sold = {"K-SOLD", "Sold at the counter"};
    {
        bookstore s;
        ASSERT_TRUE(s.open().ok);
        bookrecord r = store_fixture::withfield(crash_test::recordof(sold), 5, "900");
        ASSERT_EQ(s.add(r).stored, 1);
    }
    e2e::pty_session a(TOMEHOLD_PATH), b(TOMEHOLD_PATH);
    openaddbooks(a, "1");
    openaddbooks(b, "1");
    std::atomic<bool> done{false};
    std::atomic<int> sales{0};
    std::vector<std::pair<std::string, std::string>> imported, deleted;
    std::thread seller([&] {
        while (!done) {
            int status = -1;
            test_support::command_output(
                std::string(THBOOKS_PATH) + " sell " + sold.first + " 1 2>>sell.err", &status);
            if (status == 0) ++sales;
        }
    });
    std::thread importer([&] {
        for (int g = 0; !done && g < 200; ++g) {
            const std::string file = "group" + std::to_string(g) + ".csv";
            std::string csv = "ISBN,TITLE\n";
            for (int n = 0; n < 5; ++n) {
                const auto bk = crash_test::nthbook(30 + g, n);
                csv += bk.first + "," + bk.second + "\n";
            }
            store_fixture::writefile(file, csv);
            int status = -1;
            const std::string out = test_support::command_output(
                std::string(THBOOKS_PATH) + " import " + file + " 2>>import.err", &status);
            if (status != 0 || out != file + ": 5 books stored\n") continue;
            for (int n = 2; n < 5; ++n) imported.push_back(crash_test::nthbook(30 + g, n));
            // Of each group, the first book deleted and the second's title edited.
            const auto gone = crash_test::nthbook(30 + g, 0);
            test_support::command_output(
                std::string(THBOOKS_PATH) + " delete " + gone.first + " 2>>import.err", &status);
            (status == 0 ? deleted : imported).push_back(gone);
            auto changed = crash_test::nthbook(30 + g, 1);
            test_support::command_output(std::string(THBOOKS_PATH) + " edit " + changed.first +
                                             " 'title=" + changed.second +
                                             ", edited' 2>>import.err",
                                         &status);
            if (status == 0) changed.second += ", edited";
            imported.push_back(changed);
        }
    });
    // A book typed and accepted: stored once the form is emptied without an Error Message.
    const auto typebook = [](e2e::pty_session& s, const std::pair<std::string, std::string>& bk) {
        s.type(bk.first);
        s.key("Enter");
        s.type(bk.second);
        ASSERT_TRUE(s.wait_for_text(bk.second)) << s.screen_text();
        s.key("Alt+A");
        ASSERT_TRUE(s.wait_until([&] { return !s.contains(bk.second); })) << s.screen_text();
        EXPECT_FALSE(s.contains("Error Message")) << s.screen_text();
    };
    std::vector<std::pair<std::string, std::string>> typed;
    for (int n = 0; n < 40 && !HasFatalFailure(); ++n) {
        for (int till : {0, 1}) {
            const auto bk = crash_test::nthbook(20 + till, n);
            typebook(till == 0 ? a : b, bk);
            typed.push_back(bk);
        }
    }
    done = true;
    seller.join();
    importer.join();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(quitandexit(a).code, 0);
    EXPECT_EQ(quitandexit(b).code, 0);
    std::printf("typed %zu, imported %zu (%zu deleted), sold %d\n", typed.size(), imported.size(),
                deleted.size(), sales.load());
    EXPECT_GT(sales.load(), 0);
    EXPECT_GT(imported.size(), 0u);

    // The table read record by record, not through the indexes the tills kept.
    std::map<std::string, int> copies;  // ISBN -> live records
    std::map<std::string, std::string> titles;
    int32_t onhand = 0;
    {
        dbtable table(kTableName, 0, 8192, true);
        for (int32_t r = 0; r < table.reccount(); ++r) {
            bookrecord rec;
            table.readrec(r, rec.bytes);
            if (table.getstatus() != dbtable::kStatusOk) continue;
            std::string isbn(rec.bytes, kIsbnKeyLen);
            isbn.erase(isbn.find_last_not_of(' ') + 1);
            ++copies[isbn];
            std::string title(rec.bytes + bookfields[kTitleField].offset, 60);
            titles[isbn] = title.erase(title.find_last_not_of(' ') + 1);
            if (isbn == sold.first)
                readcount(rec.bytes + bookfields[5].offset, fieldtextlen(rec, 5), &onhand);
        }
    }
    for (const auto& list : {typed, imported}) {
        for (const auto& bk : list) {
            EXPECT_EQ(copies[bk.first], 1) << bk.first;
            EXPECT_EQ(titles[bk.first], bk.second) << bk.first;
        }
    }
    for (const auto& bk : deleted) EXPECT_EQ(copies.count(bk.first), 0u) << bk.first;
    EXPECT_EQ(copies.size(), 1 + typed.size() + imported.size()) << "no book that was not said";
    EXPECT_EQ(onhand, (900 - sales.load()) * 10) << "every sale said, and only those";
    dbtable log(kLogName, 0, 8192, true);
    EXPECT_EQ(log.reccount(), sales.load());
    for (const storage::finding& f : storage::checkall(bookstoredesc())) ADD_FAILURE() << f.line();
    EXPECT_TRUE(storage::storesealed(bookstoredesc())) << "sealed by the last to leave";
}

// The program as a user without root's bypass of permission bits runs it: under root the
// bypass is left out of its capabilities.
std::pair<std::string, std::vector<std::string>> asanyone(std::vector<std::string> args = {}) {
    if (geteuid() != 0) return {TOMEHOLD_PATH, args};
    std::vector<std::string> a = {"--bounding-set", "-dac_override,-dac_read_search", "--",
                                  TOMEHOLD_PATH};
    a.insert(a.end(), args.begin(), args.end());
    return {"/usr/bin/setpriv", a};
}

// Each case makes its files in the folder "shop" and starts the program there.
TEST_F(Tomehold, AStoreItCannotUseEndsItWithOneLineAndNothingChanged) {
    const std::string notbook = "tomehold: TH.DBF is not a book table: ";
    auto bookstore = [] {
        store_fixture::maketable(store_fixture::booklayout(),
                                 {std::string(15, '1') + std::string(322, ' ')});
        keyindex("Th.001", 15).create();
        keyindex("Th.002", 60).create();
    };
    struct {
        const char* what;
        std::function<void()> make;
        std::string says;
    } cases[] = {
        {"another program's table", store_fixture::othertable,
         notbook + "record length 24, expected 338\n"},
        {"an empty TH.DBF", [] { store_fixture::writefile("TH.DBF", ""); },
         notbook + "the file is empty\n"},
        {"a read-only folder of read-only files",
         [&] {
             bookstore();
             for (const char* f : {"TH.DBF", "Th.001", "Th.002", "."}) chmod(f, 0555);
         },
         "tomehold: TH.DBF: Permission denied\n"},
        {"a read-only folder with only the table writable",
         [&] {
             bookstore();
             for (const char* f : {"Th.001", "Th.002", "."}) chmod(f, 0555);
         },
         "tomehold: Th.001: Permission denied\n"},
    };
    const std::string out = (dir_ / "stdout.txt").string();
    for (auto& c : cases) {
        std::filesystem::current_path(dir_);
        if (std::filesystem::exists("shop")) chmod("shop", 0755);
        std::filesystem::remove_all("shop");
        std::filesystem::create_directory("shop");
        std::filesystem::current_path("shop");
        c.make();
        auto before = store_fixture::picture();
        auto [program, args] = asanyone();
        e2e::pty_session s(program, args, demo_test::output_to(out));
        e2e::exit_status st = s.wait_exit();
        EXPECT_TRUE(st.exited) << c.what;
        EXPECT_EQ(st.code, 1) << c.what;
        EXPECT_EQ(demo_test::read_file(out), c.says) << c.what;
        EXPECT_EQ(s.output(), "") << c.what << ": nothing reaches the terminal";
        EXPECT_EQ(store_fixture::picture(), before) << c.what << ": nothing created or changed";
    }
    chmod(".", 0755);
    std::filesystem::current_path(dir_);
}

// The ISBN index may not grow past its empty size: the book is not stored, the message says
// why in words, and the form's cursor is hidden while it is up.
TEST_F(Tomehold, AFailedWriteIsSaidInWordsWithTheFormsCursorHiddenMeanwhile) {
    e2e::pty_session s("/usr/bin/prlimit", {"--fsize=2061", TOMEHOLD_PATH});
    makebooks(s);
    openaddbooks(s, "0");
    s.type("0123456789012");
    s.key("Enter");
    s.type("A Title");
    // After the title's text: its field starts at column 14 of row 6.
    auto aftertitle = [&] { return s.cursor_visible() && s.cursor_x() == 21 && s.cursor_y() == 6; };
    ASSERT_TRUE(s.wait_until(aftertitle)) << s.cursor_x() << "," << s.cursor_y();
    s.key("Alt+A");
    ASSERT_TRUE(s.wait_for_text("Book not stored: Th.001 could not be written (File too large)"))
        << s.screen_text();
    EXPECT_TRUE(s.wait_until([&] { return !s.cursor_visible(); })) << "hidden under the message";
    s.key("Enter");
    ASSERT_TRUE(s.wait_until([&] { return !s.contains("Error Message"); }));
    ASSERT_TRUE(s.wait_until(aftertitle))
        << "the cursor is back: " << s.cursor_x() << "," << s.cursor_y();
    EXPECT_TRUE(s.contains("A Title")) << "the form keeps its texts";
    EXPECT_EQ(s.row_text(25).substr(0, 20), " Number of Books:  0");
    EXPECT_EQ(quitandexit(s).code, 0);
}

// Without mappings of its files (each refused by a library loaded into the program, or the
// address space under a limit), tomehold stores books as ever, and its next start finds
// nothing to repair. (AddressSanitizer takes more address space than any limit.)
TEST_F(Tomehold, WithoutMappingsOfItsFilesItStoresBooksAndStartsClean) {
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string refused = std::string("LD_PRELOAD=") + NOMAP_PRELOAD + " ASAN_OPTIONS=" +
                                (asan != nullptr ? std::string(asan) + ":" : "") +
                                "verify_asan_link_order=0 exec ";
#if defined(__SANITIZE_ADDRESS__)
    const std::vector<std::string> ways = {refused};
#else
    const std::vector<std::string> ways = {refused, "ulimit -v 90000 && exec "};
#endif
    int n = 0;
    for (const std::string& how : ways) {
        SCOPED_TRACE(how);
        for (int run = 0; run < 2; ++run) {
            const std::string out = "start" + std::to_string(n) + ".out";
            e2e::pty_session s("/bin/sh", {"-c", how + TOMEHOLD_PATH}, demo_test::output_to(out));
            if (n == 0) makebooks(s);
            openaddbooks(s, std::to_string(n));
            // ISBN 978-0-00-00000n and its check digit.
            std::string isbn = "97800000000" + std::to_string(n);
            int sum = 0;
            for (size_t i = 0; i < 12; ++i) sum += (isbn[i] - '0') * (i % 2 == 0 ? 1 : 3);
            isbn += char('0' + (10 - sum % 10) % 10);
            const std::string title = "Unmapped " + std::to_string(n);
            acceptbook(s, isbn.c_str(), title.c_str(), std::to_string(n + 1).c_str());
            EXPECT_EQ(quitandexit(s).code, 0);
            EXPECT_EQ(demo_test::read_file(out), "") << "a start with nothing to repair";
            ++n;
        }
    }
}

// In a folder without books the start asks first, over the desktop, naming the folder: OK
// makes them (above), Cancel ends the program with one line, exit status 1, the terminal as
// it was and the folder as it was. In a folder it may not write, OK says so in one line.
TEST_F(Tomehold, InAFolderWithoutBooksItAsksBeforeItMakesThem) {
    std::filesystem::create_directory("shop");
    const std::string shop = (dir_ / "shop").string();
    const std::string out = (dir_ / "stdout.txt").string();
    e2e::options o = demo_test::output_to(out);
    {
        e2e::pty_session s(TOMEHOLD_PATH, {"-C", "shop"}, o);
        // The dialog is drawn whole before the program waits for a key.
        ASSERT_TRUE(s.wait_for_text("Make TH.DBF, Th.001 and Th.002 here?")) << s.screen_text();
        EXPECT_TRUE(s.contains("New Books"));
        EXPECT_TRUE(s.contains("This folder holds no books:"));
        EXPECT_TRUE(s.contains(shop)) << s.screen_text();
        EXPECT_TRUE(s.contains("Tomehold v1.0")) << "over the desktop";
        s.key("Right");
        s.key("Enter");
        e2e::exit_status st = s.wait_exit();
        EXPECT_TRUE(st.exited);
        EXPECT_EQ(st.code, 1);
        EXPECT_FALSE(s.alternate_screen());
    }
    EXPECT_EQ(demo_test::read_file(out), "tomehold: no books in " + shop + "; none made\n");
    EXPECT_TRUE(std::filesystem::is_empty("shop")) << "nothing made";
    for (const char* key : {"Esc", "Alt+F3", "Alt+C"}) {
        e2e::pty_session s(TOMEHOLD_PATH, {"-Cshop"}, o);
        ASSERT_TRUE(s.wait_for_text("Make TH.DBF, Th.001 and Th.002 here?")) << key;
        s.key(key);
        EXPECT_EQ(s.wait_exit().code, 1) << key;
        EXPECT_TRUE(std::filesystem::is_empty("shop")) << key;
    }
    // Where nothing can be made, OK is said so in one line, after the screen is given back.
    chmod("shop", 0555);
    {
        e2e::options q = o;
        q.env.push_back("TOMEHOLD_DIR=" + shop);
        auto [program, args] = asanyone();
        e2e::pty_session s(program, args, q);
        ASSERT_TRUE(s.wait_for_text("Make TH.DBF, Th.001 and Th.002 here?")) << s.screen_text();
        s.key("Alt+O");
        EXPECT_EQ(s.wait_exit().code, 1);
        EXPECT_FALSE(s.alternate_screen());
        EXPECT_EQ(demo_test::read_file(out), "tomehold: TH.DBF: Permission denied\n");
        EXPECT_TRUE(std::filesystem::is_empty("shop"));
    }
    chmod("shop", 0755);
}

// A TH.DBF that is a link leading nowhere (a disk not mounted) is one of the store's files,
// not a folder without books: the program does not ask to make them, nor makes a new table
// in the link's place (the books would go on in two places once the disk is back).
TEST_F(Tomehold, ALinkThatLeadsNowhereIsNoFolderWithoutBooks) {
    std::filesystem::create_directory("shop");
    const std::filesystem::path to = dir_ / "gone" / "TH.DBF";
    std::filesystem::create_symlink(to, "shop/TH.DBF");
    const std::string out = (dir_ / "stdout.txt").string();
    {
        e2e::pty_session s(TOMEHOLD_PATH, {"-C", "shop"}, demo_test::output_to(out));
        EXPECT_EQ(s.wait_exit().code, 1);
        EXPECT_FALSE(s.contains("This folder holds no books:")) << s.screen_text();
    }
    EXPECT_EQ(demo_test::read_file(out),
              "tomehold: TH.DBF leads nowhere (a link to " + to.string() + "); nothing made\n");
    EXPECT_TRUE(std::filesystem::is_symlink("shop/TH.DBF"));
    size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("shop")) ++files;
    EXPECT_EQ(files, 1u) << "nothing made beside the link";
}

TEST_F(Tomehold, MenusAndButtonsWorkWithTheMouse) {
    e2e::pty_session s(TOMEHOLD_PATH);
    makebooks(s);
    if (!demo_test::mouse_ready(s, "EXit to DOS"))
        GTEST_SKIP() << "no mouse reports from the terminal host";
    // The main menu (23 by 10) at column 28, row 7: option i on row 7 + i.
    ASSERT_TRUE(s.click(33, 7 + 2));  // Book Maintenance
    ASSERT_TRUE(s.wait_for_text("Return to Main Menu"));
    int y = 0;
    ASSERT_TRUE(s.wait_until([&] {
        for (int r = 2; r < 25 && !y; ++r)
            if (s.row_text(r).find("Add    Books") != std::string::npos) y = r;
        return y != 0;
    }));
    ASSERT_TRUE(s.click(demo_test::col_of(s, y, "Add    Books") + 2, y));
    ASSERT_TRUE(s.wait_for_text("Number of Books:"));
    ASSERT_TRUE(s.click(4, 2));  // the form's close box
    ASSERT_TRUE(s.wait_until([&] { return !s.contains("Add Books"); }));
    ASSERT_TRUE(s.wait_for_text("EXit to DOS"));
    ASSERT_TRUE(s.click(33, 7 + 8));  // EXit to DOS
    ASSERT_TRUE(s.wait_for_text("Confirm Exit"));
    ASSERT_TRUE(s.click(31, 13));  // OK
    EXPECT_EQ(s.wait_exit().code, 0);
}

// A store an older tomehold left: ISBNs typed with hyphens, and two books sharing a title while
// editions was on, now off. The start says both once, in a line each, before the screen; a
// scanner's burst of digits and Enter for a stored ISBN-10 is refused as its duplicate.
TEST_F(Tomehold, AStoreMadeBeforeIsSaidOnceAtTheStartAndFoundByTheScannersForm) {
    std::vector<std::string> recs;
    for (auto [isbn, title] :
         std::vector<std::pair<std::string, std::string>>{{"0-553-27747-2", "Pride and Prejudice"},
                                                          {"0-14-143951-3", "Pride and Prejudice"},
                                                          {"SHOP-1", "Emma"}}) {
        std::string r = isbn;
        r.resize(15, ' ');
        r += title;
        r.resize(337, ' ');
        recs.push_back(r);
    }
    store_fixture::maketable(store_fixture::booklayout(), recs);
    store_fixture::writefile("TH.INI", "editions = off\n");
    e2e::pty_session s(TOMEHOLD_PATH);
    openaddbooks(s, "3");
    const std::string said = s.output();
    EXPECT_NE(said.find("tomehold: 2 stored ISBNs are not in digit form; `thbooks rewrite isbns` "
                        "rewrites them to their digits"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("tomehold: Th.002: live records 0 and 1 share the key \"Pride and "
                        "Prejudice\"; both kept"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("or `thbooks setting editions on` lets books share a title"),
              std::string::npos)
        << said;
    s.type("9780553277470\r");  // what a scanner sends: the digits, then Enter
    s.type("Another copy");
    ASSERT_TRUE(s.wait_for_text("Another copy"));
    s.key("Alt+A");
    EXPECT_TRUE(s.wait_for_text("Duplicate ISBN found: # 1, 3")) << s.screen_text();
    s.key("Enter");
    EXPECT_TRUE(s.wait_until([&] { return !s.contains("Error Message"); }));
    EXPECT_EQ(quitandexit(s).code, 0);
}

}  // namespace
