// The repair's results per kind of damage to a table, byte for byte: every whole record
// kept, a record whose flag byte is neither ' ' nor '*' flagged deleted (so no index holds
// its key), the count set to the whole records, the end marker written, byte 14 cleared; and
// every file the repair wrote synced after its last write, and what it kept aside synced,
// with its name, before the table's first change, as the write hook sees it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>

#include "storage/dbtable.h"
#include "storage/keyindex.h"
#include "storage/storecheck.h"
#include "tests/storage/scratch.h"
#include "tests/storage/small_files.h"
#include "tests/storage/write_log.h"

namespace {

using storagetest::bytes;
using storagetest::code;
using storagetest::name;
using storagetest::readall;
using storagetest::writeall;

const storage::storedesc store{"T.DBF", {{"code.idx", 6, 1}, {"name.idx", 12, 2}}};
constexpr size_t kHeader = 32 + 64 + 1, kRecord = 1 + 6 + 12;
constexpr int kBooks = 6;

// kBooks records as a program adds them, record 1 deleted, and both indexes of the rest.
void makestore() {
    for (const char* f : {"T.DBF", "code.idx", "name.idx"}) std::remove(f);
    storagetest::makecodetable(0);
    dbtable t("t", 0, 8192);
    keyindex c("code.idx", 6), m("name.idx", 12);
    c.create();
    m.create();
    for (int i = 0; i < kBooks; ++i) {
        int32_t r = t.appendrec((code(i) + name(i)).c_str());
        if (i == 1) {
            t.deleterec(r);
            continue;
        }
        c.insert(code(i).c_str(), r);
        m.insert(name(i).c_str(), r);
    }
}

void setcount(bytes& b, int32_t n) {
    for (int i = 0; i < 4; ++i)
        b[4 + static_cast<size_t>(i)] = static_cast<unsigned char>(n >> (8 * i));
}

size_t flagat(int r) {
    return kHeader + static_cast<size_t>(r) * kRecord;
}

bytes record(int i) {
    std::string r = " " + code(i) + name(i);
    return bytes(r.begin(), r.end());
}

struct repaircase {
    const char* what;
    // The damage done to the sound table, and what the sound table becomes by the repair.
    std::function<void(bytes&)> damage, repaired;
    std::set<int32_t> deleted;  // the records not live afterwards: 1, and those of strange flags
};

class Repair : public storagetest::scratch {};

TEST_F(Repair, EachKindOfTableDamageGivesTheTableItsWholeRecordsSynced) {
    auto cutlast = [](bytes& b) { b.pop_back(); };
    const repaircase cases[] = {
        {"an append stopped before its record: count ahead, byte 14 at 1",
         [](bytes& b) {
             setcount(b, kBooks + 1);
             b[14] = 1;
         },
         [](bytes&) {},
         {1}},
        {"a record torn in the middle, no end marker",
         [&](bytes& b) {
             cutlast(b);
             bytes r = record(kBooks);
             b.insert(b.end(), r.begin(), r.begin() + 9);
         },
         [](bytes&) {},
         {1}},
        {"a whole record behind the count, byte 14 at 1",
         [](bytes& b) {
             b.pop_back();
             bytes r = record(kBooks);
             b.insert(b.end(), r.begin(), r.end());
             b.push_back(0x1A);
             b[14] = 1;
         },
         [](bytes& b) {
             b.pop_back();
             bytes r = record(kBooks);
             b.insert(b.end(), r.begin(), r.end());
             b.push_back(0x1A);
             setcount(b, kBooks + 1);
         },
         {1}},
        {"the count two behind the whole records",
         [](bytes& b) { setcount(b, kBooks - 2); },
         [](bytes&) {},
         {1}},
        {"the count past the file, no byte 14",
         [](bytes& b) { setcount(b, kBooks + 40); },
         [](bytes&) {},
         {1}},
        {"no end marker", cutlast, [](bytes&) {}, {1}},
        {"the end marker overwritten", [](bytes& b) { b.back() = ' '; }, [](bytes&) {}, {1}},
        {"strange flag bytes: zero, a letter, the end marker",
         [](bytes& b) {
             b[flagat(2)] = 0;
             b[flagat(3)] = 'X';
             b[flagat(5)] = 0x1A;
         },
         [](bytes& b) { b[flagat(2)] = b[flagat(3)] = b[flagat(5)] = '*'; },
         {1, 2, 3, 5}},
        {"a strange flag and a torn record",
         [&](bytes& b) {
             b[flagat(4)] = 0;
             cutlast(b);
             b.push_back(' ');
         },
         [](bytes& b) { b[flagat(4)] = '*'; },
         {1, 4}},
    };
    for (const repaircase& c : cases) {
        SCOPED_TRACE(c.what);
        makestore();
        const bytes sound = readall("T.DBF");
        bytes damaged = sound;
        c.damage(damaged);
        writeall("T.DBF", damaged);
        bytes want = sound;
        c.repaired(want);

        std::vector<storage::finding> found = storage::checkall(store);
        ASSERT_FALSE(found.empty());
        storagetest::writelog log;
        std::vector<std::string> said;
        std::string why;
        {
            storagetest::hooked h(&log);
            ASSERT_TRUE(storage::repair(store, found, &said, &why)) << why;
        }
        EXPECT_EQ(readall("T.DBF"), want);
        EXPECT_FALSE(log.of("T.DBF").empty()) << "the table was repaired in place";
        // The line said counts the strange flags alone, not the records deleted before.
        const size_t strange = c.deleted.size() - 1;
        std::string lines;
        for (const std::string& l : said) lines += l + "\n";
        const std::string counted = std::to_string(strange) +
                                    (strange == 1 ? " record" : " records") +
                                    " with a strange flag";
        EXPECT_EQ(lines.find(counted) != std::string::npos, strange > 0) << lines;
        std::set<std::string> files;
        for (const storagetest::fileop& op : log.ops) files.insert(op.file);
        for (const std::string& f : files) EXPECT_TRUE(log.syncedlast(f)) << f << " synced last";
        // What the repair keeps aside is on the disk, and its name in the folder, before the
        // table's first change.
        using storagetest::fileop;
        int changed = int(log.ops.size());
        for (fileop::kind k : {fileop::write, fileop::truncate}) {
            const int at = log.find(k, "T.DBF");
            if (at >= 0) changed = std::min(changed, at);
        }
        for (const std::string& f : files) {
            if (f.find(".cut-") == std::string::npos) continue;
            const int synced = log.find(fileop::sync, f);
            const int named = log.find(fileop::syncfolder, f, size_t(std::max(synced, 0)));
            EXPECT_GE(synced, 0) << f;
            EXPECT_LT(log.find(fileop::write, f), synced) << f << " written, then synced";
            EXPECT_LT(synced, named) << f << "'s name synced after its bytes";
            EXPECT_LT(named, changed) << f << " kept before the table changes";
        }

        // The indexes name exactly the live records.
        for (const storage::finding& f : storage::checkall(store)) ADD_FAILURE() << f.line();
        dbtable t("t", 0, 8192);
        keyindex k("code.idx", 6);
        for (int32_t r = 0; r < t.reccount(); ++r) {
            bool dead = c.deleted.count(r) > 0;
            EXPECT_EQ(t.isdeleted(r), dead ? 1 : 0) << "record " << r;
            idxnode n = k.find(code(r).c_str(), idxnode{}, 0, 0);
            bool held = k.getstatus() <= keyindex::kStatusEnd && n.recno == r;
            EXPECT_EQ(held, !dead) << "record " << r << " in the index";
        }
    }
}

}  // namespace
