// A failed write is taken back: an update whose n-th write (or truncation) fails, for every
// n, leaves its file byte for byte as it was, and the same object's next try lands where it
// belongs, giving the file the update gives without a failure.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <functional>
#include <string>

#include "storage/dbtable.h"
#include "storage/keyindex.h"
#include "tests/storage/scratch.h"
#include "tests/storage/small_files.h"
#include "tests/storage/write_log.h"

namespace {

using storagetest::bytes;
using storagetest::makeindex;
using storagetest::pad;
using storagetest::readall;
using storagetest::writeall;

// A table of CODE C(6) and NAME C(12) holding three records, the second deleted, last
// changed on 31 December 1999: a take-back puts that date back too.
void maketable() {
    storagetest::makecodetable(3);
    {
        dbtable t("t", 0, 8192);
        t.deleterec(1);
    }
    bytes f = readall("T.DBF");
    f[1] = 99;
    f[2] = 12;
    f[3] = 31;
    writeall("T.DBF", f);
}

struct takebackcase {
    const char* what;
    std::function<void()> make;
    const char* file;
    // Opens the file, runs the update with the hook installed, and returns whether it
    // succeeded; with again, runs it a second time, after the hook is gone.
    std::function<bool(storage::iohook*, bool again)> update;
};

template <typename Op>
std::function<bool(storage::iohook*, bool)> ontable(Op op) {
    return [op](storage::iohook* hook, bool again) {
        dbtable t("t", 0, 8192);
        bool ok;
        {
            storagetest::hooked h(hook);
            ok = op(t);
        }
        if (!ok) {
            EXPECT_EQ(t.getstatus(), dbtable::kStatusIo) << "the failure is reported";
        }
        if (again) ok = op(t);
        return ok;
    };
}

template <typename Op>
std::function<bool(storage::iohook*, bool)> onindex(Op op) {
    return [op](storage::iohook* hook, bool again) {
        keyindex k("ix", 2);
        bool ok;
        {
            storagetest::hooked h(hook);
            ok = op(k);
        }
        EXPECT_EQ(k.marker(), ' ');
        EXPECT_TRUE(k.viewed()) << "a failure taken back keeps the ordered view";
        if (again) ok = op(k);
        return ok;
    };
}

std::function<bool(storage::iohook*, bool)> insert(const char* key) {
    return onindex([key](keyindex& k) {
        k.insert(key, 9);
        return k.getstatus() == keyindex::kStatusOk;
    });
}

std::function<bool(storage::iohook*, bool)> remove(const char* key) {
    return onindex([key](keyindex& k) {
        k.remove(k.find(key, idxnode{}, 0, 0));
        return k.getstatus() == keyindex::kStatusOk;
    });
}

class TakeBack : public storagetest::scratch {};

TEST_F(TakeBack, AFailureAtAnyWriteLeavesTheFileAsItWas) {
    const std::string rec = pad("new", 6) + pad("name", 12);
    const takebackcase cases[] = {
        {"a table append", maketable, "T.DBF",
         ontable([&](dbtable& t) { return t.appendrec(rec.c_str()) == 3; })},
        {"a table update", maketable, "T.DBF", ontable([&](dbtable& t) {
             t.updaterec(rec.c_str(), 2);
             return t.getstatus() == dbtable::kStatusOk;
         })},
        {"a deletion", maketable, "T.DBF", ontable([](dbtable& t) {
             t.deleterec(0);
             return t.isdeleted(0) == 1;
         })},
        {"a recall", maketable, "T.DBF", ontable([](dbtable& t) {
             t.recallrec(1);
             return t.isdeleted(1) == 0;
         })},
        {"a field added",
         [] {
             dbtable t("t", 0, 8192);
             t.create();
             t.addfield("CODE", 'C', 6, 0, 0);
         },
         "T.DBF", ontable([](dbtable& t) {
             t.addfield("NAME", 'C', 12, 0, 0);
             return t.getstatus() == dbtable::kStatusOk;
         })},
        {"an insertion into an empty index", [] { makeindex({}); }, "ix", insert("B1")},
        {"an insertion into an empty bucket between two",
         [] {
             makeindex({"A1", "C1"});
         },
         "ix", insert("B1")},
        {"an insertion into an empty bucket in front",
         [] {
             makeindex({"B1", "C1"});
         },
         "ix", insert("A1")},
        {"an insertion into an empty bucket behind",
         [] {
             makeindex({"A1", "B1"});
         },
         "ix", insert("C1")},
        {"an insertion in front of an equal key",
         [] {
             makeindex({"B1", "A1", "B0"});
         },
         "ix", insert("B1")},
        {"an insertion at the end of its bucket",
         [] {
             makeindex({"B1", "A1"});
         },
         "ix", insert("A5")},
        {"an insertion at the end of the list",
         [] {
             makeindex({"B1", "A1", "B0"});
         },
         "ix", insert("B5")},
        {"a removal between two entries",
         [] {
             makeindex({"B1", "A1", "B0"});
         },
         "ix", remove("B0")},
        {"a removal of a bucket's only entry",
         [] {
             makeindex({"B1", "A1", "C0"});
         },
         "ix", remove("B1")},
        {"a removal of the only entry", [] { makeindex({"B1"}); }, "ix", remove("B1")},
    };
    for (const takebackcase& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        const bytes before = readall(c.file);
        storagetest::writelog all;
        ASSERT_TRUE(c.update(&all, false));
        const bytes after = readall(c.file);
        const int writes = static_cast<int>(all.ops.size());
        ASSERT_GT(writes, 1);
        for (int n = 0; n < writes; ++n) {
            SCOPED_TRACE("operation " + std::to_string(n) + " of " + std::to_string(writes) +
                         " failing");
            writeall(c.file, before);
            storagetest::writelog failing;
            failing.failat = n;
            EXPECT_FALSE(c.update(&failing, false)) << "the failure is reported";
            EXPECT_EQ(readall(c.file), before);
            writeall(c.file, before);
            failing = storagetest::writelog();
            failing.failat = n;
            EXPECT_TRUE(c.update(&failing, true)) << "the next try succeeds";
            EXPECT_EQ(readall(c.file), after);
            if (HasFailure()) return;
        }
    }
}

// Taking the last record out again after an append (the book store's take-back when an
// index could not take the book) gives the table as before the append, its date aside,
// which says when it was last written. A droplast that fails leaves the table as the append
// left it (nothing written), or as before the append, or with byte 14 at 1, so that the
// next start-up repairs it: never a table that looks whole with the record half gone.
TEST_F(TakeBack, TheLastRecordTakenOutLeavesTheTableAsBeforeItsAppend) {
    maketable();
    const bytes before = readall("T.DBF");
    const std::string rec = pad("new", 6) + pad("name", 12);
    auto appendanddrop = [&](storage::iohook* hook) {
        dbtable t("t", 0, 8192);
        EXPECT_EQ(t.appendrec(rec.c_str()), 3);
        storagetest::hooked h(hook);
        t.droplast();
        return t.getstatus();
    };
    bytes appended;
    {
        dbtable t("t", 0, 8192);
        ASSERT_EQ(t.appendrec(rec.c_str()), 3);
    }
    appended = readall("T.DBF");
    writeall("T.DBF", before);
    storagetest::writelog all;
    ASSERT_EQ(appendanddrop(&all), dbtable::kStatusOk);
    auto nodate = [](bytes b) {
        b[1] = b[2] = b[3] = 0;
        return b;
    };
    EXPECT_EQ(nodate(readall("T.DBF")), nodate(before));
    std::time_t now = std::time(nullptr);
    std::tm tm;
    localtime_r(&now, &tm);
    EXPECT_EQ(readall("T.DBF")[1], tm.tm_year);
    {
        dbtable t("t", 0, 8192);
        EXPECT_EQ(t.getstatus(), dbtable::kStatusOk);
        EXPECT_EQ(t.appendrec(rec.c_str()), 3) << "the next append takes the same place";
    }
    for (int n = 0; n < static_cast<int>(all.ops.size()); ++n) {
        SCOPED_TRACE("operation " + std::to_string(n) + " failing");
        writeall("T.DBF", before);
        storagetest::writelog failing;
        failing.failat = n;
        EXPECT_EQ(appendanddrop(&failing), dbtable::kStatusIo);
        const bytes got = readall("T.DBF");
        if (n == 0) {
            EXPECT_EQ(nodate(got), nodate(appended));
        } else if (got[14] != 1) {
            EXPECT_EQ(nodate(got), nodate(before));
        }
    }
}

}  // namespace
