#include "storage/indexbuild.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>

#include "storage/dbtable.h"
#include "storage/keyindex.h"
#include "tests/storage/scratch.h"

namespace {

using storagetest::bytes;
using storagetest::readall;

class IndexBuild : public storagetest::scratch {};

std::string padded(std::string s, size_t width) {
    s.resize(width, ' ');
    return s;
}

TEST_F(IndexBuild, GivesTheFileTheInsertionsWouldHaveWritten) {
    // Keys with shared prefixes, equal keys, an empty (zero) field, several first bytes and
    // deleted records; inserted one at a time as the records are appended.
    {
        dbtable t("t", 0, 8192);
        t.create();
        t.addfield("CODE", 'C', 6, 0, 0);
        t.addfield("NAME", 'C', 12, 0, 0);
    }
    std::mt19937 rng(7);
    dbtable t("t", 0, 8192);
    keyindex code("code.ref", 4), name("name.ref", 12);
    code.create();
    name.create();
    const char* stems[] = {"ab", "abc", "b", "", "zz9", "\xe9t\xe9"};
    for (int r = 0; r < 400; ++r) {
        std::string c = std::string(stems[rng() % 6]) + std::to_string(rng() % 50);
        std::string n = rng() % 9 == 0 ? std::string(12, '\0') : padded(stems[rng() % 6], 12);
        std::string rec = padded(c, 6) + n;
        int32_t recno = t.appendrec(rec.c_str());
        ASSERT_EQ(recno, r);
        if (rng() % 7 == 0) {
            t.deleterec(recno);
            continue;
        }
        code.insert(padded(c, 6).c_str(), recno);
        name.insert(n.c_str(), recno);
    }
    int err = -1;
    int32_t keys = 0;
    ASSERT_TRUE(storage::buildindex("T.DBF", 1, "code.new", 4, &err, &keys));
    EXPECT_EQ(keys, code.keycount());
    ASSERT_TRUE(storage::buildindex("T.DBF", 2, "name.new", 12, &err));
    EXPECT_EQ(readall("code.new"), readall("code.ref"));
    EXPECT_EQ(readall("name.new"), readall("name.ref"));
    EXPECT_FALSE(storagetest::exists("code.new~"));

    // The built index opens as consistent, and is trusted without a second look at its order.
    keyindex built("name.new", 12);
    EXPECT_EQ(built.getstatus(), 0);
    EXPECT_TRUE(built.viewed());
    EXPECT_TRUE(built.sealed());
}

// A key field shorter than the index's key length gives the field's bytes and zeros, never
// the bytes of the field behind it in the record: each rule that makes a key from a record
// (keyof, recordkey) and the build that uses them.
TEST_F(IndexBuild, AFieldShorterThanTheKeyLengthIsZeroFilledNotTheNextField) {
    const struct {
        const char* text;  // the field's bytes, then the next field's
        size_t len;        // the field's length
        size_t keylen;
        const char* key;  // keylen bytes
        size_t keysize;
    } cases[] = {
        {"ab12NAME", 4, 8, "ab12\0\0\0\0", 8}, {"ab\0\0NAME", 4, 6, "ab\0\0\0\0", 6},
        {"ab12NAME", 4, 4, "ab12", 4},         {"ab12NAME", 4, 2, "ab", 2},
        {"abcdNAME", 8, 8, "abcdNAME", 8},
    };
    for (const auto& c : cases) {
        char out[16];
        std::memset(out, '#', sizeof out);
        storage::keyof(reinterpret_cast<const unsigned char*>(c.text), c.len, c.keylen, out);
        EXPECT_EQ(std::string(out, c.keylen), std::string(c.key, c.keysize)) << c.text;
        EXPECT_EQ(out[c.keylen], '#') << "nothing past the key";
    }
    {
        dbtable t("short", 0, 8192);
        t.create();
        t.addfield("CODE", 'C', 4, 0, 0);
        t.addfield("NAME", 'C', 10, 0, 0);
        ASSERT_EQ(t.appendrec("ab12Zebra     "), 0);
        ASSERT_EQ(t.appendrec("cd  Anna      "), 1);
        unsigned char rec[15];
        std::memcpy(rec, " ab12Zebra     ", 15);
        char key[8];
        storage::recordkey(t.layout(), rec, 1, sizeof key, key);
        EXPECT_EQ(std::string(key, 8), std::string("ab12\0\0\0\0", 8));
    }
    // A field another program padded with zero bytes has the key of the same text padded
    // with spaces; zero bytes with text behind them, or alone, are cut as keyof cuts them.
    const struct {
        const char* field;  // 6 bytes
        const char* key;    // 8 bytes
    } padded[] = {
        {"ab\0\0\0\0", "ab    \0\0"},   {"ab  \0\0", "ab    \0\0"},
        {"ab    ", "ab    \0\0"},       {"ab\0 \0 ", "ab    \0\0"},
        {"ab\0cd\0", "ab\0\0\0\0\0\0"}, {"\0\0\0\0\0\0", "\0\0\0\0\0\0\0\0"},
    };
    for (const auto& c : padded) {
        char out[8];
        storage::fieldkey(reinterpret_cast<const unsigned char*>(c.field), 6, 8, out);
        EXPECT_EQ(std::string(out, 8), std::string(c.key, 8)) << c.key;
    }
    int err = -1;
    ASSERT_TRUE(storage::buildindex("SHORT.DBF", 1, "code.idx", 8, &err));
    keyindex code("code.idx", 8);
    ASSERT_EQ(code.getstatus(), 0);
    std::string keys;
    for (const idxnode& n : code.entries()) keys += std::string(n.key, 8) + "|";
    EXPECT_EQ(keys, std::string("ab12\0\0\0\0|cd  \0\0\0\0|", 18));
    idxnode none;
    code.find("ab12", none, 0, 0);
    EXPECT_EQ(code.getstatus(), 1) << "the whole key is the field's";
}

// Only the table's live records are indexed: not a record flagged deleted, nor one with a
// flag byte that is neither ' ' nor '*' (another program's, a damaged byte), nor a whole
// record behind the ones the header counts (an append cut off before its count).
TEST_F(IndexBuild, OnlyLiveRecordsAreIndexed) {
    {
        dbtable t("t", 0, 8192);
        t.create();
        t.addfield("CODE", 'C', 6, 0, 0);
    }
    {
        dbtable t("t", 0, 8192);
        for (const char* code : {"live  ", "gone  ", "odd   ", "behind"}) t.appendrec(code);
        t.deleterec(1);
    }
    bytes f = readall("T.DBF");
    f[32 + 32 + 1 + 2 * 7] = 'X';
    f[4] = 3;  // the fourth record is not counted
    storagetest::writeall("T.DBF", f);
    int err = 0;
    int32_t keys = -1;
    ASSERT_TRUE(storage::buildindex("T.DBF", 1, "code.idx", 6, &err, &keys));
    EXPECT_EQ(keys, 1);
    keyindex k("code.idx", 6);
    EXPECT_EQ(k.keycount(), 1);
    idxnode n = k.find("live  ", idxnode{}, 0, 0);
    EXPECT_EQ(n.recno, 0);
    for (const char* none : {"odd   ", "behind"}) {
        k.find(none, idxnode{}, 0, 0);
        EXPECT_EQ(k.getstatus(), keyindex::kStatusNoBucket) << none;
    }
}

TEST_F(IndexBuild, AFailedBuildLeavesTheOldIndex) {
    {
        keyindex k("old", 4);
        k.create();
        k.insert("keep", 0);
    }
    const bytes before = readall("old");
    int err = 0;
    EXPECT_FALSE(storage::buildindex("MISSING.DBF", 1, "old", 4, &err));
    EXPECT_EQ(err, ENOENT);
    {
        dbtable t("t", 0, 8192);
        t.create();
        t.addfield("CODE", 'C', 6, 0, 0);
    }
    EXPECT_FALSE(storage::buildindex("T.DBF", 2, "old", 4, &err)) << "no field 2";
    EXPECT_EQ(readall("old"), before);

    // An index with fewer keys than the caller knows live records is no repair: not built.
    {
        dbtable t("t", 0, 8192);
        t.appendrec("abc   ");
        t.appendrec("def   ");
    }
    int32_t keys = -1;
    EXPECT_FALSE(storage::buildindex("T.DBF", 1, "old", 4, &err, &keys, 3));
    EXPECT_EQ(err, 0);
    EXPECT_EQ(keys, 2);
    EXPECT_EQ(readall("old"), before);
    EXPECT_TRUE(storage::buildindex("T.DBF", 1, "old", 4, &err, &keys, 2));
    EXPECT_EQ(keys, 2);

    // Nor from a table whose header length is not its descriptors': its records are not
    // where the header puts them.
    bytes table = readall("T.DBF");
    table[8] = static_cast<unsigned char>(table[8] + 32);
    storagetest::writeall("T.DBF", table);
    const bytes built = readall("old");
    EXPECT_FALSE(storage::buildindex("T.DBF", 1, "old", 4, &err, &keys));
    EXPECT_EQ(readall("old"), built);
}

// The ordered view costs a few bytes a key, a small part of the index file whatever the key
// length: the keys themselves stay in the file. Keys added after the open cost a little more
// (an ordered tree), within the same bound.
TEST_F(IndexBuild, TheViewHoldsAFewBytesAKey) {
    {
        dbtable t("t", 0, 8192);
        t.create();
        t.addfield("CODE", 'C', 15, 0, 0);
    }
    {
        dbtable t("t", 0, 8192);
        for (int i = 0; i < 50000; ++i)
            t.appendrec(padded(std::to_string(i * 7919 % 50000), 15).c_str());
    }
    int err = 0;
    ASSERT_TRUE(storage::buildindex("T.DBF", 1, "code.idx", 15, &err));
    keyindex k("code.idx", 15);
    ASSERT_TRUE(k.viewed());
    for (int i = 0; i < 5000; ++i)
        k.insert(padded("n" + std::to_string(i * 31 % 5000), 15).c_str(), i);
    const double file = double(k.nodeoffset(k.slotcount()));
    EXPECT_LT(double(k.viewbytes()) / file, 0.2) << k.viewbytes() << " bytes for " << file;
    EXPECT_LT(double(k.viewbytes()) / k.keycount(), 6.0);
}

}  // namespace
