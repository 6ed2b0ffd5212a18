// The typed reads over tables that other programs wrote (tests/storage/tables/, with where
// each came from), value by value against dbfread, the reference reader: every value equal,
// or the difference named here with its reason. And a Visual FoxPro table with the types no
// package's table has (B, a null flag set), made by python3-dbf.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "storage/dbformat.h"
#include "storage/dbtable.h"
#include "storage/dbvalue.h"
#include "storage/memofile.h"
#include "tests/storage/scratch.h"
#include "tests/support/run_command.h"

namespace {

using namespace storage::dbf;

bool have_dbfread() {
    return std::system("/usr/bin/python3 -c 'import dbf, dbfread' >/dev/null 2>&1") == 0;
}

std::string python(const std::string& script, const std::string& args) {
    std::FILE* f = std::fopen("script.py", "w");
    std::fputs(script.c_str(), f);
    std::fclose(f);
    return test_support::command_output("/usr/bin/python3 script.py " + args + " 2>&1");
}

// dbfread's values, one line per record (the live ones, then the deleted ones marked '*'),
// fields joined by '|': None as '~', numbers as %.17g, currency as its ten-thousandths, dates
// as YYYY-MM-DD, date-times to the millisecond, logicals as T and F, the null flags in hex,
// texts and memos as their bytes with '\', '|' and control bytes escaped.
const char* kDbfread = R"(
import sys, dbfread
class db4memos(dbfread.memo.DB4MemoFile):
    # dbfread takes a dBASE IV text's length for the text's alone and reads the 8 bytes
    # after it (what the block held before), then cuts at the first 1Fh; the length counts
    # the 8-byte head too ("First memo\r\n" is told as 20), so the text is its first
    # length - 8 bytes. This is the one change to dbfread's reading.
    def __getitem__(self, index):
        if index <= 0: return None
        self._seek(index * 512)
        head = dbfread.memo.DB4MemoHeader.read(self.file)
        return self._read(head.length - 8)
real_open = dbfread.dbf.open_memofile
def open_memofile(name, version):
    return db4memos(name) if version == 0x8B else real_open(name, version)
dbfread.dbf.open_memofile = open_memofile
t = dbfread.DBF(sys.argv[1], load=True, encoding="latin-1", recfactory=None)
vfp = t.header.dbversion in (0x30, 0x31, 0x32)
out = sys.stdout.buffer
def esc(data):
    if isinstance(data, str): data = data.encode("latin-1")
    s = ""
    for b in data:
        if b == 0x5C: s += "\\\\"
        elif b == 0x7C: s += "\\|"
        elif b < 0x20 or b == 0x7F: s += "\\x%02x" % b
        else: s += chr(b)
    return s
def show(f, v):
    if v is None: return "~"
    if f.type == "0": return v.hex()
    if f.type in "NFI" or (f.type == "B" and vfp): return "%.17g" % v
    if f.type == "Y": return str(int(v * 10000))
    if f.type == "D": return v.isoformat()
    if f.type == "T":
        return v.strftime("%Y-%m-%dT%H:%M:%S") + ".%03d" % round(v.microsecond / 1000)
    if f.type == "L": return "T" if v else "F"
    return esc(v)
for mark, rows in (("", t.records), ("*", t.deleted)):
    for r in rows:
        line = mark + "|".join(show(f, v) for f, (name, v) in zip(t.fields, r))
        out.write(line.encode("latin-1") + b"\n")
)";

std::string escaped(const std::string& bytes) {
    std::string s;
    for (unsigned char b : bytes) {
        char buf[8];
        if (b == '\\') {
            s += "\\\\";
        } else if (b == '|') {
            s += "\\|";
        } else if (b < 0x20 || b == 0x7F) {
            std::snprintf(buf, sizeof buf, "\\x%02x", b);
            s += buf;
        } else {
            s += static_cast<char>(b);
        }
    }
    return s;
}

// The same lines from the typed calls; each value ok or blank.
std::string typedlines(const std::string& path) {
    dbtable t(storage::exactpath, path.c_str());
    EXPECT_TRUE(readable(t)) << path << ": status " << t.getstatus();
    const bool vfp = isvisualfoxpro(formatof(t.version()));
    memofile memos(t);
    record rec(t, &memos);
    std::string live, deleted;
    char buf[64];
    for (int32_t n = 0; n < t.reccount(); ++n) {
        EXPECT_TRUE(rec.read(n)) << path << ": record " << n;
        std::string line = rec.deleted() ? "*" : "";
        size_t at = 0;
        for (int16_t f = 1; f <= t.fieldcount(); ++f) {
            if (f > 1) line += '|';
            std::string text;
            valuestatus st = ok;
            const char type = fieldtype(t, f);
            if (type == 'N' || type == 'F' || type == 'I' || (type == 'B' && vfp)) {
                double v = 0;
                st = rec.getnumber(f, &v);
                std::snprintf(buf, sizeof buf, "%.17g", v);
                text = buf;
            } else if (type == 'Y') {
                int64_t v = 0;
                st = rec.getcurrency(f, &v);
                text = std::to_string(v);
            } else if (type == 'D') {
                date d;
                st = rec.getdate(f, &d);
                std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
                text = buf;
            } else if (type == 'T') {
                timestamp v;
                st = rec.gettimestamp(f, &v);
                std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", v.day.year,
                              v.day.month, v.day.day, v.hour, v.minute, v.second, v.millisecond);
                text = buf;
            } else if (type == 'L') {
                bool yes = false;
                st = rec.getlogical(f, &yes);
                text = yes ? "T" : "F";
            } else if (type == 'M' || type == 'G' || type == 'P' || type == 'B') {
                st = rec.getmemo(f, &text);
                text = escaped(text);
            } else if (type == '0') {
                for (size_t i = 0; i < t.fieldlen(f); ++i) {
                    std::snprintf(buf, sizeof buf, "%02x",
                                  static_cast<unsigned char>(rec.data()[at + i]));
                    text += buf;
                }
            } else {
                st = rec.gettext(f, &text);
                text = escaped(text);
            }
            at += t.fieldlen(f);
            EXPECT_TRUE(st == ok || st == blank)
                << path << ": record " << n << ", field " << f << ": " << valuetext(st);
            line += st == blank ? "~" : text;
        }
        (rec.deleted() ? deleted : live) += line + "\n";
    }
    return live + deleted;
}

// A table and its memo file copied into the test's folder: a read opens them for writing.
void copytable(const std::string& name) {
    namespace fs = std::filesystem;
    const fs::path dir = REAL_TABLES_DIR;
    fs::copy_file(dir / name, name);
    const std::string stem = fs::path(name).stem().string();
    for (const char* ext : {".dbt", ".DBT", ".fpt", ".FPT"}) {
        if (fs::exists(dir / (stem + ext))) fs::copy_file(dir / (stem + ext), stem + ext);
    }
}

class RealTables : public storagetest::scratch {};

TEST_F(RealTables, EveryValueReadsAsDbfreadReadsIt) {
    if (!have_dbfread()) GTEST_SKIP() << "/usr/bin/python3 with dbf and dbfread is missing";
    const char* tables[] = {
        "dbase_03.dbf", "dbase_83.dbf", "dbase_8b.dbf", "dbase_f5.dbf",
        "dbase_31.dbf", "calls.dbf",    "cp1251.dbf",   "memotest.dbf",
        "co45_d90.dbf", "fylk-val.dbf", "world.dbf",    "eberly_net.dbf",
    };
    size_t values = 0;
    for (const char* name : tables) {
        SCOPED_TRACE(name);
        copytable(name);
        const std::string expected = python(kDbfread, name);
        ASSERT_FALSE(expected.empty());
        ASSERT_EQ(expected.find("Traceback"), std::string::npos) << expected;
        EXPECT_EQ(typedlines(name), expected);
        for (char c : expected) values += c == '|' || c == '\n';
    }
    EXPECT_GT(values, 3000u) << "every value of every table was compared";
}

// The kinds of table, each opened as what it is: read, never written.
TEST_F(RealTables, EachKindIsToldAndOnlyDbaseIIIIsWritten) {
    struct kindcase {
        const char* name;
        tableformat format;
        memoformat memo;
        const char* memopath;
    };
    const kindcase cases[] = {
        {"dbase_03.dbf", tableformat::dbase3, memoformat::dbase3, "dbase_03.dbt"},
        {"dbase_83.dbf", tableformat::dbase3memo, memoformat::dbase3, "dbase_83.dbt"},
        {"dbase_8b.dbf", tableformat::dbase4memo, memoformat::dbase4, "dbase_8b.dbt"},
        {"dbase_f5.dbf", tableformat::foxpro2memo, memoformat::foxpro, "dbase_f5.fpt"},
        {"dbase_31.dbf", tableformat::visualfoxpro, memoformat::foxpro, "dbase_31.fpt"},
        {"calls.dbf", tableformat::visualfoxpro, memoformat::foxpro, "calls.FPT"},
    };
    for (const kindcase& c : cases) {
        SCOPED_TRACE(c.name);
        copytable(c.name);
        dbtable t(storage::exactpath, c.name);
        ASSERT_TRUE(readable(t)) << t.getstatus();
        EXPECT_EQ(formatof(t.version()), c.format);
        EXPECT_EQ(t.canwrite(), writesformat(c.format));
        memofile memos(t);
        EXPECT_EQ(memos.format(), c.memo);
        EXPECT_EQ(memos.path(), c.memopath);
        if (writesformat(c.format)) continue;
        const storagetest::bytes before = storagetest::readall(c.name);
        record rec(t, &memos);
        ASSERT_TRUE(rec.read(0));
        EXPECT_EQ(rec.append(), -1);
        EXPECT_EQ(t.getstatus(), dbtable::kStatusFormatReadOnly);
        EXPECT_EQ(rec.setblank(1), readonly);
        int32_t block = 0;
        EXPECT_EQ(memos.append("a text", &block), memos.isopen() ? readonly : nomemofile);
        EXPECT_EQ(storagetest::readall(c.name), before);
    }
}

// What no package's table holds: a B (double) field and null flags that are set, in a
// Visual FoxPro table python3-dbf writes. Every field may be null, so that the flag of each
// is its place among the fields, as python3-dbf numbers them, and its place among the
// fields that may be null, as Visual FoxPro does. dbfread reads the stored bytes of a null
// field and ignores its flag: those values are the one difference, named below.
TEST_F(RealTables, VisualFoxProNullsAndDoublesReadAsTheirFlagsSay) {
    if (!have_dbfread()) GTEST_SKIP() << "/usr/bin/python3 with dbf and dbfread is missing";
    ASSERT_EQ(python(R"(
import dbf, datetime, decimal, sys
t = dbf.Table(sys.argv[1], "NAME C(10) null; RATE B null; QTY I null; PRICE Y null; "
              "SEEN T null; NOTE M null", dbf_type="vfp")
t.open(dbf.READ_WRITE)
t.append(("one", 1.25, -7, decimal.Decimal("12.3456"), datetime.datetime(2001, 2, 3, 4, 5, 6),
          "a note"))
t.append((dbf.Null,) * 6)
t.append(("three", -2.5e300, 2147483646, decimal.Decimal("-0.0001"),
          datetime.datetime(1999, 12, 31, 23, 59, 59), None))
t.close()
)",
                     "vfp.dbf"),
              "");
    dbtable t(storage::exactpath, "vfp.dbf");
    ASSERT_TRUE(readable(t)) << t.getstatus();
    memofile memos(t);
    ASSERT_TRUE(memos.isopen()) << memos.path();
    record rec(t, &memos);
    ASSERT_TRUE(rec.read(1));
    for (int16_t f = 1; f <= 6; ++f) {
        EXPECT_TRUE(rec.isnull(f)) << f;
        std::string text;
        EXPECT_EQ(rec.gettext(f, &text), blank) << f;
    }
    EXPECT_FALSE(rec.isnull(7)) << "the flags field itself";
    double v = 0;
    EXPECT_EQ(rec.getnumber(2, &v), blank);
    ASSERT_TRUE(rec.read(0));
    EXPECT_FALSE(rec.isnull(1));
    EXPECT_EQ(rec.getnumber(2, &v), ok);
    EXPECT_EQ(v, 1.25);

    std::string expected = python(kDbfread, "vfp.dbf");
    std::string got = typedlines("vfp.dbf");
    // The null record: dbfread gives the stored bytes (spaces read as '', zeros as 0.0, 0,
    // 0, none), this library no value for each field whose flag is set.
    const std::string dbfreadsnull = "|0|0|0|~|~|3f\n";
    const size_t at = expected.find("\n" + dbfreadsnull);
    ASSERT_NE(at, std::string::npos) << expected;
    expected.replace(at + 1, dbfreadsnull.size(), "~|~|~|~|~|~|3f\n");
    EXPECT_EQ(got, expected);
}

}  // namespace
