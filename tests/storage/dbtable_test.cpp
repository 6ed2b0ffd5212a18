/*
 * Checks dbtable against the bytes of its files. Most tests make a small table, close it, perhaps
 * patch bytes with readall and writeall, then open it again and compare statuses, returned values
 * and the whole file. What passes from one dbtable to the next is the file alone, so an object is
 * normally closed before its file is patched. The usual table T has a 97-byte header and 76-byte
 * records, which the offsets rely on. Fields have to be added before the first record. Tests of
 * failing writes run under a file size limit and expect the old bytes back.
 */
#include "storage/dbtable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "tests/storage/scratch.h"

namespace {

using storagetest::bytes;
using storagetest::readall;
using storagetest::writeall;

class DbTable : public storagetest::scratch {
  protected:
    // A table "T" with fields ISBN C 15 and TITLE C 60, no records, reopened.
    std::unique_ptr<dbtable> books() {
        {
            // The inner block closes the creating object first, so the table handed out has read
            // its fields from the file rather than kept them from addfield.
            dbtable t("t", 0, 8192);
            t.create();
            t.addfield("ISBN", 'C', 15, 0, 0);
            t.addfield("TITLE", 'C', 60, 0, 0);
        }
        // The caller owns the table; resetting the pointer closes it, which is how the tests get
        // at a finished file.
        return std::make_unique<dbtable>("t", 0, 8192);
    }
    // Gives the 75 bytes of both fields without the flag. resize pads a short value with spaces
    // and cuts a long one, so the second field always starts at offset 15.
    static std::string record(const std::string& isbn, const std::string& title) {
        std::string r = isbn;
        r.resize(15, ' ');
        std::string t = title;
        t.resize(60, ' ');
        return r + t;
    }
};

struct NameCase {
    const char* given;
    const char* file;
};

// A name is put in upper case and given the ending .DBF. With a dot, everything from the first dot
// on goes and the rest stays, so nine-letter INVENTORY is kept; without one it is cut to eight
// characters, booklist01 to BOOKLIST.
TEST_F(DbTable, FormsFileNames) {
    const NameCase cases[] = {
        {"th", "TH.DBF"},
        {"stock.dat", "STOCK.DBF"},
        {"inventory.old", "INVENTORY.DBF"},
        {"booklist01", "BOOKLIST.DBF"},
        {"a.b.c", "A.DBF"},
    };
    for (const NameCase& c : cases) {
        dbtable t(c.given, 0, 0);
        EXPECT_STREQ(t.filename(), c.file) << c.given;
        // Status 4 tells that there is no file to open; the name is formed all the same.
        EXPECT_EQ(t.getstatus(), 4) << c.given;
        EXPECT_FALSE(storagetest::exists(c.file)) << "open must not create " << c.file;
    }
}

// The 200 letters before the dot are cut to 59, and the ending still fits behind them: 63
// characters in all.
TEST_F(DbTable, LongNamesAreCutNotOverflowed) {
    std::string dotted(200, 'x');
    dotted += ".dbf";
    dbtable t(dotted.c_str(), 0, 0);
    EXPECT_EQ(std::strlen(t.filename()), 59u + 4u);
    EXPECT_STREQ(t.filename() + 59, ".DBF");
}

// A size below 512 is replaced by 1024 and not raised to 512, so 511 ends up with a larger buffer
// than 512 does. A negative size is treated the same way.
TEST_F(DbTable, SizesTheBuffer) {
    const int16_t given[] = {100, 511, 512, 8192, -5};
    const int used[] = {1024, 1024, 512, 8192, 1024};
    for (size_t i = 0; i < std::size(given); ++i) {
        dbtable t("x", 0, given[i]);
        EXPECT_EQ(t.bufsize(), used[i]) << given[i];
    }
}

// With no fields the file is the 32-byte header, the 0x0D and the 0x1A. The header length is 0x21
// = 33, and the record length is 1, for the deletion flag.
TEST_F(DbTable, CreateWritesAnEmptyTable) {
    dbtable t("th", 0, 8192);
    t.create();
    EXPECT_EQ(t.getstatus(), 0);
    bytes f = readall("TH.DBF");
    ASSERT_EQ(f.size(), 34u);
    std::time_t now = std::time(nullptr);
    std::tm tm;
    localtime_r(&now, &tm);
    bytes want(34, 0);
    want[0] = 3;
    // tm_year already counts from 1900, as the header's year byte does; tm_mon counts from 0,
    // hence the + 1.
    want[1] = static_cast<unsigned char>(tm.tm_year);
    want[2] = static_cast<unsigned char>(tm.tm_mon + 1);
    want[3] = static_cast<unsigned char>(tm.tm_mday);
    want[8] = 0x21;
    want[10] = 1;
    want[32] = 0x0D;
    want[33] = 0x1A;
    EXPECT_EQ(f, want);
}

// Each field adds a 32-byte descriptor and moves both end bytes back. The header grows from 33 to
// 65 and the record from 1 to 16. The descriptor starts at 32, so the type is at 32 + 11 = 43 and
// the length at 32 + 16 = 48.
TEST_F(DbTable, AddFieldWritesTheDescriptor) {
    dbtable t("th", 0, 8192);
    t.create();
    t.addfield("ISBN", 'C', 15, 0, 0);
    EXPECT_EQ(t.getstatus(), 0);
    EXPECT_EQ(t.headerlen(), 65);
    EXPECT_EQ(t.reclen(), 16);
    bytes f = readall("TH.DBF");
    ASSERT_EQ(f.size(), 66u);
    EXPECT_EQ(std::string(f.begin() + 32, f.begin() + 36), "ISBN");
    for (int i = 36; i < 43; ++i) EXPECT_EQ(f[i], 0) << i;
    EXPECT_EQ(f[43], 'C');
    EXPECT_EQ(f[48], 15);
    EXPECT_EQ(f[64], 0x0D);
    EXPECT_EQ(f[65], 0x1A);
    EXPECT_EQ(f[8], 65);
    EXPECT_EQ(f[10], 16);
}

// Eleven characters fill the name's bytes completely, so the type follows at once with no zero
// between. Decimals are at 32 + 17 = 49 and the work area at 32 + 20 = 52. A length of 200 must
// come back as 200, not as a negative signed byte.
TEST_F(DbTable, AddFieldStoresTypeDecimalsAndWorkArea) {
    dbtable t("th", 0, 8192);
    t.create();
    t.addfield("ELEVENCHARS", 'N', 200, 1, 7);
    bytes f = readall("TH.DBF");
    EXPECT_EQ(std::string(f.begin() + 32, f.begin() + 43), "ELEVENCHARS");
    EXPECT_EQ(f[43], 'N');
    EXPECT_EQ(f[48], 200);
    EXPECT_EQ(f[49], 1);
    EXPECT_EQ(f[52], 7);
    EXPECT_EQ(t.reclen(), 201);
    // The creating object looks the field up at once; an 11-character name comes back cut.
    EXPECT_EQ(t.fieldlen(1), 200);
    std::unique_ptr<char[]> name(t.fieldname(1));
    EXPECT_STREQ(name.get(), "ELEVENCHAR");
}

// A new field would move the start of the records and change their width, so it is refused with
// status 1 once there is one. The file is compared after closing, which shows that the close
// writes nothing of the refused field either.
TEST_F(DbTable, AddFieldAfterARecordIsRefused) {
    auto t = books();
    t->appendrec(record("1", "A").c_str());
    bytes before = readall("T.DBF");
    t->addfield("MORE", 'C', 5, 0, 0);
    EXPECT_EQ(t->getstatus(), 1);
    t.reset();
    EXPECT_EQ(readall("T.DBF"), before);
}

TEST_F(DbTable, AppendNumbersRecordsAndKeepsTheFileClosed) {
    auto t = books();
    std::string r0 = record("9780000000001", "First");
    std::string r1 = record("9780000000002", "Second");
    EXPECT_EQ(t->appendrec(r0.c_str()), 0);
    EXPECT_EQ(t->appendrec(r1.c_str()), 1);
    EXPECT_EQ(t->reccount(), 2);
    t.reset();
    bytes f = readall("T.DBF");
    // Two records end at 97 + 2 x 76 = 249, and the end marker makes 250 bytes.
    const size_t hlen = 32 + 64 + 1, rlen = 76;
    ASSERT_EQ(f.size(), hlen + 2 * rlen + 1);
    EXPECT_EQ(storagetest::le32(f, 4), 2u);
    // Byte 14 marks a write in progress; 0 says that the append was finished.
    EXPECT_EQ(f[14], 0);
    EXPECT_EQ(f.back(), 0x1A);
    EXPECT_EQ(f[hlen], ' ');
    EXPECT_EQ(std::string(f.begin() + hlen + 1, f.begin() + hlen + rlen), r0);
    EXPECT_EQ(std::string(f.begin() + hlen + rlen + 1, f.begin() + hlen + 2 * rlen), r1);
    std::time_t now = std::time(nullptr);
    std::tm tm;
    localtime_r(&now, &tm);
    EXPECT_EQ(f[1], tm.tm_year);
    EXPECT_EQ(f[2], tm.tm_mon + 1);
    EXPECT_EQ(f[3], tm.tm_mday);
}

// A deleted record can be read but not updated: the update is refused with status 1 and the old
// bytes stay. recallrec has to come first, and the same update then succeeds. Record 1 is read
// last to show that the writes to record 0 did not reach it.
TEST_F(DbTable, DeleteRecallUpdateAndRead) {
    auto t = books();
    t->appendrec(record("1", "One").c_str());
    t->appendrec(record("2", "Two").c_str());
    t->deleterec(0);
    EXPECT_EQ(t->isdeleted(0), 1);
    EXPECT_EQ(t->isdeleted(1), 0);

    t->updaterec(record("X", "Changed").c_str(), 0);
    EXPECT_EQ(t->getstatus(), 1);
    // The two fields without the flag. There is no place for a terminating zero, so the length is
    // given wherever the buffer becomes a string.
    char buf[75];
    t->readrec(0, buf);
    EXPECT_EQ(t->getstatus(), 1) << "a deleted record is delivered with status 1";
    EXPECT_EQ(std::string(buf, 75), record("1", "One"));

    t->recallrec(0);
    EXPECT_EQ(t->isdeleted(0), 0);
    t->updaterec(record("X", "Changed").c_str(), 0);
    EXPECT_EQ(t->getstatus(), 0);
    t->readrec(0, buf);
    EXPECT_EQ(t->getstatus(), 0);
    EXPECT_EQ(std::string(buf, 75), record("X", "Changed"));
    t->readrec(1, buf);
    EXPECT_EQ(std::string(buf, 75), record("2", "Two"));
}

// Each call hands out a new zero-terminated array that the caller frees. The padding is kept, so a
// 13-digit ISBN comes back with two spaces.
TEST_F(DbTable, GetFieldReturnsTheStoredBytes) {
    auto t = books();
    t->appendrec(record("9781234567897", "A Title").c_str());
    std::unique_ptr<char[]> isbn(t->getfield(0, 1));
    std::unique_ptr<char[]> title(t->getfield(0, 2));
    ASSERT_TRUE(isbn && title);
    EXPECT_EQ(std::string(isbn.get()), "9781234567897  ");
    EXPECT_EQ(std::string(title.get()), record("", "A Title").substr(15));
    EXPECT_EQ(t->getstatus(), 0);
    t->deleterec(0);
    std::unique_ptr<char[]> again(t->getfield(0, 1));
    // The field of a deleted record is still given; status 1 is the one sign that the record is
    // marked.
    EXPECT_TRUE(again);
    EXPECT_EQ(t->getstatus(), 1);

    struct Out {
        int32_t recno, fieldno;
    };
    // Records count from 0 and fields from 1. With one record and two fields these are a record
    // past the end, one before the start, a field 0 and a field past the last.
    for (Out o : {Out{1, 1}, Out{-1, 1}, Out{0, 0}, Out{0, 3}}) {
        EXPECT_EQ(t->getfield(o.recno, o.fieldno), nullptr) << o.recno << "," << o.fieldno;
    }
    EXPECT_EQ(t->fieldname(0), nullptr);
    EXPECT_EQ(t->fieldname(3), nullptr);
    EXPECT_EQ(t->fieldcount(), 2);
}

// A whole record behind the counted ones (an append cut off before its count, or another
// program's) is not one of the table's records: its fields are not handed out.
TEST_F(DbTable, GetFieldGivesNothingBehindTheCountedRecords) {
    {
        auto t = books();
        t->appendrec(record("1", "One").c_str());
        t->appendrec(record("2", "Two").c_str());
    }
    bytes f = readall("T.DBF");
    f[4] = 1;  // the header counts the first record only
    writeall("T.DBF", f);
    dbtable t("t", 0, 8192);
    ASSERT_EQ(t.reccount(), 1);
    std::unique_ptr<char[]> counted(t.getfield(0, 1));
    ASSERT_TRUE(counted);
    EXPECT_EQ(std::string(counted.get()), record("1", "").substr(0, 15));
    EXPECT_EQ(t.getfield(1, 1), nullptr);
    EXPECT_EQ(t.getfield(1, 2), nullptr);
}

// Header bytes patched into a valid two-field table before it is opened again.
struct OpenCase {
    const char* what;
    size_t at;
    unsigned char value;
    int16_t status;
};

// Each case changes the header of a sound table, whose header length is 97 and whose terminator is
// at 32 + 64 = 96. A length of 20 is too small even for a table without fields, which needs 33.
TEST_F(DbTable, OpenReportsTheHeader) {
    const OpenCase cases[] = {
        {"plain", 0, 3, 0},
        {"version byte not 3", 0, 0x83, 1},
        {"interrupted write", 14, 1, 2},
        {"index byte", 28, 1, 3},
        {"terminator missing", 32 + 64, 0x20, 5},
        {"header length below 33", 8, 20, 5},
        {"header length of 255 fields", 9, 0x20, 5},  // 0x2061: 32 + 32 x 259 + 1
    };
    // The temporary table is closed at once; what matters is the file it leaves.
    books().reset();
    bytes good = readall("T.DBF");
    for (const OpenCase& c : cases) {
        bytes f = good;
        f[c.at] = c.value;
        if (c.at == 9) f[8] = 0x61;
        writeall("T.DBF", f);
        dbtable t("t", 0, 8192);
        EXPECT_EQ(t.getstatus(), c.status) << c.what;
        // No descriptor is looked up beyond those in the file.
        EXPECT_EQ(t.fieldlen(3), 0) << c.what;
        EXPECT_EQ(t.fieldname(3), nullptr) << c.what;
    }
}

// A file shorter than its count is told (status 8) whether the index byte is set or not:
// that byte is reported only when nothing worse is wrong.
TEST_F(DbTable, AShortFileIsToldWithOrWithoutTheIndexByte) {
    {
        auto t = books();
        t->appendrec(record("1", "One").c_str());
    }
    const bytes good = readall("T.DBF");
    // One record gives 97 + 76 + 1 = 174 bytes, while three would need 97 + 228 = 325. The answer
    // must be the same with byte 28 at 0 and at 1, since a caller told about the index byte alone
    // would not learn that records are missing.
    for (unsigned char indexbyte : {0, 1}) {
        bytes f = good;
        f[4] = 3;  // three records counted, one present
        f[28] = indexbyte;
        writeall("T.DBF", f);
        dbtable t("t", 0, 8192);
        EXPECT_EQ(t.getstatus(), dbtable::kStatusShort) << int(indexbyte);
        EXPECT_EQ(t.appendrec(record("2", "Two").c_str()), -1) << int(indexbyte);
    }
}

// The cuts leave an empty file, a part of the fixed header, a part of the first descriptor, and
// everything up to but not including the terminator at offset 96. All four are reported as status
// 5 when the table is opened.
TEST_F(DbTable, TruncatedFilesAreDamaged) {
    books().reset();
    bytes good = readall("T.DBF");
    for (size_t len : {size_t{0}, size_t{10}, size_t{40}, size_t{96}}) {
        writeall("T.DBF", bytes(good.begin(), good.begin() + static_cast<long>(len)));
        dbtable t("t", 0, 8192);
        EXPECT_EQ(t.getstatus(), 5) << len;
    }
}

// The mark of an unfinished write is a warning and not a refusal: opening gives status 2, the
// append works as usual and clears byte 14, and the next opening gives status 0.
TEST_F(DbTable, InterruptedWriteCanBeReadAndAppended) {
    books().reset();
    bytes f = readall("T.DBF");
    f[14] = 1;
    writeall("T.DBF", f);
    {
        dbtable t("t", 1, 8192);
        EXPECT_EQ(t.getstatus(), 2);
        EXPECT_EQ(t.appendrec(record("1", "x").c_str()), 0);
        // Flush switch on: byte 14 is back at 0 in the file before the object closes.
        EXPECT_EQ(readall("T.DBF")[14], 0);
    }
    dbtable t("t", 0, 8192);
    EXPECT_EQ(t.getstatus(), 0);
    EXPECT_EQ(t.reccount(), 1);
}

// Every call on a table without a file must leave status 4 in place and return its value for
// nothing done. addfield in particular must not bring the file into being.
TEST_F(DbTable, ObjectWithoutFileDoesNothing) {
    dbtable t("none", 0, 8192);
    ASSERT_EQ(t.getstatus(), 4);
    EXPECT_EQ(t.syserror(), ENOENT);
    EXPECT_EQ(t.appendrec("x"), -1);
    t.addfield("A", 'C', 1, 0, 0);
    EXPECT_EQ(t.getstatus(), 4);
    EXPECT_EQ(t.getfield(0, 1), nullptr);
    EXPECT_FALSE(storagetest::exists("NONE.DBF"));
}

TEST_F(DbTable, FailedWriteIsReportedAndNoRecordNumberGiven) {
    books().reset();
    const bytes before = readall("T.DBF");
    // Room for the record count but not for the record.
    int r = storagetest::underlimit(before.size() + 10, [] {
        dbtable t("t", 0, 8192);
        int32_t n = t.appendrec(std::string(75, 'r').c_str());
        return (n == -1 ? 1 : 0) | (t.getstatus() == dbtable::kStatusIo ? 2 : 0) |
               (t.syserror() == EFBIG ? 4 : 0);
    });
    EXPECT_EQ(r, 7);
    // The failed append took back what it wrote.
    EXPECT_EQ(readall("T.DBF"), before);

    // Ten bytes do not hold even the 32-byte header, so creating the table fails too and has to
    // report it.
    int created = storagetest::underlimit(10, [] {
        dbtable t("u", 0, 8192);
        t.create();
        return t.getstatus();
    });
    EXPECT_EQ(created, dbtable::kStatusIo);

    {
        dbtable v("v", 0, 8192);
        v.create();
    }
    const bytes empty = readall("V.DBF");
    // The limit is 42 bytes and a table with one field needs 66, so the write stops inside the new
    // descriptor. The file must then be the 34-byte empty table again, with its terminator back in
    // place.
    int field = storagetest::underlimit(34 + 8, [] {
        dbtable t("v", 0, 8192);
        t.addfield("PRICE", 'C', 7, 0, 0);
        return t.getstatus();
    });
    EXPECT_EQ(field, dbtable::kStatusIo);
    EXPECT_EQ(readall("V.DBF"), empty);
}

// The flush switch is off here, and still each change can be read from the file before the object
// is closed. Without that, a program stopped between two calls could lose a write it was told had
// succeeded.
TEST_F(DbTable, EachGuardedWriteIsInTheFileWhenItReturns) {
    auto t = books();
    const size_t hlen = 32 + 64 + 1, rlen = 76;
    std::string r0 = record("1", "One");
    ASSERT_EQ(t->appendrec(r0.c_str()), 0);
    // Read by another stream while the object still holds its own.
    bytes f = readall("T.DBF");
    ASSERT_EQ(f.size(), hlen + rlen + 1);
    EXPECT_EQ(storagetest::le32(f, 4), 1u);
    EXPECT_EQ(f[14], 0);
    EXPECT_EQ(std::string(f.begin() + hlen + 1, f.begin() + hlen + rlen), r0);
    EXPECT_EQ(f.back(), 0x1A);

    t->deleterec(0);
    // hlen is the offset of record 0's flag: '*' for deleted, a space for live.
    EXPECT_EQ(readall("T.DBF")[hlen], '*');
    t->recallrec(0);
    EXPECT_EQ(readall("T.DBF")[hlen], ' ');
    std::string r1 = record("2", "Two");
    t->updaterec(r1.c_str(), 0);
    f = readall("T.DBF");
    EXPECT_EQ(std::string(f.begin() + hlen + 1, f.begin() + hlen + rlen), r1);
    EXPECT_EQ(f[14], 0);
}

TEST_F(DbTable, HeaderWritesKeepTheFilesOtherBytes) {
    books().reset();
    bytes f = readall("T.DBF");
    // Bytes 12, 13 and 15 get values dbtable has no use for here, so a header built afresh instead
    // of changed in place would lose them.
    f[12] = 0x12;
    f[13] = 0x34;
    f[15] = 0x56;
    writeall("T.DBF", f);
    {
        dbtable t("t", 0, 8192);
        ASSERT_EQ(t.getstatus(), 0);
        t.appendrec(record("1", "One").c_str());
        t.deleterec(0);
    }
    bytes g = readall("T.DBF");
    ASSERT_EQ(g.size(), f.size() + 76);
    EXPECT_EQ(g[0], 3);
    EXPECT_EQ(storagetest::le32(g, 4), 1u);
    EXPECT_EQ(g[8], f[8]);
    EXPECT_EQ(g[10], f[10]);
    EXPECT_EQ(g[12], 0x12);
    EXPECT_EQ(g[13], 0x34);
    EXPECT_EQ(g[14], 0);
    EXPECT_EQ(g[15], 0x56);
    // From byte 16 to just before the old end marker nothing may change. The first 16 bytes are
    // checked one at a time because the date and the count among them do change.
    EXPECT_TRUE(std::equal(f.begin() + 16, f.end() - 1, g.begin() + 16));
}

TEST_F(DbTable, AppendsGoRightAfterTheCountedRecords) {
    // Three bytes after the end marker that the header does not account for: the first
    // record goes where the header says records begin, and the end marker follows it.
    books().reset();
    bytes f = readall("T.DBF");
    // The untouched file is its header and one end marker, so the size less one is the header
    // length, 97, and the place of record 0.
    const size_t hlen = f.size() - 1;
    f.insert(f.end(), {'a', 'b', 'c'});
    writeall("T.DBF", f);
    std::string r0 = record("1", "One"), r1 = record("2", "Two");
    {
        dbtable t("t", 0, 8192);
        EXPECT_EQ(t.appendrec(r0.c_str()), 0);
        EXPECT_EQ(t.appendrec(r1.c_str()), 1);
    }
    bytes g = readall("T.DBF");
    // The three bytes are gone: the first record covers them, and the file ends at 97 + 152 + 1 =
    // 250.
    ASSERT_EQ(g.size(), hlen + 2 * 76 + 1);
    EXPECT_EQ(g[hlen], ' ');
    EXPECT_EQ(std::string(g.begin() + hlen + 1, g.begin() + hlen + 76), r0);
    EXPECT_EQ(g[hlen + 76], ' ');
    EXPECT_EQ(std::string(g.begin() + hlen + 77, g.begin() + hlen + 152), r1);
    EXPECT_EQ(g.back(), 0x1A);
}

TEST_F(DbTable, RecordWrittenOverADamagedHeaderStays) {
    // A header length of 5: record 0 starts in the record count, whose bytes the record
    // then holds; the header write that ends the write keeps them.
    books().reset();
    bytes f = readall("T.DBF");
    f[8] = 5;
    f[9] = 0;
    f[10] = 2;
    f[11] = 0;
    writeall("T.DBF", f);
    {
        dbtable t("t", 0, 8192);
        ASSERT_EQ(t.getstatus(), 5);
        t.deleterec(0);
    }
    bytes g = readall("T.DBF");
    // Offset 5 is both the flag of record 0 and the second byte of the record count. A header
    // write that put back the count of 0 as it was read would wipe out the '*'.
    EXPECT_EQ(g[5], '*');
    EXPECT_EQ(g[4], 0);
    EXPECT_EQ(g[14], 0);
}

TEST_F(DbTable, FailedRecordWritePutsTheTableBack) {
    books().reset();
    const bytes before = readall("T.DBF");
    // The transaction byte and the count fit; the record stops at the limit.
    for (int16_t flush : {int16_t{0}, int16_t{1}}) {
        int r = storagetest::underlimit(before.size() + 10, [flush] {
            dbtable t("t", flush, 8192);
            int32_t n = t.appendrec(std::string(75, 'r').c_str());
            return (n == -1 ? 1 : 0) | (t.reccount() == 0 ? 2 : 0);
        });
        EXPECT_EQ(r, 3) << flush;
        EXPECT_EQ(readall("T.DBF"), before) << flush;
    }
    // The next append lands where it belongs.
    {
        // A new object reads the restored header, so status 0 shows that no mark of an unfinished
        // write was left behind.
        dbtable t("t", 0, 8192);
        EXPECT_EQ(t.getstatus(), 0);
        EXPECT_EQ(t.appendrec(record("1", "One").c_str()), 0);
    }
    bytes f = readall("T.DBF");
    ASSERT_EQ(f.size(), before.size() + 76);
    EXPECT_EQ(std::string(f.begin() + 97 + 1, f.begin() + 97 + 76), record("1", "One"));
}

}  // namespace
