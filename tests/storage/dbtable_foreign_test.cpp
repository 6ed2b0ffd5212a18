// dbtable on tables that other programs write: no end marker, a count the file does not
// hold, more than 254 fields, bytes after the descriptors' 0x0D, a file that may only be
// read. Each fixture is built here byte by byte, as those programs lay their files out.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "storage/dbtable.h"
#include "tests/storage/independent_reader.h"
#include "tests/storage/scratch.h"

namespace {

using storagetest::bytes;
using storagetest::readall;
using storagetest::writeall;

// One column of a fixture. The length is a single byte, as in the descriptor, so no column is
// wider than 255, and there are no decimals: tablefile leaves that descriptor byte at 0.
struct field {
    std::string name;
    char type;
    uint8_t length;
};

// The defaults describe a complete version 3 table, so a test changes just the member that makes
// its file differ. Everything else in the header is worked out from the fields and records.
struct layout {
    std::vector<field> fields;
    std::vector<std::string> records;  // the fields' bytes, without the flag
    unsigned char version = 3;
    size_t backlink = 0;  // bytes kept after the 0x0D (FoxPro keeps 263)
    bool endmarker = true;
    int32_t count = -1;  // the header's count; -1: the records given
};

// Stores the low byte first, as the header's lengths are kept. The value must be below 65536: bits
// above the sixteenth are dropped without notice.
void put16(bytes& b, size_t at, unsigned v) {
    b[at] = static_cast<unsigned char>(v & 0xFF);
    b[at + 1] = static_cast<unsigned char>(v >> 8);
}

// Lays the file out in order: 32 header bytes, one 32-byte descriptor per field, the 0x0D, the
// backlink, the records and the optional 0x1A. For people that is 97 + 3 x 24 + 1 = 170 bytes. The
// lengths in the header agree with what is written; the count is the one number a caller can make
// disagree.
bytes tablefile(const layout& t) {
    // Starts at 1 for the deletion flag in front of each record: people gives 1 + 20 + 3 = 24.
    size_t reclen = 1;
    for (const field& f : t.fields) reclen += f.length;
    // The backlink counts as header, because the records begin at this offset. With 263 bytes of
    // it, two fields give 32 + 64 + 1 + 263 = 360.
    const size_t hlen = 32 + 32 * t.fields.size() + 1 + t.backlink;
    bytes b(32, 0);
    b[0] = t.version;
    // A fixed date of last update, the year counted from 1900, so that the same layout gives the
    // same bytes on every run.
    b[1] = 124;
    b[2] = 5;
    b[3] = 17;
    // A negative count stands for the real number of records, which leaves 0 free as a count a
    // test can claim.
    int32_t count = t.count >= 0 ? t.count : static_cast<int32_t>(t.records.size());
    for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<unsigned char>(count >> (8 * i));
    put16(b, 8, static_cast<unsigned>(hlen));
    put16(b, 10, static_cast<unsigned>(reclen));
    for (const field& f : t.fields) {
        bytes d(32, 0);
        // The name takes at most 11 bytes. A shorter one is followed by the zeros the descriptor
        // was filled with; one of exactly 11 has no zero after it.
        for (size_t i = 0; i < f.name.size() && i < 11; ++i) d[i] = f.name[i];
        d[11] = static_cast<unsigned char>(f.type);
        d[16] = f.length;
        b.insert(b.end(), d.begin(), d.end());
    }
    b.push_back(0x0D);
    b.insert(b.end(), t.backlink, 0);
    for (const std::string& r : t.records) {
        // EXPECT, as the ASSERT macros need a function returning void. A record of the wrong width
        // is reported here and still written, so the checks that follow may fail as well.
        EXPECT_EQ(r.size() + 1, reclen);
        b.push_back(' ');
        b.insert(b.end(), r.begin(), r.end());
    }
    if (t.endmarker) b.push_back(0x1A);
    return b;
}

// The range must lie inside b, since nothing is checked here; the caller asserts the file's size
// first.
std::string text(const bytes& b, size_t at, size_t n) {
    return std::string(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + n));
}

// Each record is 23 bytes, split in the source where the 20-byte name ends and the right-aligned
// age begins.
const layout people{{{"NAME", 'C', 20}, {"AGE", 'N', 3}},
                    {"Ada                 "
                     " 36",
                     "Grace               "
                     " 85",
                     "Linus               "
                     " 54"}};
constexpr size_t kPeopleHeader = 32 + 64 + 1, kPeopleRecord = 24;

class ForeignTable : public storagetest::scratch {};

// The records the independent reader sees, one per line after the count line.
std::string readback(const std::string& path) {
    // The tests ask have_dbfread themselves and skip, so this empty text is not compared with an
    // expected listing.
    if (!storagetest::have_dbfread()) return "";
    return storagetest::dbfread_raw(path);
}

// The fourth record must start at 97 + 3 x 24 = 169, exactly where the file ended, with no byte
// skipped or overwritten for an end marker that was not there. The append then adds the marker,
// making 194 bytes.
TEST_F(ForeignTable, AppendsAfterTheLastRecordWhenNoEndMarkerFollows) {
    layout t = people;
    t.endmarker = false;
    writeall("PEOPLE.DBF", tablefile(t));
    {
        dbtable d("people", 0, 8192);
        ASSERT_EQ(d.getstatus(), 0);
        // Room for the fields without the flag, 24 - 1. The text is built with its length given,
        // so no terminating zero is needed.
        char rec[23];
        d.readrec(2, rec);
        EXPECT_EQ(std::string(rec, 23), t.records[2]);
        EXPECT_EQ(d.appendrec("Barbara              91"), 3);
        EXPECT_EQ(d.getstatus(), 0);
    }
    bytes f = readall("PEOPLE.DBF");
    ASSERT_EQ(f.size(), kPeopleHeader + 4 * kPeopleRecord + 1);
    EXPECT_EQ(storagetest::le32(f, 4), 4u);
    EXPECT_EQ(text(f, kPeopleHeader + 2 * kPeopleRecord + 1, 23), t.records[2]);
    // This range starts at the flag byte, hence the space in front of the name.
    EXPECT_EQ(text(f, kPeopleHeader + 3 * kPeopleRecord, 24), " Barbara              91");
    EXPECT_EQ(f.back(), 0x1A);
    // The skip comes after the byte checks, so those still count on a machine without dbfread.
    if (!storagetest::have_dbfread()) GTEST_SKIP() << "/usr/bin/python3 with dbfread is missing";
    EXPECT_EQ(readback("PEOPLE.DBF"),
              "4 2\n"
              "Ada                 | 36\n"
              "Grace               | 85\n"
              "Linus               | 54\n"
              "Barbara             | 91\n");
}

struct ShortCase {
    const char* what;
    int32_t count;    // the header's count
    size_t cut;       // bytes of the file kept; 0: the whole file
    int32_t present;  // records the file holds whole
};

// Said the same however the table is opened: a short table opened for reading only is
// short too (it said 7, read-only, before), and its records present read with status 0.
TEST_F(ForeignTable, ACountTheFileDoesNotHoldIsNotAppendedTo) {
    // The first file is whole at 170 bytes but claims five records. The second keeps 97 + 48 + 7 =
    // 152 bytes, which is two records and the first 7 bytes of the third, while its count stays 3.
    const ShortCase cases[] = {
        {"count above the records present", 5, 0, 3},
        {"file cut inside a record", 3, kPeopleHeader + 2 * kPeopleRecord + 7, 2},
    };
    for (const ShortCase& c : cases) {
        for (bool readingonly : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (readingonly ? ", for reading only" : ""));
            layout t = people;
            t.count = c.count;
            bytes f = tablefile(t);
            if (c.cut != 0) f.resize(c.cut);
            writeall("PEOPLE.DBF", f);
            dbtable d(storage::exactpath, "PEOPLE.DBF", 0, 8192, readingonly);
            EXPECT_EQ(d.getstatus(), dbtable::kStatusShort);
            EXPECT_EQ(d.readonly(), readingonly);
            for (int32_t r = 0; r < c.present; ++r) {
                char rec[23];
                d.readrec(r, rec);
                EXPECT_EQ(d.getstatus(), 0) << r;
                EXPECT_EQ(std::string(rec, 23), t.records[static_cast<size_t>(r)]);
            }
            EXPECT_EQ(d.appendrec("Barbara              91"), -1);
            // Opening reports the short file in both modes, but a refused append names the
            // read-only opening first when both reasons hold.
            EXPECT_EQ(d.getstatus(),
                      readingonly ? dbtable::kStatusReadOnly : dbtable::kStatusShort);
            // The refusal leaves the file byte for byte as it was: neither the count nor the cut
            // record is put right.
            EXPECT_EQ(readall("PEOPLE.DBF"), f);
        }
    }
}

// The header is 32 + 32 x 300 + 1 = 9633 bytes, more than the 8192-byte buffer asked for, and 300
// does not fit in one byte. Looking up the last field therefore shows that neither limit cuts the
// descriptors short.
TEST_F(ForeignTable, ReadsEveryDescriptorOfAWideTable) {
    layout t;
    for (int i = 1; i <= 300; ++i) t.fields.push_back({"F" + std::to_string(i), 'C', 1});
    std::string r0(300, 'a'), r1(300, 'b');
    // A byte found nowhere else in the table, so getfield(1, 300) gives it only if both the
    // record's and the field's offset are right.
    r1[299] = 'z';
    t.records = {r0, r1};
    writeall("WIDE.DBF", tablefile(t));
    {
        dbtable d("wide", 0, 8192);
        ASSERT_EQ(d.getstatus(), 0);
        EXPECT_EQ(d.fieldcount(), 300);
        EXPECT_EQ(d.fieldlen(300), 1);
        // The caller owns the arrays that fieldname and getfield return, hence the unique_ptr with
        // delete[].
        std::unique_ptr<char[]> name(d.fieldname(300));
        ASSERT_TRUE(name);
        EXPECT_STREQ(name.get(), "F300");
        std::unique_ptr<char[]> last(d.getfield(1, 300));
        ASSERT_TRUE(last);
        EXPECT_STREQ(last.get(), "z");
        std::string r2(300, 'c');
        EXPECT_EQ(d.appendrec(r2.c_str()), 2);
    }
    if (!storagetest::have_dbfread()) GTEST_SKIP() << "/usr/bin/python3 with dbfread is missing";
    std::string out = readback("WIDE.DBF");
    ASSERT_EQ(out.substr(0, out.find('\n')), "3 300");
    // The search starts at size - 2 to step over the newline that ends the output; the newline it
    // finds is the one before the last record.
    std::string third = out.substr(out.rfind('\n', out.size() - 2) + 1);
    EXPECT_EQ(third.size(), 300 + 299 + 1u) << "300 values, 299 separators, a newline";
    EXPECT_EQ(third.substr(0, 4), "c|c|");
}

// The header length is 360, and dividing it up would give (360 - 33) / 32 = 10 fields. Two are
// expected, so the count has to come from the place of the 0x0D, while the records are still found
// by the full header length.
TEST_F(ForeignTable, StopsAtTheTerminatorBeforeABacklink) {
    layout t = people;
    t.version = 0x30;  // a Visual FoxPro table: the 0x0D, then 263 bytes of backlink
    t.backlink = 263;
    const bytes before = tablefile(t);
    writeall("FOX.DBF", before);
    {
        dbtable d("fox", 0, 8192);
        EXPECT_EQ(d.getstatus(), 1) << "not a dBASE III table, but readable";
        EXPECT_TRUE(d.readonly()) << "a kind this library reads and never writes";
        EXPECT_EQ(d.fieldcount(), 2);
        EXPECT_EQ(d.fieldlen(3), 0);
        // Record 1 starts at 360 + 24 = 384 and its second field at 384 + 1 + 20 = 405, so the
        // right age shows that the backlink was stepped over.
        std::unique_ptr<char[]> age(d.getfield(1, 2));
        ASSERT_TRUE(age);
        EXPECT_STREQ(age.get(), " 85");
        EXPECT_EQ(d.appendrec("Barbara              91"), -1);
        EXPECT_EQ(d.getstatus(), dbtable::kStatusFormatReadOnly);
    }
    EXPECT_EQ(readall("FOX.DBF"), before);
    if (!storagetest::have_dbfread()) GTEST_SKIP() << "/usr/bin/python3 with dbfread is missing";
    std::string out = readback("FOX.DBF");
    EXPECT_EQ(out.substr(0, out.find('\n')), "3 2");
}

TEST_F(ForeignTable, AReadOnlyTableIsReadAndNeverWritten) {
    bytes f = tablefile(people);
    writeall("PEOPLE.DBF", f);
    ASSERT_EQ(chmod("PEOPLE.DBF", 0444), 0);
    // Runs as an ordinary user because root may write to a file whatever its mode says. One int
    // comes back, so each check has its own bit: 63 is all six, and 55, for example, would mean
    // that the append was not refused.
    int r = storagetest::asplainuser([] {
        dbtable d("people", 0, 8192);
        int got = d.getstatus() == dbtable::kStatusReadOnly ? 1 : 0;
        got |= d.readonly() ? 2 : 0;
        std::unique_ptr<char[]> name(d.getfield(1, 1));
        // A null result gives 0 here, since the && is worked out before the pointer is used.
        got |= name && std::string(name.get()) == "Grace               " ? 4 : 0;
        got |= d.appendrec("Barbara              91") == -1 ? 8 : 0;
        got |= d.getstatus() == dbtable::kStatusReadOnly ? 16 : 0;
        d.deleterec(0);
        d.updaterec("Ada                 100", 0);
        // One status check follows both calls; the comparison of the whole file below shows that
        // neither of them wrote.
        got |= d.getstatus() == dbtable::kStatusReadOnly ? 32 : 0;
        return got;
    });
    EXPECT_EQ(r, 63);
    EXPECT_EQ(readall("PEOPLE.DBF"), f);
}

}  // namespace
