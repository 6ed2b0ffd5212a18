// The book store on its own: no screen, no scripted host; what it has to tell comes back in
// its results.
#include "tomehold/bookstore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "storage/keyindex.h"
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
