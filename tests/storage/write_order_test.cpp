// The order of an update's writes, as the format comments of the table and the index
// promise it, seen through the storage layer's write hook. The order is what makes every
// crash state repairable, so it is held here, write by write, for each kind of update.
//
// A table's guarded write: byte 14 = 1; the record data (an append: the record and the
// 1Ah, then the new count); byte 14 = 0. An index insertion: the marker 'A'; the new entry,
// appended; the slot count; the links of the neighbours and of the new entry; the header
// with the key count and the directory; the marker ' ' alone, last. A removal: the same with
// 'D' and no new entry. The date stamps that go with byte 14, and syncs, which the orders
// do not place, are left out of the traces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "storage/dbtable.h"
#include "storage/keyindex.h"
#include "tests/storage/scratch.h"
#include "tests/storage/small_files.h"
#include "tests/storage/write_log.h"

namespace {

using storagetest::bytes;
using storagetest::fileop;
using storagetest::makeindex;
using storagetest::pad;
using storagetest::readall;

// The table's writes in words, the date stamps left out.
std::string tabletrace(const std::vector<fileop>& ops, const bytes& before) {
    const int64_t hlen = before[8] | (before[9] << 8), reclen = before[10] | (before[11] << 8);
    std::string out;
    for (const fileop& op : ops) {
        if (op.what == fileop::sync) continue;  // no part of the order
        if (op.what != fileop::write) {
            out += "| cut ";
            continue;
        }
        const int64_t n = static_cast<int64_t>(op.data.size());
        std::string what;
        if (op.at == 1 && n == 3) continue;
        if (op.at == 14 && n == 1) {
            what = "byte 14 = " + std::to_string(op.data[0]);
        } else if (op.at == 4 && n == 4) {
            what = "count " + std::to_string(storagetest::le32(op.data, 0));
        } else if (op.at >= hlen) {
            const int64_t r = (op.at - hlen) / reclen, off = (op.at - hlen) % reclen;
            const std::string rec = std::to_string(r);
            if (off == 0 && n == reclen + 1 && op.data.back() == 0x1A) {
                what = "record " + rec + " and 1Ah";
            } else if (off == 0 && n == 1) {
                what = "flag " + rec + " '" + std::string(1, static_cast<char>(op.data[0])) + "'";
            } else if (off == 1 && n == reclen - 1) {
                what = "data " + rec;
            } else {
                what = "bytes " + std::to_string(op.at) + "+" + std::to_string(n);
            }
        } else {
            what = "header " + std::to_string(op.at) + "+" + std::to_string(n);
        }
        out += "| " + what + " ";
    }
    return out;
}

// The index's writes in words. Entry writes in a row are one set (the promise does not
// order the neighbours among themselves); header writes in a row are one "header".
std::string indextrace(const std::vector<fileop>& ops, const bytes& before, size_t keylen) {
    const int64_t esize = static_cast<int64_t>(keylen) + 12;
    int64_t size = static_cast<int64_t>(before.size());
    std::vector<std::string> items;
    std::set<int64_t> entries;
    auto flush = [&] {
        if (entries.empty()) return;
        std::string e = "entries";
        for (int64_t x : entries) e += " " + std::to_string(x);
        items.push_back(e);
        entries.clear();
    };
    for (const fileop& op : ops) {
        const int64_t n = static_cast<int64_t>(op.data.size());
        if (op.what == fileop::sync) continue;  // no part of the order
        if (op.what != fileop::write) {
            flush();
            items.push_back("cut");
            continue;
        }
        if (op.at >= keyindex::kHeaderSize) {
            const int64_t e = (op.at - keyindex::kHeaderSize) / esize;
            if (op.at == size) {
                flush();
                items.push_back("entry " + std::to_string(e) + " appended");
            } else {
                entries.insert(e);
            }
            size = std::max(size, op.at + n);
            continue;
        }
        flush();
        std::string what;
        if (op.at == 1 && n == 1) {
            what = "marker '" + std::string(1, static_cast<char>(op.data[0])) + "'";
        } else if (op.at <= 1 && op.at + n > 1) {
            what = "header with the marker";
        } else if (op.at <= 4 && op.at + n >= 8) {
            what = "slots " + std::to_string(storagetest::le32(op.data, size_t(4 - op.at)));
            if (op.at + n > 8) what += " and more of the header";
        } else {
            what = "header";
        }
        if (what == "header" && !items.empty() && items.back() == "header") continue;
        items.push_back(what);
    }
    flush();
    std::string out;
    for (const std::string& s : items) out += "| " + s + " ";
    return out;
}

struct ordercase {
    const char* what;
    std::function<void()> make;  // the files before
    // The update, its writes traced (the objects open before and close after the hook).
    std::function<void(storage::iohook*)> update;
    bool table;  // T.DBF, else the index ix
    const char* trace;
};

class WriteOrder : public storagetest::scratch {};

TEST_F(WriteOrder, EachUpdateWritesInThePromisedOrder) {
    const std::string rec = pad("new", 6) + pad("name", 12);
    auto insert = [](const char* key) {
        return [key](storage::iohook* log) {
            keyindex k("ix", 2);
            storagetest::hooked h(log);
            k.insert(key, 9);
        };
    };
    auto remove = [](const char* key) {
        return [key](storage::iohook* log) {
            keyindex k("ix", 2);
            idxnode n = k.find(key, idxnode{}, 0, 0);
            storagetest::hooked h(log);
            k.remove(n);
        };
    };
    auto ontable = [](std::function<void(dbtable&)> op) {
        return [op](storage::iohook* log) {
            dbtable t("t", 0, 8192);
            storagetest::hooked h(log);
            op(t);
        };
    };
    const ordercase cases[] = {
        {"a table append", [] { storagetest::makecodetable(2); },
         ontable([&](dbtable& t) { t.appendrec(rec.c_str()); }), true,
         "| byte 14 = 1 | record 2 and 1Ah | count 3 | byte 14 = 0 "},
        {"an append to an empty table", [] { storagetest::makecodetable(0); },
         ontable([&](dbtable& t) { t.appendrec(rec.c_str()); }), true,
         "| byte 14 = 1 | record 0 and 1Ah | count 1 | byte 14 = 0 "},
        {"a table update", [] { storagetest::makecodetable(3); },
         ontable([&](dbtable& t) { t.updaterec(rec.c_str(), 1); }), true,
         "| byte 14 = 1 | data 1 | byte 14 = 0 "},
        {"a deletion", [] { storagetest::makecodetable(3); },
         ontable([](dbtable& t) { t.deleterec(2); }), true,
         "| byte 14 = 1 | flag 2 '*' | byte 14 = 0 "},
        {"a recall", [] { storagetest::makecodetable(3); },
         ontable([](dbtable& t) { t.recallrec(0); }), true,
         "| byte 14 = 1 | flag 0 ' ' | byte 14 = 0 "},
        {"an insertion into an empty index", [] { makeindex({}); }, insert("B1"), false,
         "| marker 'A' | entry 0 appended | slots 1 | entries 0 | header | marker ' ' "},
        {"an insertion into an empty bucket between two others",
         [] {
             makeindex({"A1", "C1"});
         },
         insert("B1"), false,
         "| marker 'A' | entry 2 appended | slots 3 | entries 0 1 2 | header | marker ' ' "},
        {"an insertion into an empty bucket in front of all",
         [] {
             makeindex({"B1", "C1"});
         },
         insert("A1"), false,
         "| marker 'A' | entry 2 appended | slots 3 | entries 0 2 | header | marker ' ' "},
        {"an insertion into an empty bucket behind all",
         [] {
             makeindex({"A1", "B1"});
         },
         insert("C1"), false,
         "| marker 'A' | entry 2 appended | slots 3 | entries 1 2 | header | marker ' ' "},
        {"an insertion in front of an equal key",
         [] {
             makeindex({"B1", "A1", "B0"});
         },
         insert("B1"), false,
         "| marker 'A' | entry 3 appended | slots 4 | entries 0 2 3 | header | marker ' ' "},
        {"an insertion at the front of its bucket",
         [] {
             makeindex({"B1", "A1"});
         },
         insert("B0"), false,
         "| marker 'A' | entry 2 appended | slots 3 | entries 0 1 2 | header | marker ' ' "},
        {"an insertion at the end of its bucket, another behind it",
         [] {
             makeindex({"B1", "A1"});
         },
         insert("A5"), false,
         "| marker 'A' | entry 2 appended | slots 3 | entries 0 1 2 | header | marker ' ' "},
        {"an insertion at the end of the list",
         [] {
             makeindex({"B1", "A1", "B0"});
         },
         insert("B5"), false,
         "| marker 'A' | entry 3 appended | slots 4 | entries 0 3 | header | marker ' ' "},
        {"a removal between two entries",
         [] {
             makeindex({"B1", "A1", "B0"});
         },
         remove("B0"), false, "| marker 'D' | entries 0 1 2 | header | marker ' ' "},
        {"a removal of the last entry",
         [] {
             makeindex({"B1", "A1", "B0"});
         },
         remove("B1"), false, "| marker 'D' | entries 0 2 | header | marker ' ' "},
        {"a removal of the only entry", [] { makeindex({"B1"}); }, remove("B1"), false,
         "| marker 'D' | entries 0 | header | marker ' ' "},
    };
    for (const ordercase& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        const char* file = c.table ? "T.DBF" : "ix";
        const bytes before = readall(file);
        storagetest::writelog log;
        c.update(&log);
        std::vector<fileop> mine = log.of(file);
        EXPECT_EQ(c.table ? tabletrace(mine, before) : indextrace(mine, before, 2), c.trace);
        EXPECT_EQ(mine.size(), log.ops.size()) << "no other file is written";
        if (!c.table) {
            EXPECT_EQ(readall(file)[1], ' ');
        }
    }
}

}  // namespace
