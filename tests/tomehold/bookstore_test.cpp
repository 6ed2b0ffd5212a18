// The book store on its own: no screen, no scripted host; what it has to tell comes back in
// its results.
#include "tomehold/store/bookstore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "storage/datafile.h"
#include "storage/keyindex.h"
#include "storage/storeseal.h"
#include "tests/support/temp_workdir.h"
#include "tests/tomehold/store_fixtures.h"

namespace {

using namespace store_fixture;

class StoreAlone : public test_support::temp_workdir {};

bookrecord book(const char* isbn, const char* title) {
    bookrecord r;
    std::memcpy(r.bytes + bookfields[kIsbnField].offset, isbn, std::strlen(isbn));
    std::memcpy(r.bytes + bookfields[kTitleField].offset, title, std::strlen(title));
    return r;
}

std::string pad(const std::string& s, size_t n, char c = ' ') {
    std::string p = s;
    p.resize(n, c);
    return p;
}

TEST_F(StoreAlone, OpensAddsRefusesAndCountsWithTheTextsToShow) {
    {
        bookstore s;
        ASSERT_TRUE(s.open().ok);
        EXPECT_EQ(s.count(), 0);
        bookrecord first = book("0123456789012", "A title");
        bookstore::adding r = s.add(first);
        EXPECT_EQ(r.stored, 1);
        EXPECT_STREQ(r.text, "");

        struct {
            const char *isbn, *title, *text;
        } refused[] = {
            {"0123456789012", "Another title", "Duplicate ISBN found: # 1, 3"},
            {"1", "A title", "Duplicate TITLE found: # 1, 3"},
            {"", "A new title", ""},
            {"2", "", ""},
        };
        for (auto& c : refused) {
            bookrecord b = book(c.isbn, c.title);
            r = s.add(b);
            EXPECT_EQ(r.stored, 0) << c.isbn << " / " << c.title;
            EXPECT_STREQ(r.text, c.text) << c.isbn << " / " << c.title;
        }
        EXPECT_EQ(s.count(), 1);
    }
    bookstore again;
    ASSERT_TRUE(again.open().ok);
    EXPECT_EQ(again.count(), 1) << "the book is still there after the store was closed";
}

// Every field holds a short text: each is padded with spaces to its own width, the last one
// too, and lands at its own offset.
TEST_F(StoreAlone, EveryFieldOfAShortTextIsPaddedWithSpacesToItsWidth) {
    const char* texts[10] = {"9", "T", "Au", "Pub", "1.5", "3", "4", "5", "Src", "hi"};
    bookrecord rec;
    for (int f = 0; f < 10; ++f)
        std::memcpy(rec.bytes + bookfields[f].offset, texts[f], std::strlen(texts[f]));
    {
        bookstore s;
        ASSERT_TRUE(s.open().ok);
        ASSERT_EQ(s.add(rec).stored, 1);
    }
    std::string want = " " + pad("9", 15) + pad("T", 60) + pad("Au", 60) + pad("Pub", 60) +
                       pad("1.5", 7) + pad("3", 5) + pad("4", 5) + pad("5", 5) + pad("Src", 60) +
                       pad("hi", 60);
    std::string file = readfile("TH.DBF");
    ASSERT_EQ(file.size(), 353u + 338u + 1u);
    std::string got = file.substr(353, 338);
    for (size_t i = 0; i < want.size(); ++i)
        ASSERT_EQ(int(got[i]), int(want[i])) << "record byte " << i << " of\n" << got;
}

// Each count field takes a number its N(5,1) field holds, as typed; anything else is refused
// with the field's name, and nothing is written. Every input goes into each of the three.
TEST_F(StoreAlone, ACountIsStoredAsTypedWhenItIsANumberTheFieldHoldsElseRefused) {
    struct {
        const char* typed;
        bool stored;
    } inputs[] = {
        {"12", true},    {" 12", true},   {"12 ", true},    {"-3", true},     {"2.5", true},
        {"", true},      {"   ", true},   {"999.9", true},  {"-99.9", true},  {"+5", true},
        {".5", true},    {"5.", true},    {"0", true},      {"12345", false}, {"1000", false},
        {"-100", false}, {"1.25", false}, {"ten", false},   {"12a", false},   {"1 2", false},
        {"-", false},    {".", false},    {"1.2.3", false}, {"--1", false},   {"\x81", false},
    };
    const int counts[] = {5, 6, 7};
    const char* names[] = {"Books on Hand", "Books on Order", "Reorder Point"};
    std::vector<std::pair<int, std::string>> kept;  // field and text of each stored book
    {
        bookstore s;
        ASSERT_TRUE(s.open().ok);
        int n = 0;
        for (auto& in : inputs) {
            for (int c = 0; c < 3; ++c) {
                std::string key = std::to_string(++n);
                bookrecord b = book(key.c_str(), key.c_str());
                std::memcpy(b.bytes + bookfields[counts[c]].offset, in.typed,
                            std::strlen(in.typed));
                const int32_t before = s.count();
                bookstore::adding r = s.add(b);
                EXPECT_EQ(r.stored, in.stored ? 1 : 0) << "'" << in.typed << "' in " << names[c];
                if (in.stored) {
                    EXPECT_STREQ(r.text, "") << in.typed;
                    kept.push_back({counts[c], in.typed});
                } else {
                    EXPECT_EQ(std::string(r.text),
                              std::string(names[c]) +
                                  " must be a number from -99.9 to 999.9, one decimal at most")
                        << in.typed;
                    EXPECT_EQ(s.count(), before) << in.typed;
                }
            }
        }
    }
    const std::string file = readfile("TH.DBF");
    ASSERT_EQ(file.size(), 353 + 338 * kept.size() + 1) << "only the stored books are there";
    for (size_t i = 0; i < kept.size(); ++i) {
        const bookfield& f = bookfields[kept[i].first];
        EXPECT_EQ(file.substr(353 + 338 * i + 1 + size_t(f.offset), size_t(f.width)),
                  pad(kept[i].second, size_t(f.width)))
            << "stored as typed: '" << kept[i].second << "'";
    }
}

// An ISBN or a title of nothing but spaces is an empty one: refused without a word. A key
// with something besides spaces is a key.
TEST_F(StoreAlone, AKeyOfOnlySpacesIsRefusedAsAnEmptyOne) {
    const std::string blanktitle(60, ' ');
    struct {
        const char *isbn, *title;
        bool stored;
    } cases[] = {
        {" ", "A title", false}, {"               ", "A title", false},
        {"1", "   ", false},     {"2", blanktitle.c_str(), false},
        {"  ", "  ", false},     {" 3", "A title", true},
        {"4", " B", true},
    };
    bookstore s;
    ASSERT_TRUE(s.open().ok);
    for (auto& c : cases) {
        const int32_t before = s.count();
        bookrecord b = book(c.isbn, c.title);
        bookstore::adding r = s.add(b);
        EXPECT_EQ(r.stored, c.stored ? 1 : 0) << "'" << c.isbn << "' / '" << c.title << "'";
        EXPECT_STREQ(r.text, "") << c.isbn;
        EXPECT_EQ(s.count(), before + (c.stored ? 1 : 0)) << c.isbn;
    }
}

// What a later caller (an importer) is told about a book, in words, without a file.
TEST(BookFault, SaysTheFirstFaultInFieldOrderWithTheFieldsName) {
    struct {
        std::vector<std::string> texts;
        bookfaultkind kind;
        const char* why;
    } cases[] = {
        {{"1", "T", "", "", "", "3", "4", "5"}, bookfaultkind::none, ""},
        {{"", "T"}, bookfaultkind::emptykey, "ISBN is empty"},
        {{"   ", "T"}, bookfaultkind::emptykey, "ISBN is empty"},
        {{"1", "  ", "", "", "", "ten"}, bookfaultkind::emptykey, "Title is empty"},
        {{"1", "T", "", "", "", "3", "x", "y"},
         bookfaultkind::count,
         "Books on Order must be a number from -99.9 to 999.9, one decimal at most"},
        {{"1", "T", "", "", "", "", "", "12a"},
         bookfaultkind::count,
         "Reorder Point must be a number from -99.9 to 999.9, one decimal at most"},
        // The price and the free texts are text: anything goes there.
        {{"1", "T", "ten", "ten", "ten", "", "", "", "ten", "ten"}, bookfaultkind::none, ""},
    };
    for (auto& c : cases) {
        bookrecord r;
        for (size_t f = 0; f < c.texts.size(); ++f)
            std::memcpy(r.bytes + bookfields[f].offset, c.texts[f].data(), c.texts[f].size());
        char why[100] = "unchanged";
        EXPECT_EQ(bookfault(r, why, sizeof why), c.kind) << c.why;
        EXPECT_STREQ(why, c.why);
        char tiny[5];
        bookfault(r, tiny, sizeof tiny);
        EXPECT_EQ(std::string(tiny), std::string(c.why).substr(0, 4)) << "cut to fit";
    }
}

// A count read as the number its field holds, in tenths, as a report adds them up.
TEST(ReadCount, GivesTheNumberInTenthsOrSaysItIsBlankOrNotANumber) {
    struct {
        const char* text;
        countkind kind;
        int32_t tenths;
    } cases[] = {
        {"", countkind::blank, 0},          {"     ", countkind::blank, 0},
        {"12", countkind::number, 120},     {" 12", countkind::number, 120},
        {"-3", countkind::number, -30},     {"2.5", countkind::number, 25},
        {"+5", countkind::number, 50},      {".5", countkind::number, 5},
        {"5.", countkind::number, 50},      {"-99.9", countkind::number, -999},
        {"999.9", countkind::number, 9999}, {"-0.5", countkind::number, -5},
        {"1000", countkind::notnumber, 0},  {"1.25", countkind::notnumber, 0},
        {"ten", countkind::notnumber, 0},   {"-", countkind::notnumber, 0},
    };
    for (auto& c : cases) {
        int32_t tenths = 77;
        EXPECT_EQ(readcount(c.text, 5, &tenths), c.kind) << "'" << c.text << "'";
        EXPECT_EQ(tenths, c.tenths) << "'" << c.text << "'";
    }
    // A zero byte ends the text, as it ends an empty field of an older table.
    int32_t tenths = 0;
    EXPECT_EQ(readcount("12\0"
                        "99",
                        5, &tenths),
              countkind::number);
    EXPECT_EQ(tenths, 120);
}

// A stored book found by its ISBN or title as add completes them, and read back.
TEST_F(StoreAlone, FindsAStoredBookByItsKeysAndReadsIt) {
    bookstore s;
    ASSERT_TRUE(s.open().ok);
    for (int i = 0; i < 3; ++i) {
        bookrecord b =
            book(("978-" + std::to_string(i)).c_str(), ("Title " + std::to_string(i)).c_str());
        ASSERT_EQ(s.add(b).stored, 1);
    }
    struct {
        const char *isbn, *title;
        int32_t byisbn, bytitle;
    } cases[] = {
        {"978-1", "Title 2", 1, 2},     {"978-1   ", "Title 2  ", 1, 2}, {"978-", "Title", -1, -1},
        {"978-10", "Title 22", -1, -1}, {"978-0", "title 0", 0, -1},
    };
    for (auto& c : cases) {
        bookrecord probe = book(c.isbn, c.title);
        EXPECT_EQ(s.find(kIsbnField, probe), c.byisbn) << c.isbn;
        EXPECT_EQ(s.find(kTitleField, probe), c.bytitle) << c.title;
        EXPECT_EQ(std::string(probe.bytes, 15), pad(c.isbn, 15, '\0'))
            << "the probe is not changed";
    }
    bookrecord r;
    ASSERT_TRUE(s.read(2, r));
    EXPECT_EQ(std::string(r.bytes + 15, 60), pad("Title 2", 60));
    EXPECT_FALSE(s.read(3, r));
    EXPECT_FALSE(s.read(-1, r));
    s.close();
    EXPECT_EQ(s.find(kIsbnField, book("978-1", "x")), -1) << "a closed store finds nothing";
}

// The store keeps an ISBN as its digits and takes an ISBN-10 and its ISBN-13 for one book,
// whichever came first, in an add and in a change; a wrong check digit is refused with the
// digit it should be, whoever hands the store the book.
TEST_F(StoreAlone, AnIsbn10AndItsIsbn13AreOneBookInAddAndChange) {
    bookstore s;
    ASSERT_TRUE(s.open().ok);
    struct {
        const char *isbn, *title, *text;  // text "" stored
    } adds[] = {
        {"0-553-27747-2", "A", ""},
        {"9780553277470", "B", "Duplicate ISBN found: # 1, 3"},
        {"978-0141439518", "C", ""},  // the record holds 15 characters
        {"0141439513", "D", "Duplicate ISBN found: # 1, 3"},
        {"0-14-143951-4", "E", "ISBN 0-14-143951-4: the check digit should be 3"},
        {"979-10-90636-07-1", "F", ""},
    };
    for (const auto& a : adds) {
        bookrecord b = book(a.isbn, a.title);
        bookstore::adding r = s.add(b);
        EXPECT_EQ(r.stored, a.text[0] == '\0' ? 1 : 0) << a.isbn;
        EXPECT_STREQ(r.text, a.text) << a.isbn;
    }
    bookrecord r;
    ASSERT_TRUE(s.read(0, r));
    EXPECT_EQ(std::string(r.bytes, 15), pad("0553277472", 15));
    EXPECT_EQ(s.findbyisbn("978-0-553-27747-0"), std::vector<int32_t>{0})
        << "a typed text of any length";
    EXPECT_EQ(s.findall(kIsbnField, book("0-14-143951-3", "")), std::vector<int32_t>{1});
    // A change to another book's ISBN in its other form is refused; to its own, done.
    bookrecord c = book("9780553277470", "C");
    EXPECT_STREQ(s.change(1, "9780141439518", c).text, "Duplicate ISBN found: # 1, 3");
    c = book("0-14-143951-3", "C");
    EXPECT_EQ(s.change(1, "9780141439518", c).done, 1);
    ASSERT_TRUE(s.read(1, r));
    EXPECT_EQ(std::string(r.bytes, 15), pad("0141439513", 15));
    c = book("978-0141439519", "C");
    EXPECT_STREQ(s.change(1, "0141439513", c).text,
                 "ISBN 978-0141439519: the check digit should be 8");
    EXPECT_EQ(s.count(), 3);
}

// With the store's editions setting on, books may share a title: the duplicate test is on the
// ISBN alone. The setting is the store's, kept in TH.INI and read by the next open.
TEST_F(StoreAlone, WithEditionsOnBooksShareATitleAndTheSettingIsKept) {
    {
        bookstore s;
        ASSERT_TRUE(s.open().ok);
        EXPECT_FALSE(s.settings().editions);
        bookrecord first = book("0141439513", "Emma"), second = book("0553213105", "Emma");
        ASSERT_EQ(s.add(first).stored, 1);
        EXPECT_STREQ(s.add(second).text, "Duplicate TITLE found: # 1, 3");
        std::string why;
        ASSERT_TRUE(s.setsettings({true}, &why)) << why;
        second = book("0553213105", "Emma");
        EXPECT_EQ(s.add(second).stored, 1);
        EXPECT_EQ(s.findall(kTitleField, book("", "Emma")).size(), 2u);
        EXPECT_EQ(s.sharedtitles(), 1);
        EXPECT_TRUE(s.notes().empty()) << "shared titles are nothing to say while editions is on";
    }
    EXPECT_EQ(readstoresettings().settings.editions, true);
    bookstore s;
    ASSERT_TRUE(s.open().ok);
    EXPECT_TRUE(s.settings().editions);
    bookrecord third = book("0553213105", "Emma, again");
    EXPECT_STREQ(s.add(third).text, "Duplicate ISBN found: # 1, 3");
}

// The settings file is one of the store's files its seal binds: written, put back or taken
// away behind the store's back, it breaks the seal (the next start checks the whole store),
// as does it appearing where there was none.
TEST_F(StoreAlone, TheSettingsFileIsOneOfTheFilesTheSealBinds) {
    const auto closedwith = [](bool settings) {
        bookstore s;
        ASSERT_TRUE(s.open().ok);
        std::string why;
        if (settings) {
            ASSERT_TRUE(s.setsettings({true}, &why)) << why;
        }
    };
    closedwith(false);
    EXPECT_TRUE(storage::storesealed(bookstoredesc()));
    std::string why;
    ASSERT_TRUE(writestoresettings({false}, &why)) << why;
    EXPECT_FALSE(storage::storesealed(bookstoredesc())) << "a settings file that appeared";
    closedwith(true);
    EXPECT_TRUE(storage::storesealed(bookstoredesc()));
    const std::string text = readfile(kSettingsFile);
    std::filesystem::remove(kSettingsFile);
    EXPECT_FALSE(storage::storesealed(bookstoredesc())) << "one taken away";
    writefile(kSettingsFile, text);
    EXPECT_FALSE(storage::storesealed(bookstoredesc())) << "one put back, the same bytes";
}

// The settings file is written whole or not at all: a write or a sync that fails leaves the
// file as it was and no file of its own behind.
TEST_F(StoreAlone, ASettingsFileThatCannotBeWrittenIsLeftAsItWas) {
    struct failing : storage::iohook {
        std::string failpath;
        bool failsync = false;
        bool onwrite(const std::string& p, int64_t, const void*, size_t) override {
            if (p.find(kNewSettingsFile) == std::string::npos || failsync) return true;
            errno = ENOSPC;
            return false;
        }
        bool ontruncate(const std::string&, int64_t) override { return true; }
        bool onsync(const std::string& p) override {
            if (!failsync || p.find(kNewSettingsFile) == std::string::npos) return true;
            errno = EIO;
            return false;
        }
    } hook;
    std::string why;
    ASSERT_TRUE(writestoresettings({false}, &why));
    for (bool sync : {false, true}) {
        hook.failsync = sync;
        storage::setiohook(&hook);
        EXPECT_FALSE(writestoresettings({true}, &why));
        storage::setiohook(nullptr);
        EXPECT_EQ(why, std::string("TH.INI could not be written (") +
                           (sync ? "Input/output error" : "No space left on device") + ")");
        EXPECT_EQ(readfile(kSettingsFile), storesettingstext({false}));
        EXPECT_FALSE(std::filesystem::exists(kNewSettingsFile));
    }
}

// Another program that writes the store takes it with its own number: its texts begin with
// its name, and a program refused meanwhile is told which program holds the store.
TEST_F(StoreAlone, AStoreTakenAloneByARepairNamesItToEveryWriter) {
    const std::string pid = std::to_string(getpid());
    {
        bookstore s;
        ASSERT_TRUE(s.open().ok);
    }
    storage::writerlock repairing;
    ASSERT_EQ(repairing.takealone(kTableFile, kThcheckProgram), storage::lockresult::ok);
    bookstore thbooks, tomehold;
    EXPECT_EQ(
        std::string(tomehold.open().text),
        "tomehold: the books in this folder are open in another thcheck (process " + pid + ")\n");
    EXPECT_EQ(
        std::string(thbooks.open(kThbooksProgram).text),
        "thbooks: the books in this folder are open in another thcheck (process " + pid + ")\n");
    repairing.release();
    ASSERT_TRUE(thbooks.open(kThbooksProgram).ok);
    ASSERT_TRUE(tomehold.open().ok) << "writers share the store";
    tomehold.close();
    thbooks.close();
    writefile("Th.001", "too short for an index");
    EXPECT_EQ(std::string(thbooks.open(kThbooksProgram).text),
              "Oops, and ISBN index error 128\nthbooks: Th.001 cannot be read as an index; "
              "`thcheck --repair` builds it again from TH.DBF\n");
}

// Two stores on one folder, on an empty one and on one of books: both open, each add sees the
// other's books (a duplicate of the other's is refused), each count follows the other's adds,
// and the seal is written by the last to close, not before.
TEST_F(StoreAlone, TwoStoresOnTheFolderSeeEachOthersBooksAndTheLastToCloseSealsIt) {
    for (int books : {0, 2}) {
        for (const auto& e : std::filesystem::directory_iterator("."))
            std::filesystem::remove_all(e.path());
        if (books > 0) {
            bookstore s;
            ASSERT_TRUE(s.open().ok);
            for (int i = 0; i < books; ++i) {
                bookrecord b =
                    book(std::to_string(i).c_str(), ("Title " + std::to_string(i)).c_str());
                ASSERT_EQ(s.add(b).stored, 1);
            }
        }
        bookstore first, second;
        ASSERT_TRUE(first.open().ok);
        ASSERT_TRUE(second.open().ok) << books;
        bookrecord b = book("100", "Another title");
        EXPECT_EQ(first.add(b).stored, 1) << books;
        bookrecord again = book("100", "A third title");
        const bookstore::adding d = second.add(again);
        EXPECT_EQ(d.stored, 0) << books;
        EXPECT_EQ(std::string(d.text).rfind("Duplicate ISBN found", 0), 0u) << d.text;
        bookrecord title = book("101", "Another title");
        EXPECT_EQ(std::string(second.add(title).text).rfind("Duplicate TITLE found", 0), 0u);
        bookrecord c = book("102", "A fourth title");
        EXPECT_EQ(second.add(c).stored, 1) << books;
        EXPECT_TRUE(first.refresh()) << "the other's add is seen";
        EXPECT_EQ(first.count(), books + 2);
        EXPECT_EQ(second.count(), books + 2);
        EXPECT_FALSE(first.refresh()) << "and nothing more";
        first.close();
        EXPECT_FALSE(storage::storesealed(bookstoredesc())) << "the second is still open";
        second.close();
        EXPECT_TRUE(storage::storesealed(bookstoredesc())) << "sealed by the last to leave";
        ASSERT_TRUE(first.open().ok) << books;
        EXPECT_EQ(first.count(), books + 2);
    }
}

// Another program's deletion and title edit, followed: the title order by place (the find
// window's rows) holds the books as they are now, whatever the view was loaded from.
TEST_F(StoreAlone, TheTitlesByPlaceFollowAnotherProgramsDeletionAndEdit) {
    bookstore mine, theirs;
    ASSERT_TRUE(mine.open().ok);
    for (const char* t : {"Alpha", "Bravo", "Charlie", "Delta"}) {
        bookrecord b = book(("1" + std::string(t)).c_str(), t);
        ASSERT_EQ(mine.add(b).stored, 1) << t;
    }
    ASSERT_TRUE(theirs.open().ok);
    auto titles = [](bookstore& s) {
        std::string out;
        for (int32_t n = 0; n < s.titlecount(); ++n) {
            bookrecord rec;
            if (!s.read(s.titleat(n), rec)) return out + "?";
            out += std::string(rec.bytes + 15, strnlen(rec.bytes + 15, 60));
            out.erase(out.find_last_not_of(' ') + 1);
            out += ";";
        }
        return out;
    };
    ASSERT_EQ(titles(mine), "Alpha;Bravo;Charlie;Delta;");
    EXPECT_EQ(theirs.remove(1, store_fixture::isbnat(theirs, 1)).done, 1);
    bookrecord renamed = book("1Delta", "Aardvark");
    EXPECT_EQ(theirs.change(3, store_fixture::isbnat(theirs, 3), renamed).done, 1);
    EXPECT_TRUE(mine.refresh());
    EXPECT_EQ(titles(mine), "Aardvark;Alpha;Charlie;");
    EXPECT_EQ(mine.count(), 3);
    bookrecord again = book("1Echo", "Charlie");
    EXPECT_EQ(mine.add(again).stored, 0) << "the title is still another book's";
    bookrecord freed = book("1Echo", "Delta");
    EXPECT_EQ(mine.add(freed).stored, 1) << "the old title is free again";
    EXPECT_TRUE(theirs.refresh());
    EXPECT_EQ(titles(theirs), "Aardvark;Alpha;Charlie;Delta;");
}

// A store that cannot be used is refused with one line, and the directory is as it was.
TEST_F(StoreAlone, AStoreThatCannotBeUsedIsRefusedWithNothingCreatedOrChanged) {
    const std::string notbook = "tomehold: TH.DBF is not a book table: ";
    // The line after an index's error: how to get it back.
    auto back = [](const char* file) {
        return std::string("tomehold: ") + file +
               " cannot be read as an index; `thcheck --repair` builds it again from TH.DBF\n";
    };
    // A book table with bytes from `at` on replaced.
    auto patched = [](size_t at, std::string bytes) {
        return [=] {
            maketable(booklayout());
            writefile("TH.DBF", readfile("TH.DBF").replace(at, bytes.size(), bytes));
        };
    };
    auto cut = [](size_t n) {
        return [=] {
            maketable(booklayout());
            writefile("TH.DBF", readfile("TH.DBF").substr(0, n));
        };
    };
    auto renamed = [](int f, field to) {
        return [=] {
            std::vector<field> fields = booklayout();
            fields[size_t(f)] = to;
            maketable(fields);
        };
    };
    struct {
        const char* what;
        std::function<void()> make;
        std::string says;
    } cases[] = {
        {"another program's table", othertable, notbook + "record length 24, expected 338\n"},
        {"an empty file", [] { writefile("TH.DBF", ""); }, notbook + "the file is empty\n"},
        {"a text file", [] { writefile("TH.DBF", "ISBN,TITLE\n0123456789012,A title\n"); },
         notbook + "version byte 49h, expected 03h\n"},
        {"a text shorter than a header", [] { writefile("TH.DBF", "ISBN\n"); },
         notbook + "version byte 49h, expected 03h\n"},
        {"a table with memo fields", patched(0, "\x83"),
         notbook + "version byte 83h, expected 03h\n"},
        {"no 0Dh after the descriptors", patched(352, " "),
         notbook + "no 0Dh after the field descriptors\n"},
        {"a header length of 32", patched(8, std::string("\x20\x00", 2)),
         notbook + "header length 32\n"},
        {"a header cut short", cut(20), notbook + "the header is cut short (20 bytes)\n"},
        {"a file cut inside its header", cut(200),
         notbook + "the file is shorter than its header (200 bytes, header 353)\n"},
        {"another field name", renamed(2, {"WRITER", 'C', 60, 0}),
         notbook + "field 3 is WRITER (60 bytes), expected AUTHOR (60 bytes)\n"},
        {"other widths of the same length",
         [] {
             std::vector<field> f = booklayout();
             f[0].len = 16;
             f[1].len = 59;
             maketable(f);
         },
         notbook + "field 1 is ISBN (16 bytes), expected ISBN (15 bytes)\n"},
        {"an eleventh field",
         [] {
             std::vector<field> f = booklayout();
             f[9].len = 59;
             f.push_back({"EXTRA", 'C', 1, 0});
             maketable(f);
         },
         notbook + "11 fields, expected 10\n"},
        {"an index that is a folder", [] { std::filesystem::create_directory("Th.001"); },
         "tomehold: Th.001: Is a directory\n"},
        {"a table that is a FIFO", [] { mkfifo("TH.DBF", 0644); },
         "tomehold: TH.DBF: not a regular file\n"},
        {"a transactions table that is a FIFO", [] { mkfifo("THLOG.DBF", 0644); },
         "tomehold: THLOG.DBF: not a regular file\n"},
        // A link that leads nowhere (a disk not mounted) is not replaced by a new table.
        {"a table that is a link leading nowhere",
         [] { std::filesystem::create_symlink("gone/TH.DBF", "TH.DBF"); },
         "tomehold: TH.DBF leads nowhere (a link to gone/TH.DBF); nothing made\n"},
        {"a transactions table that is a link leading nowhere",
         [] { std::filesystem::create_symlink("gone/THLOG.DBF", "THLOG.DBF"); },
         "tomehold: THLOG.DBF leads nowhere (a link to gone/THLOG.DBF); nothing made\n"},
        {"a book table in the transactions table's place",
         [] {
             maketable(booklayout());
             std::filesystem::rename("TH.DBF", "THLOG.DBF");
         },
         "tomehold: THLOG.DBF is not a transactions table: record length 338, expected 62\n"},
        {"an ISBN index cut short", [] { writefile("Th.001", "short"); },
         "Oops, and ISBN index error 128\n" + back("Th.001")},
        {"a title index of another key length", [] { keyindex("Th.002", 15).create(); },
         "Oops, and TITLE index error 129\n" + back("Th.002")},

        // Creating the table and the ISBN index succeeds, the title index fails: the two
        // made are removed again, the link stays.
        {"a title index that cannot be created",
         [] { std::filesystem::create_symlink("nowhere/Th.002", "Th.002"); },
         "tomehold: Th.002: No such file or directory\n"},
    };
    for (auto& c : cases) {
        for (const auto& e : std::filesystem::directory_iterator("."))
            std::filesystem::remove_all(e.path());
        c.make();
        auto before = picture();
        bookstore s;
        bookstore::opening r = s.open();
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_EQ(r.text, c.says) << c.what;
        EXPECT_EQ(s.count(), 0) << c.what;
        EXPECT_EQ(picture(), before) << c.what;
    }
}

// Under root too: the bypass of permission bits is taken away for the test.
TEST_F(StoreAlone, FilesThatCannotBeWrittenAreSaidWithTheSystemsReason) {
    struct {
        const char* what;
        std::function<void()> make;
        const char* says;
    } cases[] = {
        {"a read-only table",
         [] {
             maketable(booklayout());
             chmod("TH.DBF", 0444);
         },
         "tomehold: TH.DBF: Permission denied\n"},
        {"a read-only title index",
         [] {
             keyindex("Th.002", 60).create();
             chmod("Th.002", 0444);
         },
         "tomehold: Th.002: Permission denied\n"},
        {"an empty read-only folder", [] { chmod(".", 0555); },
         "tomehold: TH.DBF: Permission denied\n"},
        {"a read-only folder with a table but no indexes",
         [] {
             maketable(booklayout());
             chmod(".", 0555);
         },
         "tomehold: Th.001: Permission denied\n"},
    };
    for (auto& c : cases) {
        chmod(".", 0755);
        for (const auto& e : std::filesystem::directory_iterator("."))
            std::filesystem::remove_all(e.path());
        c.make();
        auto before = picture();
        {
            permissions_apply as_anyone;
            if (!as_anyone.ok()) GTEST_SKIP() << "permission bits cannot be made to apply";
            bookstore s;
            bookstore::opening r = s.open();
            EXPECT_FALSE(r.ok) << c.what;
            EXPECT_STREQ(r.text, c.says) << c.what;
        }
        EXPECT_EQ(picture(), before) << c.what;
    }
    chmod(".", 0755);
}

// Tables the store accepts as they are: the layout of earlier builds (SOURCE and COMMENT
// N(60,1), empty fields as zero bytes), one left by an interrupted write (byte 14 at 1),
// one with its index byte set (28). Each takes a book after its existing records; the
// descriptors and the records before it stay byte for byte.
TEST_F(StoreAlone, OldLayoutAndMarkedTablesOpenAndTakeABookLeavingTheirBytes) {
    const std::string oldrec =
        pad("0123456789012", 15) + pad("Old title", 60) + std::string(337 - 75, '\0');
    struct {
        const char* what;
        std::vector<field> fields;
        int markat;  // a header byte set to 1, or 0
    } cases[] = {
        {"the old layout", oldbooklayout(), 0},
        {"an interrupted write", booklayout(), 14},
        {"the index byte set", booklayout(), 28},
    };
    for (auto& c : cases) {
        for (const auto& e : std::filesystem::directory_iterator("."))
            std::filesystem::remove_all(e.path());
        maketable(c.fields, {oldrec});
        if (c.markat) {
            std::string b = readfile("TH.DBF");
            b[size_t(c.markat)] = 1;
            writefile("TH.DBF", b);
        }
        const std::string before = readfile("TH.DBF");
        {
            bookstore s;
            bookstore::opening r = s.open();
            ASSERT_TRUE(r.ok) << c.what << ": " << r.text;
            bookrecord b = book("999", "New title");
            bookstore::adding a = s.add(b);
            EXPECT_EQ(a.stored, 1) << c.what << ": " << a.text;
        }
        const std::string after = readfile("TH.DBF");
        ASSERT_EQ(after.size(), before.size() + 338) << c.what;
        EXPECT_EQ(after[4], 2) << c.what << ": the count";
        EXPECT_EQ(after.substr(16, 353 + 338 - 16), before.substr(16, 353 + 338 - 16)) << c.what;
        EXPECT_EQ(after.substr(353 + 338, 338),
                  " " + pad("999", 15) + pad("New title", 60) + std::string(337 - 75, ' '))
            << c.what << ": the new record";
        EXPECT_EQ(after.back(), 0x1A) << c.what;
    }
}

// A table whose header counts more records than it holds (an append cut short) is repaired
// at start-up: the count set to the whole records present, and said; the records stay as
// they were and the next book follows them.
TEST_F(StoreAlone, ATableHoldingFewerRecordsThanItCountsIsRepairedAtStartUp) {
    const std::string one = pad("1", 15) + pad("One", 60) + std::string(262, ' ');
    maketable(booklayout(), {one});
    std::string b = readfile("TH.DBF");
    b[4] = 2;
    writefile("TH.DBF", b);
    {
        bookstore s;
        bookstore::opening r = s.open();
        ASSERT_TRUE(r.ok) << r.text;
        ASSERT_FALSE(r.repaired.empty());
        EXPECT_EQ(r.repaired[0],
                  "tomehold: TH.DBF: repaired: the count set from 2 to the 1 whole records");
        EXPECT_EQ(s.count(), 1);
        bookrecord rec = book("2", "Two");
        bookstore::adding a = s.add(rec);
        EXPECT_EQ(a.stored, 1) << a.text;
        EXPECT_EQ(s.count(), 2);
    }
    const std::string after = readfile("TH.DBF");
    EXPECT_EQ(after[4], 2);
    EXPECT_EQ(after.substr(353, 338), " " + one) << "the first record is as it was";
}

}  // namespace
