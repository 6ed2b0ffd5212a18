// A store copied from a damaged disk, or changed by another program: each kind of damage,
// through tomehold's start-up and, on another copy, through thcheck --repair. Each is refused
// or repaired with its lines; a refusal leaves the folder as it was; a repair changes no byte
// of a book that an independent dBASE reader reads as live, keeps beside the store what it
// cut, overwrote or moved aside, and leaves a store the checker finds sound, whose books are
// all found.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "storage/dbtable.h"
#include "storage/storecheck.h"
#include "tests/storage/independent_reader.h"
#include "tests/support/temp_workdir.h"
#include "tests/tomehold/crash_support.h"
#include "tests/tomehold/store_fixtures.h"
#include "tests/tomehold/store_programs.h"

namespace {

namespace fs = std::filesystem;
using store_fixture::readfile;
using store_fixture::writefile;

// Books in the store that the cases damage. The expected lines carry numbers that follow from it,
// such as "200 keys" and "list 0..199", so it can't change alone.
constexpr int kBooks = 200;
// The header is 32 bytes, a 32-byte descriptor for each of 10 fields and the 0Dh: 32 + 320 + 1 =
// 353. A record is one flag byte and 337 bytes of fields, so record n starts at 353 + 338 * n and
// its first field one byte later.
constexpr size_t kHeader = 353, kRecord = 338;
// An index entry is 12 bytes and then the key, with the record number at byte 8. Entries start at
// 2061, after the 12 first bytes, 256 heads and 256 tails of 4 bytes each, and the end byte at
// 2060.
constexpr size_t kIsbnEntry = 12 + 15, kTitleEntry = 12 + 60;

class DamagedStore : public test_support::temp_workdir {};

// Overwrites bytes in place, so the file keeps its length and only the bytes named differ. A range
// that runs past the end fails the test and leaves the file as it was; the assertion returns from
// this helper only, not from its caller.
void patch(const char* file, size_t at, const std::string& with) {
    std::string b = readfile(file);
    ASSERT_LE(at + with.size(), b.size()) << file;
    writefile(file, b.replace(at, with.size(), with));
}

// Low byte first, as both the table and the indexes hold their numbers: 1000000 is 000F4240h and
// gives 40 42 0F 00. The cast to unsigned makes the shift of a negative value plain, so INT32_MIN
// gives 00 00 00 80.
std::string le32(int32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[size_t(i)] = char(uint32_t(v) >> (8 * i));
    return s;
}

// The directory slot of the lowest bucket in use (heads from 12, tails from 1036).
size_t firstbucket(const char* file, size_t slots) {
    std::string b = readfile(file);
    // A head of four FFh bytes marks an empty bucket. The search looks at the heads even when a
    // tail is asked for, so both calls mean the same bucket: for 4Bh (75) the head is at 12 + 300
    // = 312 and the tail at 1036 + 300 = 1336.
    for (size_t c = 0; c < 256; ++c)
        if (b.substr(12 + 4 * c, 4) != std::string(4, '\xff')) return slots + 4 * c;
    return slots;
}

// The live books as the independent reader reads them, one line each. A partial last record
// (which the reader gives with its fields cut short) is no whole book: a repair cuts it, and
// keeps its bytes.
std::multiset<std::string> livebooks() {
    std::istringstream in(storagetest::dbfread_raw("TH.DBF"));
    // A multiset, so that two live records with the same text count as two, and losing one of them
    // shows.
    std::multiset<std::string> out;
    std::string line;
    std::getline(in, line);                // the counts
    // 337 bytes of fields and 9 separators between 10 fields make 346; a shorter line comes from a
    // record cut off by the end of the file.
    const size_t whole = kRecord - 1 + 9;  // the fields and the '|' between them
    while (std::getline(in, line))
        if (line.size() == whole) out.insert(line);
    return out;
}

std::string today() {
    std::time_t now = std::time(nullptr);
    std::tm tm;
    localtime_r(&now, &tm);
    char d[16];
    std::strftime(d, sizeof d, "%Y%m%d", &tm);
    return d;
}

// DATE in an expected text stands for today's date as the names of kept files carry it.
std::string dated(std::string s) {
    // Each pass searches from the start again. It ends because the text put in is digits only and
    // can't make a new DATE.
    for (size_t at; (at = s.find("DATE")) != std::string::npos;) s.replace(at, 4, today());
    return s;
}

// One row of the table of cases: how to damage the store, and what each of the two ways in must
// say of it. The expected texts are compared whole, so a change of wording in the programs has to
// be made here too.
struct damage {
    const char* what;
    // Runs with the case's own copy of the store as the working directory, so it names the files
    // without a path.
    std::function<void()> make;
    // tomehold's start-up: the lines it says before it goes on, or its refusal.
    std::vector<std::string> startup;
    // Empty when the start-up must succeed. Otherwise it is the whole text of the refusal, with
    // its "tomehold: " and line ends, which the start-up lines above leave out.
    std::string refused;
    // thcheck --repair: its output and exit status.
    std::string thcheck;
    // 2 stands for a refusal and makes the test compare the folder with its earlier picture; 0 is
    // expected both after a repair and when there was nothing to repair.
    int status;
};

const std::string notbook = "not a book table: ";
const std::string backagain =
    " cannot be read as an index; `thcheck --repair` builds it again "
    "from TH.DBF\n";

// The names after "kept in " and "moved to " in the lines.
std::vector<std::string> keptfiles(const std::string& text) {
    // A name runs from the mark to the next semicolon, comma or line end, or to the end of the
    // text. A full stop can't end it, since the names hold some: "moved to Th.001.bad; rebuilt"
    // gives Th.001.bad.
    std::vector<std::string> names;
    for (const char* mark : {"kept in ", "moved to "}) {
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) {
            size_t from = at + std::strlen(mark);
            size_t to = text.find_first_of(";,\n", from);
            names.push_back(text.substr(from, to == std::string::npos ? to : to - from));
        }
    }
    return names;
}

// After a repair: no live book is changed or gone, the files kept are there, the checker
// finds nothing, and the store opens without a word with every live book in both indexes.
void expectrepaired(const std::multiset<std::string>& before, const std::string& said,
                    const std::map<std::string, std::string>& files) {
    // The books compared with were read after the damage and before the repair, so a record the
    // damage itself made unreadable is not asked for here.
    const std::multiset<std::string> after = livebooks();
    for (const std::string& book : before) {
        EXPECT_EQ(after.count(book), before.count(book)) << "a live book changed or gone:\n"
                                                         << book;
    }
    for (const std::string& name : keptfiles(said)) {
        ASSERT_TRUE(fs::exists(name)) << name;
        // A file moved aside must equal the damaged file byte for byte. Its name up to ".bad" is
        // the key into the files read before the repair: Th.001.bad is compared with Th.001.
        if (name.find(".bad") != std::string::npos) {
            const std::string original = name.substr(0, name.find(".bad"));
            EXPECT_EQ(readfile(name), files.at(original)) << name << ": the file as it was";
        } else {
            // A file of cut bytes is known by its opening words. Searching backwards from position
            // 0 can match only at the start, so this asks whether the file begins with them.
            EXPECT_EQ(readfile(name).rfind("bytes of TH.DBF kept by a repair", 0), 0u) << name;
        }
    }
    for (const storage::finding& f : storage::checkall(bookstoredesc()))
        ADD_FAILURE() << "after the repair: " << f.line();
    bookstore s;
    bookstore::opening r = s.open();
    ASSERT_TRUE(r.ok) << r.text;
    // The text after the check is evaluated only when the check fails, so the first element is not
    // touched while the list is empty.
    EXPECT_TRUE(r.repaired.empty()) << r.repaired[0];
    // The store's own count must agree with the independent reader's: 199 after the last record
    // was cut, 200 where no record was lost.
    EXPECT_EQ(s.count(), int32_t(after.size()));
}

// Builds one sound store, then gives each case a fresh copy for each of the two ways in, since a
// repair by one would leave the other nothing to find.
TEST_F(DamagedStore, EachCaseIsRefusedOrRepairedWithItsLinesAndNoLiveBookChanged) {
    if (!storagetest::have_dbfread()) GTEST_SKIP() << "python3-dbfread is not installed";
    fs::create_directory("sound");
    fs::current_path("sound");
    {
        // The block ends the store's life before its files are copied, so the copies are of a
        // closed store.
        bookstore s;
        ASSERT_TRUE(s.open().ok);
        // Books go in by number, so book n is record n; the case that changes record 7 relies on
        // this when it expects book 7's ISBN in the message.
        for (int n = 0; n < kBooks; ++n) {
            bookrecord r = crash_test::recordof(crash_test::nthbook(7, n));
            ASSERT_EQ(s.add(r).stored, 1);
        }
    }
    fs::current_path("..");
    const std::string isbn7 = crash_test::nthbook(7, 7).first;
    // Some numbers worked out: the bytes 81h 01h are 0181h = 385. Thirteen nines written over a
    // 15-byte ISBN leave its last two characters, hence "999999999999907". A record short of 30
    // bytes keeps 338 - 30 = 308. The changed price is no index's key, so that case expects no
    // line at all.
    const damage cases[] = {
        {"a bucket head of the ISBN index at 10^6",
         [] { patch("Th.001", firstbucket("Th.001", 12), le32(1000000)); },
         {"Th.001: the entries do not form a consistent index; rebuilt from TH.DBF (200 keys)"},
         "",
         "repaired: Th.001: the first bucket's head 1000000 is outside the file; rebuilt from "
         "TH.DBF (200 keys)\n",
         0},
        {"a bucket head of the title index at 7FFFFFFFh",
         [] { patch("Th.002", firstbucket("Th.002", 12), le32(0x7fffffff)); },
         {"Th.002: the entries do not form a consistent index; rebuilt from TH.DBF (200 keys)"},
         "",
         "repaired: Th.002: the first bucket's head 2147483647 is outside the file; rebuilt from "
         "TH.DBF (200 keys)\n",
         0},
        {"a bucket tail of the ISBN index at 10^6",
         [] { patch("Th.001", firstbucket("Th.001", 1036), le32(1000000)); },
         {"Th.001: the entries do not form a consistent index; rebuilt from TH.DBF (200 keys)"},
         "",
         "repaired: Th.001: bucket 4Bh names 0..1000000, the list 0..199; rebuilt from TH.DBF "
         "(200 keys)\n",
         0},
        {"a header length of 385, the 0Dh still at 352",
         [] { patch("TH.DBF", 8, "\x81\x01"); },
         {},
         "tomehold: TH.DBF is not a book table: header length 385, its 10 field descriptors "
         "make 353\n",
         "not repaired: TH.DBF: " + notbook +
             "header length 385, its 10 field descriptors make 353\n",
         2},
        {"a header length of 65535",
         [] { patch("TH.DBF", 8, "\xff\xff"); },
         {},
         "tomehold: TH.DBF is not a book table: header length 65535, its 10 field descriptors "
         "make 353\n",
         "not repaired: TH.DBF: " + notbook +
             "header length 65535, its 10 field descriptors make 353\n",
         2},
        {"a sparse tail of 64 MiB of zero bytes",
         [] {
             // The file grows by 64 MiB of zeros after its end marker, without the disk space
             // being used. The bytes past the last record are the marker and the zeros: 1 +
             // 67108864 = 67108865.
             ASSERT_EQ(truncate("TH.DBF", off_t(kHeader + kBooks * kRecord + 1 + (64 << 20))), 0);
         },
         {"TH.DBF: repaired: 67108865 bytes after the last record cut (zero bytes), the end "
          "marker written, what it cut or overwrote kept in TH.DBF.cut-DATE-1"},
         "",
         "repaired: TH.DBF: 67108865 bytes after the last record cut (zero bytes), the "
         "end marker written, what it cut or overwrote kept in TH.DBF.cut-DATE-1\n",
         0},
        {"an ISBN entry naming record 10^6",
         [] { patch("Th.001", 2061 + 5 * kIsbnEntry + 8, le32(1000000)); },
         {"Th.001: record 1000000: the index names a record beyond the table's 200 records; "
          "rebuilt from TH.DBF (200 keys)"},
         "",
         "repaired: Th.001: record 1000000: the index names a record beyond the table's 200 "
         "records; rebuilt from TH.DBF (200 keys)\n",
         0},
        {"an ISBN changed in TH.DBF by another program",
         [] { patch("TH.DBF", kHeader + 7 * kRecord + 1, "9999999999999"); },
         {"Th.001: record 7: the index holds \"" + isbn7 +
          "\" for the record's \"999999999999907\"; rebuilt from TH.DBF (200 keys)"},
         "",
         "repaired: Th.001: record 7: the index holds \"" + isbn7 +
             "\" for the record's \"999999999999907\"; rebuilt from TH.DBF (200 keys)\n",
         0},
        {"a price changed in TH.DBF by another program",
         [] { patch("TH.DBF", kHeader + 7 * kRecord + 1 + 195, "99.95"); },
         {},
         "",
         "",
         0},
        {"the ISBN index's format byte",
         [] { patch("Th.001", 0, "\x02"); },
         {"Th.001: format byte 02h; rebuilt from TH.DBF (200 keys)"},
         "",
         "repaired: Th.001: format byte 02h; rebuilt from TH.DBF (200 keys)\n",
         0},
        {"the title index's end byte",
         [] { patch("Th.002", 2060, "Y"); },
         {"Th.002: end byte 59h; rebuilt from TH.DBF (200 keys)"},
         "",
         "repaired: Th.002: end byte 59h; rebuilt from TH.DBF (200 keys)\n",
         0},
        {"an ISBN index cut inside its header",
         [] { writefile("Th.001", readfile("Th.001").substr(0, 100)); },
         {},
         "Oops, and ISBN index error 128\ntomehold: Th.001" + backagain,
         "repaired: Th.001: the file is shorter than an index's header; moved to Th.001.bad; "
         "rebuilt from TH.DBF (200 keys)\n",
         0},
        {"a title index of another key length",
         [] { patch("Th.002", 2, "\x3b"); },
         {},
         "Oops, and TITLE index error 129\ntomehold: Th.002" + backagain,
         "repaired: Th.002: key length 59, expected 60; moved to Th.002.bad; rebuilt from TH.DBF "
         "(200 keys)\n",
         0},
        {"the last record cut short",
         [] { writefile("TH.DBF", readfile("TH.DBF").substr(0, kHeader + kBooks * kRecord - 30)); },
         {"TH.DBF: repaired: a partial record of 308 bytes cut, the end marker written, the "
          "count set from 200 to the 199 whole records, what it cut or overwrote kept in "
          "TH.DBF.cut-DATE-1",
          "Th.001: 200 keys for 199 live records; rebuilt from TH.DBF (199 keys)",
          "Th.002: 200 keys for 199 live records; rebuilt from TH.DBF (199 keys)"},
         "",
         "repaired: TH.DBF: a partial record of 308 bytes cut, the end marker "
         "written, the count set from 200 to the 199 whole records, what it cut or overwrote "
         "kept in TH.DBF.cut-DATE-1\n"
         "repaired: Th.001: 200 keys for 199 live records; rebuilt from TH.DBF (199 keys)\n"
         "repaired: Th.002: 200 keys for 199 live records; rebuilt from TH.DBF (199 keys)\n",
         0},
        {"a count of -2147483648",
         [] { patch("TH.DBF", 4, le32(INT32_MIN)); },
         {"TH.DBF: repaired: the count set from -2147483648 to the 200 whole records"},
         "",
         "repaired: TH.DBF: the count set from -2147483648 to the 200 whole records\n",
         0},
        {"the transaction byte 2",
         [] { patch("TH.DBF", 14, "\x02"); },
         {"TH.DBF: repaired: the transaction byte set to 0"},
         "",
         "repaired: TH.DBF: the transaction byte set to 0\n",
         0},
        {"the transaction byte FFh",
         [] { patch("TH.DBF", 14, "\xff"); },
         {"TH.DBF: repaired: the transaction byte set to 0"},
         "",
         "repaired: TH.DBF: the transaction byte set to 0\n",
         0},
        {"the encryption byte 1 (dBASE IV's encrypted records)",
         [] { patch("TH.DBF", 15, "\x01"); },
         {},
         "tomehold: TH.DBF: encryption byte 01h: the records are not plain fields (cannot be "
         "repaired)\n",
         "not repaired: TH.DBF: encryption byte 01h: the records are not plain fields\n",
         2},
        {"a record's flag byte zero",
         [] { patch("TH.DBF", kHeader + 12 * kRecord, std::string(1, '\0')); },
         {"TH.DBF: repaired: 1 record with a strange flag marked deleted, what it cut or "
          "overwrote kept in TH.DBF.cut-DATE-1",
          "Th.001: 200 keys for 199 live records; rebuilt from TH.DBF (199 keys)",
          "Th.002: 200 keys for 199 live records; rebuilt from TH.DBF (199 keys)"},
         "",
         "repaired: TH.DBF: 1 record with a strange flag marked deleted, what it cut "
         "or overwrote kept in TH.DBF.cut-DATE-1\n"
         "repaired: Th.001: 200 keys for 199 live records; rebuilt from TH.DBF (199 keys)\n"
         "repaired: Th.002: 200 keys for 199 live records; rebuilt from TH.DBF (199 keys)\n",
         0},
    };
    // Counts across cases and ways in, so each copy gets a folder name of its own.
    int n = 0;
    for (const damage& c : cases) {
        for (bool bythcheck : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (bythcheck ? ", thcheck --repair" : ", start-up"));
            const std::string dir = "case" + std::to_string(++n);
            fs::copy("sound", dir);
            fs::current_path(dir);
            c.make();
            // Everything to compare with is taken after the damage: a refusal must keep the
            // damaged folder, not the sound one, and a file moved aside must hold the damaged
            // bytes.
            const std::multiset<std::string> before = livebooks();
            const auto picture = store_fixture::picture();
            std::map<std::string, std::string> files;
            for (const char* f : {"TH.DBF", "Th.001", "Th.002"}) files[f] = readfile(f);
            std::string said;
            bool refused;
            if (bythcheck) {
                store_programs::result r = store_programs::thcheck("--repair");
                EXPECT_EQ(r.out, dated(c.thcheck));
                EXPECT_EQ(r.status, c.status);
                said = r.out;
                refused = c.status == 2;
            } else {
                bookstore s;
                bookstore::opening r = s.open();
                // Closed before the folder is compared or the store opened again below; the result
                // was returned by value and stays readable.
                s.close();
                std::string lines;
                for (const std::string& l : r.repaired) lines += l + "\n";
                std::string want;
                // The lines the store returns already begin with the program's name, while the
                // table's don't, so it is added here.
                for (const std::string& l : c.startup) want += "tomehold: " + dated(l) + "\n";
                EXPECT_EQ(lines, want);
                EXPECT_EQ(r.ok, c.refused.empty());
                EXPECT_EQ(r.text, c.refused);
                said = lines;
                refused = !r.ok;
            }
            if (refused) {
                EXPECT_EQ(store_fixture::picture(), picture) << "a refusal changes nothing";
            } else {
                expectrepaired(before, said, files);
            }
            // Back to the parent first, because "sound" and the next case's folder are named
            // relative to it. A fatal failure inside the helper above returns only from the
            // helper, so this step still runs.
            fs::current_path("..");
            fs::remove_all(dir);
        }
    }
}

// A store sealed at its last clean close and then changed by another program (a price
// edited in a spreadsheet) is checked whole once, and sealed again at the close after.
TEST_F(DamagedStore, AStoreChangedByAnotherProgramIsSealedAgainAtTheNextClose) {
    {
        bookstore s;
        ASSERT_TRUE(s.open().ok);
        bookrecord r = crash_test::recordof(crash_test::nthbook(8, 1));
        ASSERT_EQ(s.add(r).stored, 1);
    }
    // Shows that the first close did seal the store; without it the last check would say little
    // about the second close.
    EXPECT_TRUE(dbtable(kTableName, 0, 8192).sealed());
    // Record 0's price: 353 for the header, 1 for the flag byte and 195 to the field, byte 549. No
    // index holds it, so the next opening must succeed with nothing repaired.
    patch("TH.DBF", kHeader + 1 + 195, "1.00");
    {
        // This session adds no book, yet its close is expected to leave the store sealed.
        bookstore s;
        bookstore::opening r = s.open();
        ASSERT_TRUE(r.ok) << r.text;
        EXPECT_TRUE(r.repaired.empty());
    }
    EXPECT_TRUE(dbtable(kTableName, 0, 8192).sealed());
}

}  // namespace
