// A table that writes nothing: opened for reading only, or of a kind this library only
// reads. Every call that writes, on the table, its records and its memo file, is refused
// with the read-only status, and the files keep every byte and both their times.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "storage/dbtable.h"
#include "storage/dbvalue.h"
#include "storage/keyindex.h"
#include "storage/memofile.h"
#include "tests/storage/scratch.h"

namespace {

using namespace storage::dbf;

// A file's bytes and its modification and change times, to the nanosecond.
struct filestate {
    storagetest::bytes data;
    timespec mtime{}, ctime{};
    bool operator==(const filestate& o) const {
        return data == o.data && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
               ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

filestate stateof(const std::string& path) {
    filestate s;
    s.data = storagetest::readall(path);
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
        s.mtime = st.st_mtim;
        s.ctime = st.st_ctim;
    }
    return s;
}

// What a writing call saw: the table's status (-1 for a call that sets none) and the typed
// call's result.
struct seen {
    int16_t status = -1;
    valuestatus value = ok;
};

// A writing call on an open table, its memo file and a record read from it.
struct writecall {
    const char* name;
    std::function<seen(dbtable&, memofile&, record&)> run;
};

seen table(dbtable& t) {
    return {t.getstatus(), ok};
}

const std::vector<writecall>& writecalls() {
    static const std::vector<writecall> calls = {
        {"create", [](dbtable& t, memofile&, record&) { return t.create(), table(t); }},
        {"addfield",
         [](dbtable& t, memofile&, record&) { return t.addfield("X", 'C', 3, 0, 0), table(t); }},
        {"appendrec",
         [](dbtable& t, memofile&, record& r) {
             const int32_t n = t.appendrec(r.data());
             return seen{t.getstatus(), n == -1 ? ok : notvalue};
         }},
        {"updaterec",
         [](dbtable& t, memofile&, record& r) { return t.updaterec(r.data(), 0), table(t); }},
        {"deleterec", [](dbtable& t, memofile&, record&) { return t.deleterec(0), table(t); }},
        {"recallrec", [](dbtable& t, memofile&, record&) { return t.recallrec(0), table(t); }},
        {"droplast", [](dbtable& t, memofile&, record&) { return t.droplast(), table(t); }},
        {"setlanguage", [](dbtable& t, memofile&, record&) { return t.setlanguage(1), table(t); }},
        {"setversion", [](dbtable& t, memofile&, record&) { return t.setversion(3), table(t); }},
        {"record append",
         [](dbtable& t, memofile&, record& r) {
             const int32_t n = r.append();
             return seen{t.getstatus(), n == -1 ? ok : notvalue};
         }},
        {"record update", [](dbtable& t, memofile&, record& r) { return r.update(0), table(t); }},
        {"settext",
         [](dbtable&, memofile&, record& r) {
             return seen{-1, r.settext(r.field("NAME"), "x")};
         }},
        {"setnumber",
         [](dbtable&, memofile&, record& r) {
             return seen{-1, r.setnumber(r.field("QTY"), 1)};
         }},
        {"setdate",
         [](dbtable&, memofile&, record& r) {
             return seen{-1, r.setdate(r.field("BORN"), {2000, 1, 1})};
         }},
        {"setlogical",
         [](dbtable&, memofile&, record& r) {
             return seen{-1, r.setlogical(r.field("OK"), true)};
         }},
        {"setblank",
         [](dbtable&, memofile&, record& r) {
             return seen{-1, r.setblank(r.field("NAME"))};
         }},
        {"setmemo",
         [](dbtable&, memofile&, record& r) {
             return seen{-1, r.setmemo(r.field("NOTE"), "a new memo")};
         }},
        {"memo append",
         [](dbtable&, memofile& m, record&) {
             int32_t block = 0;
             return seen{-1, m.append("a new memo", &block)};
         }},
        {"memo create",
         [](dbtable&, memofile& m, record&) {
             return seen{-1, m.create() ? notvalue : readonly};
         }},
        {"memo create beside the table",
         [](dbtable& t, memofile& m, record&) {
             return seen{-1, m.create(t) ? notvalue : readonly};
         }},
        {"sync",
         [](dbtable& t, memofile&, record&) {
             return t.sync(), seen{-1, ok};
         }},
    };
    return calls;
}

class ReadOnlyTable : public storagetest::scratch {
  protected:
    // A dBASE III table with memos, as the typed calls write it.
    void maketable() {
        dbtable t(storage::exactpath, "stock.dbf");
        t.create();
        t.addfield("NAME", 'C', 10, 0, 0);
        t.addfield("QTY", 'N', 5, 0, 0);
        t.addfield("BORN", 'D', 8, 0, 0);
        t.addfield("OK", 'L', 1, 0, 0);
        t.addfield("NOTE", 'M', 10, 0, 0);
        memofile memos(t);
        ASSERT_TRUE(memos.create(t));
        record rec(t, &memos);
        ASSERT_EQ(rec.settext(1, "first"), ok);
        ASSERT_EQ(rec.setmemo(5, "a memo"), ok);
        ASSERT_EQ(rec.append(), 0);
        ASSERT_EQ(rec.settext(1, "second"), ok);
        ASSERT_EQ(rec.append(), 1);
    }

    // Runs every writing call, each on a fresh object over the same files, and checks that
    // each was refused with status and readonly and left the files as they were.
    void everycallrefused(const std::vector<std::string>& files,
                          const std::function<std::unique_ptr<dbtable>()>& open, int16_t status) {
        std::vector<filestate> before;
        for (const std::string& f : files) before.push_back(stateof(f));
        for (const writecall& c : writecalls()) {
            SCOPED_TRACE(c.name);
            {
                std::unique_ptr<dbtable> t = open();
                memofile memos(*t);
                record rec(*t, &memos);
                ASSERT_TRUE(rec.read(0));
                const seen s = c.run(*t, memos, rec);
                if (s.status != -1) {
                    EXPECT_EQ(s.status, status);
                }
                EXPECT_EQ(s.value, s.value == ok ? ok : readonly) << valuetext(s.value);
                EXPECT_TRUE(t->readingonly());
            }
            for (size_t i = 0; i < files.size(); ++i) {
                EXPECT_TRUE(stateof(files[i]) == before[i]) << files[i] << " changed";
            }
        }
    }
};

TEST_F(ReadOnlyTable, EveryWriteIsRefusedAndNoByteOrTimeChanges) {
    maketable();
    everycallrefused(
        {"stock.dbf", "stock.dbt"},
        [] { return std::make_unique<dbtable>(storage::exactpath, "stock.dbf", 0, 8192, true); },
        dbtable::kStatusReadOnly);
}

// The setters refuse before the memo file is touched: setmemo on a read-only table
// appended the text to the .dbt before (and said ok).
TEST_F(ReadOnlyTable, ASetterChangesNeitherTheRecordNorTheMemoFile) {
    maketable();
    const filestate memo = stateof("stock.dbt");
    dbtable t(storage::exactpath, "stock.dbf", 0, 8192, true);
    memofile memos(t);
    record rec(t, &memos);
    ASSERT_TRUE(rec.read(0));
    const std::string bytes(rec.data(), t.reclen() - 1);
    EXPECT_EQ(rec.setmemo(5, "another"), readonly);
    EXPECT_EQ(rec.settext(1, "x"), readonly);
    EXPECT_EQ(std::string(rec.data(), t.reclen() - 1), bytes);
    EXPECT_TRUE(stateof("stock.dbt") == memo);
    std::string text;
    EXPECT_EQ(rec.getmemo(5, &text), ok) << "and it is still read";
    EXPECT_EQ(text, "a memo");
}

// A real dBASE IV table (tests/storage/tables/): a kind read here, never written.
TEST_F(ReadOnlyTable, AKindThisLibraryOnlyReadsIsNeverWritten) {
    namespace fs = std::filesystem;
    for (const char* f : {"dbase_8b.dbf", "dbase_8b.dbt"}) {
        fs::copy_file(fs::path(REAL_TABLES_DIR) / f, f);
    }
    // Its fields are not stock's: the typed setters find no field and say so, the others
    // are refused all the same.
    std::vector<filestate> before = {stateof("dbase_8b.dbf"), stateof("dbase_8b.dbt")};
    for (const writecall& c : writecalls()) {
        SCOPED_TRACE(c.name);
        {
            dbtable t(storage::exactpath, "dbase_8b.dbf");
            ASSERT_EQ(t.getstatus(), dbtable::kStatusNotDbase3);
            memofile memos(t);
            record rec(t, &memos);
            ASSERT_TRUE(rec.read(0));
            const seen s = c.run(t, memos, rec);
            if (s.status != -1) {
                EXPECT_EQ(s.status, dbtable::kStatusFormatReadOnly);
            }
            EXPECT_TRUE(s.value == ok || s.value == readonly) << valuetext(s.value);
        }
        EXPECT_TRUE(stateof("dbase_8b.dbf") == before[0]);
        EXPECT_TRUE(stateof("dbase_8b.dbt") == before[1]);
    }
}

// The same promise for an index opened for reading only: create and reset, which make the
// file anew, are refused.
TEST_F(ReadOnlyTable, AnIndexOpenedForReadingIsNeverMadeAnew) {
    {
        keyindex made(storage::exactpath, "k.idx", 4);
        made.create();
        made.insert("abcd", 0);
        ASSERT_EQ(made.getstatus(), 0);
    }
    const filestate before = stateof("k.idx");
    for (int op : {0, 1, 2}) {
        keyindex x(storage::exactpath, "k.idx", 4, true);
        ASSERT_EQ(x.getstatus(), 0);
        if (op == 0) x.create();
        if (op == 1) x.reset();
        if (op == 2) x.insert("efgh", 1);
        EXPECT_NE(x.getstatus(), 0) << op;
        EXPECT_EQ(x.keycount(), 1) << op;
    }
    EXPECT_TRUE(stateof("k.idx") == before);
}

}  // namespace
