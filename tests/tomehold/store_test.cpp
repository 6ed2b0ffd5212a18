/*
 * Drives the book store through bookapp under a scripted host, then opens the table and index
 * files again to check what really reached them. In the cases that run a host, the application
 * lives only inside the run, so its destructor has finished before the files are read back; an
 * empty string from the run means the script went as planned. The index helpers turn a padded key
 * into a record number, which ties both indexes to the order of the records in the table. The
 * failed-write case works in a forked child, since a lowered file-size limit would otherwise stay
 * on the test process. The padding test stands apart and touches no files.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "storage/dbtable.h"
#include "storage/keyindex.h"
#include "tests/tomehold/tomehold_support.h"
#include "tomehold/bookapp.h"

namespace {

using tomehold_test::boot;
using tomehold_test::record;
using tomehold_test::stored;

class Store : public tomehold_test::workdir {};

// The record number the index holds for a whole key, or -2 when the key is not there.
int32_t indexed(const char* file, uint8_t keylen, const std::string& key) {
    // The index is opened from its file on each call, so the answer is what was written and not
    // what a running store holds in memory.
    keyindex ix(file, keylen);
    EXPECT_EQ(ix.getstatus(), 0) << file;
    idxnode n = ix.find(key.c_str(), idxnode{}, 0, 0);
    // Statuses 0 and 1 both count as found. Record numbers start at 0, so the -2 for a missing key
    // cannot be taken for one.
    return ix.getstatus() == 0 || ix.getstatus() == 1 ? n.recno : -2;
}

int32_t keys(const char* file, uint8_t keylen) {
    keyindex ix(file, keylen);
    return ix.keycount();
}

// The header is checked byte by byte, without dbtable, so a mistake shared by the writing and the
// reading code would still show.
TEST_F(Store, AFirstStartCreatesTheTableWithTheTenFieldsAndBothIndexesEmpty) {
    pc::scripted_host h;
    ASSERT_EQ(h.run([&] {
        boot();
        bookapp app;
        EXPECT_EQ(app.bookcount(), 0);
    }),
              "");
    auto b = tomehold_test::readall("TH.DBF");
    // 32 bytes of header, ten descriptors of 32 and the terminator make 353. The check is an
    // ASSERT because the lines below index as far as byte 352.
    ASSERT_GE(b.size(), 32u + 10 * 32 + 1);
    EXPECT_EQ(b[0], 3);
    // The header's numbers are stored low byte first: the record count in four bytes, the two
    // lengths in two bytes each.
    EXPECT_EQ(b[4] | b[5] << 8 | b[6] << 16 | b[7] << 24, 0) << "no records";
    EXPECT_EQ(b[8] | b[9] << 8, 32 + 10 * 32 + 1) << "header length";
    // One byte for the deletion flag and 337 for the fields: 15 + 3 * 60 + 7 + 3 * 5 + 2 * 60.
    EXPECT_EQ(b[10] | b[11] << 8, 338) << "record length";
    struct {
        const char* name;
        char type;
        int len, dec;
    } want[] = {
        {"ISBN", 'C', 15, 0},      {"TITLE", 'C', 60, 0},  {"AUTHOR", 'C', 60, 0},
        {"PUBLISHER", 'C', 60, 0}, {"PRICE", 'C', 7, 0},   {"ONHAND", 'N', 5, 1},
        {"ONORDER", 'N', 5, 1},    {"REORDER", 'N', 5, 1}, {"SOURCE", 'C', 60, 0},
        {"COMMENT", 'C', 60, 0},
    };
    for (int i = 0; i < 10; ++i) {
        const unsigned char* d = b.data() + 32 + 32 * i;
        // The name is compared as a C string, so this also needs a zero byte right after it; a
        // name padded with spaces would fail.
        EXPECT_STREQ(reinterpret_cast<const char*>(d), want[i].name) << i;
        EXPECT_EQ(d[11], want[i].type) << want[i].name;
        EXPECT_EQ(d[16], want[i].len) << want[i].name;
        EXPECT_EQ(d[17], want[i].dec) << want[i].name;
    }
    EXPECT_EQ(b[32 + 320], 0x0D) << "header terminator";
    for (auto [file, len] :
         {std::pair{kIsbnIndexName, kIsbnKeyLen}, {kTitleIndexName, kTitleKeyLen}}) {
        keyindex ix(file, len);
        EXPECT_EQ(ix.getstatus(), 0) << file;
        EXPECT_EQ(ix.keycount(), 0) << file;
    }
}

TEST_F(Store, ABookIsStoredPaddedAndBothIndexesNameItsRecord) {
    pc::scripted_host h;
    ASSERT_EQ(h.run([&] {
        boot();
        bookapp app;
        bookrecord first = record({"0123456789012", "T", "", "P", "12.95", "3"});
        EXPECT_EQ(app.addbook(first), 1);
        std::string full = "a comment " + std::string(49, '-') + "e";  // all 60 columns
        // The hyphen is typed on purpose: the index is asked below for the thirteen digits without
        // it, padded to 15.
        bookrecord second =
            record({"978-0000000002", "Second title", "A", "", "", "", "", "", "", full.c_str()});
        EXPECT_EQ(app.addbook(second), 1);
        EXPECT_EQ(app.bookcount(), 2);
    }),
              "");
    dbtable t("th", 0, 8192);
    ASSERT_EQ(t.reccount(), 2);
    // The buffer has to hold a whole record of 338 bytes, the deletion flag included.
    char data[338] = {};
    t.readrec(0, data);
    const char* d = data;
    EXPECT_EQ(stored(d, 0), "0123456789012  ");
    EXPECT_EQ(stored(d, 1), "T" + std::string(59, ' '));
    EXPECT_EQ(stored(d, 2), std::string(60, ' ')) << "an empty field is spaces";
    EXPECT_EQ(stored(d, 3), "P" + std::string(59, ' '));
    EXPECT_EQ(stored(d, 4), "12.95  ");
    EXPECT_EQ(stored(d, 5), "3    ") << "as typed, not aligned";
    EXPECT_EQ(stored(d, 9), std::string(60, ' '));
    t.readrec(1, data);
    EXPECT_EQ(stored(d, 2), "A" + std::string(59, ' '));
    EXPECT_EQ(stored(d, 9).size(), 60u);
    EXPECT_EQ(stored(d, 9).substr(0, 10), "a comment ");
    EXPECT_EQ(stored(d, 9).back(), 'e') << "a full field is kept whole";

    EXPECT_EQ(indexed(kIsbnIndexName, 15, "0123456789012  "), 0);
    EXPECT_EQ(indexed(kTitleIndexName, 60, "T" + std::string(59, ' ')), 0);
    EXPECT_EQ(indexed(kIsbnIndexName, 15, "9780000000002  "), 1) << "an ISBN as its digits";
    EXPECT_EQ(indexed(kTitleIndexName, 60, "Second title" + std::string(48, ' ')), 1);
    EXPECT_EQ(keys(kIsbnIndexName, 15), 2);
    EXPECT_EQ(keys(kTitleIndexName, 60), 2);
}

TEST_F(Store, AnEmptyIsbnOrTitleStoresNothingAndShowsNothing) {
    pc::scripted_host h;  // no steps: a message window would wait and exhaust the script
    ASSERT_EQ(h.run([&] {
        boot();
        bookapp app;
        bookrecord noisbn = record({"", "A title", "An author"});
        bookrecord notitle = record({"123", "", "An author"});
        EXPECT_EQ(app.addbook(noisbn), 0);
        EXPECT_EQ(app.addbook(notitle), 0);
        EXPECT_EQ(app.bookcount(), 0);
    }),
              "");
    // The count is taken again from the file, as the application's own count could be right while
    // a stray record had been written.
    dbtable t("th", 0, 8192);
    EXPECT_EQ(t.reccount(), 0);
}

// Each case stores "0123456789012" / "Stored title" first, then offers a second book.
TEST_F(Store, DuplicatesAreRefusedWithTheirMessageTheIsbnFirst) {
    // Trailing spaces make no difference, as keys are compared padded. A letter O as the eleventh
    // character or a small first letter makes another key, and so does a mere beginning of a
    // stored one: "0" and "S" are accepted. Where both fields match, the ISBN's message is the one
    // expected.
    struct {
        const char* isbn;
        const char* title;
        const char* message;  // null: the book is stored
    } cases[] = {
        {"0123456789012", "Another title", "Duplicate ISBN found: # "},
        {"0123456789012  ", "Another title", "Duplicate ISBN found: # "},
        {"0123456789012", "Stored title", "Duplicate ISBN found: # "},
        {"999", "Stored title", "Duplicate TITLE found: # "},
        {"999", "Stored title   ", "Duplicate TITLE found: # "},
        {"0123456789O12", "Another title", nullptr},
        {"999", "stored title", nullptr},
        {"0", "S", nullptr},
    };
    for (auto& c : cases) {
        // Table and indexes go together, so that each case starts from an empty store and its
        // first book becomes record 0.
        std::filesystem::remove_all("TH.DBF");
        std::filesystem::remove_all(kIsbnIndexName);
        std::filesystem::remove_all(kTitleIndexName);
        pc::scripted_host h;
        std::string shown;
        // The steps are scripted only where a message is due. For an accepted book the script
        // stays empty, so an unexpected message makes the run fail.
        if (c.message) {
            h.check([&] { shown = tomehold_test::row(h, tomehold_test::rowof(h, "Duplicate")); },
                    "message");
            h.key("Enter");
        }
        ASSERT_EQ(h.run([&] {
            boot();
            bookapp app;
            bookrecord first = record({"0123456789012", "Stored title"});
            ASSERT_EQ(app.addbook(first), 1);
            bookrecord second = record({c.isbn, c.title});
            EXPECT_EQ(app.addbook(second), c.message ? 0 : 1) << c.isbn << " / " << c.title;
            EXPECT_EQ(app.bookcount(), c.message ? 1 : 2) << c.isbn << " / " << c.title;
        }),
                  "")
            << c.isbn << " / " << c.title;
        dbtable t("th", 0, 8192);
        EXPECT_EQ(t.reccount(), c.message ? 1 : 2) << c.isbn << " / " << c.title;
        // The title index must not have grown for a refused book; a key left there would name a
        // record that the table does not have.
        EXPECT_EQ(keys(kTitleIndexName, 60), c.message ? 1 : 2) << c.isbn << " / " << c.title;
        if (!c.message) continue;
        size_t at = shown.find(c.message);
        ASSERT_NE(at, std::string::npos) << shown;
        std::string rest = shown.substr(at + std::strlen(c.message), 4);
        EXPECT_TRUE(rest == "0, 3" || rest == "1, 3") << rest;
    }
}

// The indexes hold nothing the table does not: missing beside a table of books, they are
// built from it, so the count is the table's and a stored book is still a duplicate.
TEST_F(Store, IndexesMissingBesideATableAreBuiltFromIt) {
    {
        // The inner block ends the first application and its host before the index files are
        // deleted, so the second run finds a closed store.
        pc::scripted_host h;
        ASSERT_EQ(h.run([&] {
            boot();
            bookapp app;
            bookrecord b = record({"1", "One"});
            ASSERT_EQ(app.addbook(b), 1);
        }),
                  "");
    }
    std::filesystem::remove(kIsbnIndexName);
    std::filesystem::remove(kTitleIndexName);
    pc::scripted_host h;
    ASSERT_EQ(h.run([&] {
        boot();
        bookapp app;
        EXPECT_EQ(app.bookcount(), 1);
        bookrecord other = record({"2", "Two"});
        EXPECT_EQ(app.addbook(other), 1);
        EXPECT_EQ(app.bookcount(), 2);
    }),
              "");
    dbtable t("th", 0, 8192);
    EXPECT_EQ(t.reccount(), 2);
    // Record 0 can only come from the rebuild, since this run did not add "One"; record 1 comes
    // from an ordinary insertion into the rebuilt index.
    EXPECT_EQ(indexed(kIsbnIndexName, 15, "1" + std::string(14, ' ')), 0) << "record 0";
    EXPECT_EQ(indexed(kTitleIndexName, 60, "One" + std::string(57, ' ')), 0) << "record 0";
    EXPECT_EQ(indexed(kIsbnIndexName, 15, "2" + std::string(14, ' ')), 1) << "record 1";
}

TEST(Padfield, PadsATextToItsWidthAndLeavesEmptyAndFullTextsAlone) {
    // An empty text stays empty and is not turned into spaces, and "abcdef" at width 5 is neither
    // padded nor cut.
    struct {
        const char* in;
        int width;
        const char* out;
    } cases[] = {
        {"ab", 5, "ab   "},      {"", 5, ""},   {"abcde", 5, "abcde"},
        {"abcdef", 5, "abcdef"}, {"x", 1, "x"},
    };
    for (auto& c : cases) {
        // Sixteen bytes hold the longest text here, six characters, with its terminator; a longer
        // case needs a larger buffer.
        char buf[16] = {};
        std::strcpy(buf, c.in);
        padfield(buf, c.width);
        EXPECT_STREQ(buf, c.out) << '"' << c.in << "\" " << c.width;
    }
}

}  // namespace

namespace {

// Runs one Accept in a child whose files may not grow past `limit` bytes once the store is
// open. Returns bits: 1 addbook refused, 2 the message `said` was shown, 4 the count stayed
// 0; or -1 when the child died.
int addunderlimit(rlim_t limit, const std::string& said) {
    // Output still buffered at the fork is copied into the child and could be printed twice.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        // By default this signal kills a process that writes past the limit. Ignored, it lets the
        // write fail with an error, which is the path under test.
        std::signal(SIGXFSZ, SIG_IGN);
        pc::scripted_host h;
        std::string shown;
        h.check([&] { shown = tomehold_test::row(h, tomehold_test::rowof(h, "not stored")); },
                "message");
        h.key("Enter");
        int bits = 0;
        std::string r = h.run([&] {
            boot();
            bookapp app;
            rlimit rl{limit, limit};
            // The limit is set after bookapp is built, so creating the files is not hindered, and
            // it ends with the child.
            setrlimit(RLIMIT_FSIZE, &rl);
            bookrecord b = record({"0123456789012", "A title"});
            if (app.addbook(b) == 0) bits |= 1;
            if (app.bookcount() == 0) bits |= 4;
        });
        // The message counts only if the script also ran to its end; a run that stopped early
        // leaves this bit unset.
        if (r.empty() && shown.find(said) != std::string::npos) bits |= 2;
        // _exit leaves at once, without the destructors or exit handlers the child inherited from
        // the test program. The bits add up to 7 at most, well within an exit status.
        _exit(bits);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

TEST_F(Store, AFailedWriteIsShownAndLeavesNoBookHalfStored) {
    // 600 bytes: the table's append fails and takes itself back. 2061, an empty index's
    // size: the append succeeds and the ISBN index's insertion fails, so the appended
    // record is taken out of the table again.
    // The message names the file and the system's reason for the failed write.
    struct {
        // The table with one book needs at least 353 + 338 = 691 bytes: over the first limit and
        // under the second, which therefore lets the append through and stops the index.
        rlim_t limit;
        const char* said;
    } cases[] = {
        {600, "Book not stored: TH.DBF could not be written (File too large)"},
        {keyindex::kHeaderSize, "Book not stored: Th.001 could not be written (File too large)"},
    };
    for (auto [limit, said] : cases) {
        std::filesystem::remove_all("TH.DBF");
        std::filesystem::remove_all(kIsbnIndexName);
        std::filesystem::remove_all(kTitleIndexName);
        // All three bits are wanted together: refused, said, and counted as nothing. A child that
        // died gives -1 and fails here too.
        EXPECT_EQ(addunderlimit(limit, said), 1 | 2 | 4) << limit;
        // The parent has no limit of its own and reopens what the child left, so the rollback is
        // checked in the files.
        dbtable t("th", 0, 8192);
        EXPECT_EQ(t.getstatus(), 0) << limit;
        EXPECT_EQ(t.reccount(), 0) << limit;
        EXPECT_EQ(keys(kIsbnIndexName, 15), 0) << limit;
        EXPECT_EQ(keys(kTitleIndexName, 60), 0) << limit;
    }
}

}  // namespace
