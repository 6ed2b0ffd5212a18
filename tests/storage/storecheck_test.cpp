// The store's check and repair on one fixture per kind of damage that a crash, a failed
// write or another program leaves: each is found by its kind, repaired, and afterwards
// every live record is found in both indexes and the check finds nothing.
#include "storage/storecheck.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "storage/dbtable.h"
#include "storage/keyindex.h"
#include "tests/storage/scratch.h"

namespace {

using storagetest::bytes;
using storagetest::readall;
using storagetest::writeall;

// A table of CODE C(6) and NAME C(12), and an index on each.
const storage::storedesc store{"T.DBF", {{"code.idx", 6, 1}, {"name.idx", 12, 2}}};
constexpr size_t kHeader = 32 + 64 + 1, kRecord = 1 + 6 + 12;
constexpr size_t kCodeEntry = 12 + 6, kNameEntry = 12 + 12;

std::string pad(std::string s, size_t n) {
    s.resize(n, ' ');
    return s;
}

std::string code(int i) {
    return pad("c" + std::to_string(i * 37 % 101), 6);
}
std::string name(int i) {
    return pad("n" + std::to_string(i * 53 % 97), 12);
}

std::set<std::string> kinds(const std::vector<storage::finding>& found) {
    std::set<std::string> out;
    for (const auto& f : found) out.insert(storage::kindname(f.what));
    return out;
}

std::string lines(const std::vector<storage::finding>& found) {
    std::string out;
    for (const auto& f : found) out += f.line() + "\n";
    return out;
}

// n books added as a program adds them: the record, then both keys.
void makestore(int n) {
    for (const char* f : {"T.DBF", "code.idx", "name.idx"}) std::remove(f);
    {
        dbtable t("t", 0, 8192);
        t.create();
        t.addfield("CODE", 'C', 6, 0, 0);
        t.addfield("NAME", 'C', 12, 0, 0);
    }
    dbtable t("t", 0, 8192);
    keyindex c("code.idx", 6), m("name.idx", 12);
    c.create();
    m.create();
    for (int i = 0; i < n; ++i) {
        int32_t r = t.appendrec((code(i) + name(i)).c_str());
        c.insert(code(i).c_str(), r);
        m.insert(name(i).c_str(), r);
    }
}

class StoreCheck : public storagetest::scratch {};

// Every live record's keys are in both indexes with its record number.
void allfound() {
    dbtable t("t", 0, 8192);
    keyindex c("code.idx", 6), m("name.idx", 12);
    ASSERT_TRUE(c.viewed() && m.viewed());
    for (int32_t r = 0; r < t.reccount(); ++r) {
        if (t.isdeleted(r)) continue;
        char rec[18];
        t.readrec(r, rec);
        for (auto [index, key] : {std::pair<keyindex*, std::string>{&c, std::string(rec, 6)},
                                  {&m, std::string(rec + 6, 12)}}) {
            idxnode n = index->find(key.c_str(), idxnode{}, 0, 0);
            bool found = false;
            while (index->getstatus() <= 1) {
                if (n.recno == r) found = true;
                if (found || index->getstatus() == 1) break;
                n = index->find(key.c_str(), n, 0, 1);
            }
            EXPECT_TRUE(found) << "record " << r << " key " << key;
        }
    }
}

void patch(const std::string& file, size_t at, const std::string& with) {
    bytes b = readall(file);
    ASSERT_LE(at + with.size(), b.size()) << file;
    std::copy(with.begin(), with.end(), b.begin() + static_cast<long>(at));
    writeall(file, b);
}

void cut(const std::string& file, size_t keep) {
    bytes b = readall(file);
    b.resize(keep);
    writeall(file, b);
}

std::string le32(int32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[static_cast<size_t>(i)] = static_cast<char>(static_cast<uint32_t>(v) >> (8 * i));
    return s;
}

// An entry's fields in an index file: next, prev, record number, key.
size_t entryat(size_t esize, int32_t e) {
    return 2061 + static_cast<size_t>(e) * esize;
}

int32_t get32(const bytes& b, size_t at) {
    return static_cast<int32_t>(storagetest::le32(b, at));
}

// The entry after the first bucket's head, followed k steps along the list.
int32_t alongthelist(const std::string& file, size_t esize, int k) {
    bytes b = readall(file);
    int32_t e = -1;
    for (int c = 0; c < 256 && e < 0; ++c) e = get32(b, 12 + 4 * static_cast<size_t>(c));
    for (int i = 0; i < k; ++i) e = get32(b, entryat(esize, e));
    return e;
}

struct damage {
    const char* what;
    std::function<void()> make;
    std::set<std::string> found;  // the kinds that must be among the findings
};

constexpr int kBooks = 30;

// A sound store of kBooks books, in place of whatever the last case left, then the case's
// damage.
void damaged(const damage& c) {
    makestore(kBooks);
    c.make();
}

void expectkinds(const std::vector<storage::finding>& found, const std::set<std::string>& want) {
    std::set<std::string> got = kinds(found);
    for (const std::string& k : want) EXPECT_TRUE(got.count(k)) << k << " in\n" << lines(found);
}

// The case's damage on a sound store is found by the checker with its kinds, repaired, and
// afterwards the checker finds nothing and every live record is in both indexes.
void foundandrepaired(const damage& c) {
    SCOPED_TRACE(c.what);
    makestore(kBooks);
    ASSERT_TRUE(storage::checkall(store).empty()) << lines(storage::checkall(store));
    c.make();
    std::vector<storage::finding> found = storage::checkall(store);
    expectkinds(found, c.found);
    std::vector<std::string> said;
    std::string why;
    ASSERT_TRUE(storage::repair(store, found, &said, &why)) << why;
    EXPECT_FALSE(said.empty());
    EXPECT_EQ(lines(storage::checkall(store)), "");
    allfound();
}

TEST_F(StoreCheck, EachKindOfDamageIsFoundByNameAndRepaired) {
    const std::string one = code(kBooks) + name(kBooks);
    const damage cases[] = {
        {"an append cut off before its record: the count ahead, byte 14 at 1",
         [] {
             patch("T.DBF", 4, le32(kBooks + 1));
             patch("T.DBF", 14, "\x01");
         },
         {"table_interrupted", "table_count"}},
        {"a record torn in the middle, no end marker",
         [&] {
             bytes b = readall("T.DBF");
             b.pop_back();
             std::string part = " " + one.substr(0, 9);
             b.insert(b.end(), part.begin(), part.end());
             writeall("T.DBF", b);
         },
         {"table_partial"}},
        {"a whole record behind the count, not yet in the indexes",
         [&] {
             bytes b = readall("T.DBF");
             b.back() = ' ';
             b.insert(b.end(), one.begin(), one.end());
             b.push_back(0x1A);
             writeall("T.DBF", b);
         },
         {"table_count", "index_records", "index_missingkey"}},
        {"a book in the table and the title index, not in the ISBN index",
         [] {
             dbtable t("t", 0, 8192);
             keyindex m("name.idx", 12);
             int32_t r = t.appendrec((code(kBooks) + name(kBooks)).c_str());
             m.insert(name(kBooks).c_str(), r);
         },
         {"index_records", "index_missingkey"}},
        {"an insertion's marker left", [] { patch("code.idx", 1, "A"); }, {"index_interrupted"}},
        {"the slot count behind the entries",
         [] { patch("code.idx", 4, le32(kBooks - 1)); },
         {"index_length"}},
        {"a new entry linked to its neighbours, they not yet to it",
         [] {
             bytes b = readall("name.idx");
             int32_t p = alongthelist("name.idx", kNameEntry, 3);
             int32_t c = get32(b, entryat(kNameEntry, p));
             std::string e = le32(c) + le32(p) + le32(kBooks) + name(kBooks);
             b.insert(b.end(), e.begin(), e.end());
             writeall("name.idx", b);
             patch("name.idx", 4, le32(kBooks + 1));
         },
         {"index_unlinked"}},
        {"a list cut short: an entry in the middle with no next",
         [] {
             int32_t e = alongthelist("name.idx", kNameEntry, 10);
             patch("name.idx", entryat(kNameEntry, e), le32(-1));
         },
         {"index_keycount", "index_directory", "index_unlinked", "index_missingkey"}},
        {"an entry whose next is itself",
         [] {
             int32_t e = alongthelist("code.idx", kCodeEntry, 5);
             patch("code.idx", entryat(kCodeEntry, e), le32(e));
         },
         {"index_list"}},
        {"two keys swapped in place",
         [] {
             int32_t a = alongthelist("code.idx", kCodeEntry, 2);
             int32_t b = alongthelist("code.idx", kCodeEntry, 9);
             patch("code.idx", entryat(kCodeEntry, a) + 12, code(b));
             patch("code.idx", entryat(kCodeEntry, b) + 12, code(a));
         },
         {"index_order", "index_strayentry"}},
        {"the index's end byte", [] { patch("name.idx", 2060, "Y"); }, {"index_header"}},
        {"a record's flag byte zero",
         [] { patch("T.DBF", kHeader + 5 * kRecord, std::string(1, '\0')); },
         {"table_flag", "index_records", "index_strayentry"}},
        {"an index file missing", [] { std::remove("name.idx"); }, {"index_missing"}},
        {"no end marker", [] { cut("T.DBF", kHeader + kBooks * kRecord); }, {"table_endmarker"}},
        // Appends a power cut left torn (storage/tablefile.h T5): record 29 lies in one disk
        // block, record 21 ends three bytes into the block at 512, where record 22 begins.
        {"the last append's block as before it: the old end marker as its flag, zero bytes",
         [] { patch("T.DBF", kHeader + 29 * kRecord, "\x1A" + std::string(kRecord - 1, '\0')); },
         {"table_torn"}},
        {"a live record's last block as before its append, the next record's flag with it",
         [] { patch("T.DBF", 512, std::string(4, '\0')); },
         {"table_torn", "table_flag", "index_strayentry"}},
    };
    for (const damage& c : cases) foundandrepaired(c);
}

// Numbers in an index that name no entry of the file, or no record of the table: none is
// followed (an entry outside the file would be read or written out of bounds); the open
// makes no view of such a file, and both checks find it, by name, and the repair rebuilds it.
TEST_F(StoreCheck, NumbersThatNameNoEntryOrRecordAreFoundNotFollowed) {
    auto first = [] {
        bytes b = readall("code.idx");
        for (int c = 0; c < 256; ++c)
            if (get32(b, 12 + 4 * static_cast<size_t>(c)) != -1) return c;
        return 0;
    };
    auto head = [&](int32_t v) { return [=] { patch("code.idx", 12 + 4 * first(), le32(v)); }; };
    auto tail = [&](int32_t v) { return [=] { patch("code.idx", 1036 + 4 * first(), le32(v)); }; };
    auto link = [](size_t field, int32_t v) {
        return [=] {
            int32_t e = alongthelist("name.idx", kNameEntry, 4);
            patch("name.idx", entryat(kNameEntry, e) + field, le32(v));
        };
    };
    const damage cases[] = {
        {"the first bucket's head 10^6", head(1000000), {"index_list"}},
        {"the first bucket's head 7FFFFFFFh", head(0x7fffffff), {"index_list"}},
        {"the first bucket's head -5", head(-5), {"index_list"}},
        {"the first bucket's head one past the last entry", head(kBooks), {"index_list"}},
        {"a bucket's tail 10^6", tail(1000000), {"index_directory"}},
        {"a next link 10^6", link(0, 1000000), {"index_list"}},
        {"a prev link 7FFFFFFFh", link(4, 0x7fffffff), {"index_list"}},
        {"the slot count 7FFFFFFFh",
         [] { patch("code.idx", 4, le32(0x7fffffff)); },
         {"index_length"}},
        {"the key count 7FFFFFFFh",
         [] { patch("code.idx", 8, le32(0x7fffffff)); },
         {"index_keycount"}},
        {"the key count -3", [] { patch("name.idx", 8, le32(-3)); }, {"index_keycount"}},
        {"a record number 10^6", link(8, 1000000), {"index_strayentry"}},
        {"a record number -1", link(8, -1), {"index_strayentry"}},
        {"the table's count 10^6", [] { patch("T.DBF", 4, le32(1000000)); }, {"table_count"}},
        {"the table's count -1", [] { patch("T.DBF", 4, le32(-1)); }, {"table_count"}},
    };
    for (const damage& c : cases) {
        foundandrepaired(c);
        // The start-up's check finds it as well, on the files as they open.
        damaged(c);
        std::vector<storage::finding> found;
        {
            keyindex codes("code.idx", 6), names("name.idx", 12);
            found = storage::checkopened(store, {&codes, &names});
        }
        EXPECT_FALSE(found.empty()) << c.what;
    }
}

// The pieces of a file of bytes kept by a repair: offset and bytes as they were.
std::map<int64_t, bytes> keptpieces(const std::string& name) {
    bytes b = readall(name);
    std::map<int64_t, bytes> out;
    size_t at = std::find(b.begin(), b.end(), '\n') - b.begin() + 1;
    while (at < b.size()) {
        size_t eol = std::find(b.begin() + long(at), b.end(), '\n') - b.begin();
        long long off = 0, n = 0;
        std::string head(b.begin() + long(at), b.begin() + long(eol));
        EXPECT_EQ(std::sscanf(head.c_str(), "at %lld, %lld byte", &off, &n), 2) << head;
        at = eol + 1;
        if (n <= 0 || at + size_t(n) > b.size()) {
            ADD_FAILURE() << "a piece past the end of " << name;
            break;
        }
        out[off] = bytes(b.begin() + long(at), b.begin() + long(at) + n);
        at += size_t(n) + 1;
    }
    return out;
}

// The name after "kept in " in a repair's line, or empty.
std::string keptname(const std::vector<std::string>& said) {
    for (const std::string& line : said) {
        size_t at = line.find("kept in ");
        if (at != std::string::npos) return line.substr(at + 8);
    }
    return "";
}

// Where a repair cuts or overwrites table bytes, it keeps them first in a file beside the
// table: every byte it changed or took away is in a piece of that file, as it was, but for
// the header's count and byte 14 and the end marker; no byte of a live record changes;
// bytes past the records that no writer of the store makes are cut, not made records.
TEST_F(StoreCheck, ARepairKeepsWhatItCutsOrOverwritesAndChangesNoLiveRecord) {
    const std::string one = " " + code(kBooks) + name(kBooks);
    auto append = [](const std::string& more) {
        return [=] {
            bytes b = readall("T.DBF");
            b.insert(b.end(), more.begin(), more.end());
            writeall("T.DBF", b);
        };
    };
    const damage cases[] = {
        {"a record torn at the end", append(one.substr(0, 9)), {"table_partial"}},
        {"a flag byte zero",
         [] { patch("T.DBF", kHeader + 5 * kRecord, std::string(1, '\0')); },
         {"table_flag"}},
        {"a long sparse tail of zero bytes",
         [] { ASSERT_EQ(truncate("T.DBF", kHeader + kBooks * kRecord + 1 + (64 << 20)), 0); },
         {"table_tail"}},
        {"a whole record behind the count, then zero bytes",
         [&] {
             bytes b = readall("T.DBF");
             b.back() = ' ';
             b.insert(b.end(), one.begin() + 1, one.end());
             b.push_back(0x1A);
             b.resize(b.size() + 5000, 0);
             writeall("T.DBF", b);
         },
         {"table_count", "table_tail"}},
    };
    for (const damage& c : cases) {
        SCOPED_TRACE(c.what);
        damaged(c);
        const bytes before = readall("T.DBF");
        std::vector<storage::finding> found = storage::checkall(store);
        expectkinds(found, c.found);
        std::vector<std::string> said;
        std::string why;
        ASSERT_TRUE(storage::repair(store, found, &said, &why)) << why;
        EXPECT_EQ(lines(storage::checkall(store)), "");
        const bytes after = readall("T.DBF");
        const std::string kept = keptname(said);
        ASSERT_FALSE(kept.empty()) << said[0];
        std::map<int64_t, bytes> pieces = keptpieces(kept);
        auto inpiece = [&](size_t i) {
            auto p = pieces.upper_bound(int64_t(i));
            return p != pieces.begin() &&
                   i < size_t(std::prev(p)->first) + std::prev(p)->second.size();
        };
        for (const auto& [at, b] : pieces) {
            ASSERT_LE(size_t(at) + b.size(), before.size());
            EXPECT_TRUE(std::equal(b.begin(), b.end(), before.begin() + at)) << "piece at " << at;
        }
        const size_t end = after.size() - 1;  // the end marker
        for (size_t i = 0; i < before.size(); ++i) {
            bool changed = i >= after.size() || after[i] != before[i];
            bool allowed = (i >= 4 && i < 8) || i == 14 || i == end || inpiece(i);
            if (changed && !allowed) {
                ADD_FAILURE() << "byte " << i << " changed and not kept";
                break;
            }
        }
        for (size_t r = 0; kHeader + (r + 1) * kRecord <= before.size(); ++r) {
            size_t at = kHeader + r * kRecord;
            if (before[at] != ' ') continue;
            ASSERT_LE(at + kRecord, after.size()) << "live record " << r << " cut";
            EXPECT_TRUE(std::equal(before.begin() + long(at), before.begin() + long(at + kRecord),
                                   after.begin() + long(at)))
                << "live record " << r;
        }
        allfound();
        std::remove(kept.c_str());
    }
    // Two repairs in one folder keep their bytes in two files: none is written over.
    std::vector<std::string> names;
    for (int i = 0; i < 2; ++i) {
        makestore(kBooks);
        patch("T.DBF", kHeader + 3 * kRecord, "?");
        std::vector<std::string> said;
        std::string why;
        ASSERT_TRUE(storage::repair(store, storage::checkall(store), &said, &why)) << why;
        names.push_back(keptname(said));
    }
    ASSERT_NE(names[0], names[1]);
    for (const std::string& n : names) EXPECT_EQ(keptpieces(n).begin()->second, bytes{'?'}) << n;
}

// A sparse tail of gigabytes (a copy that kept the file's length, not its data) is found and
// cut without being read, and kept as a hole: the kept file takes next to no disk.
TEST_F(StoreCheck, AHugeSparseTailIsCutAndKeptAsAHole) {
    makestore(kBooks);
    const off_t sound = static_cast<off_t>(readall("T.DBF").size());
    ASSERT_EQ(truncate("T.DBF", sound + (off_t(4) << 30)), 0);
    std::vector<storage::finding> found = storage::checkall(store);
    expectkinds(found, {"table_tail"});
    std::vector<std::string> said;
    std::string why;
    ASSERT_TRUE(storage::repair(store, found, &said, &why)) << why;
    EXPECT_EQ(lines(storage::checkall(store)), "");
    struct stat table, kept;
    ASSERT_EQ(stat("T.DBF", &table), 0);
    EXPECT_EQ(table.st_size, sound);
    ASSERT_EQ(stat(keptname(said).c_str(), &kept), 0) << said[0];
    EXPECT_GT(kept.st_size, off_t(4) << 30);
    EXPECT_LT(kept.st_blocks * 512, 1 << 20) << "the hole kept as a hole";
    allfound();
}

// Many findings of one kind are shown up to a bound, and the line that sums up the rest
// comes right after them, before the next kind.
TEST_F(StoreCheck, TheRestOfAKindIsSummedUpRightAfterIt) {
    makestore(kBooks);
    bytes b = readall("code.idx");
    for (int c = 0; c < 256; ++c) {
        if (get32(b, 12 + 4 * static_cast<size_t>(c)) == -1) continue;
        patch("code.idx", 12 + 4 * static_cast<size_t>(c), le32(1000000));
        break;
    }
    std::vector<storage::finding> found = storage::checkall(store);
    std::vector<std::string> kinds;
    for (const storage::finding& f : found) {
        std::string k = storage::kindname(f.what);
        if (kinds.empty() || kinds.back() != k) kinds.push_back(k);
        if (f.text.find("more of the kind above") != std::string::npos) kinds.push_back("more");
    }
    const std::vector<std::string> want = {"index_list", "index_keycount",   "index_unlinked",
                                           "more",       "index_missingkey", "more"};
    EXPECT_EQ(kinds, want) << lines(found);
}

// Damage that cannot be repaired without guessing is said and left as it is.
TEST_F(StoreCheck, WhatCannotBeRepairedIsLeftAlone) {
    const damage cases[] = {
        {"a header length past the descriptors, the 0Dh where they end",
         [] { patch("T.DBF", 8, std::string("\x81\x00", 2)); },
         {"table_header"}},
        {"a record length other than the fields'",
         [] { patch("T.DBF", 10, std::string("\x14\x00", 2)); },
         {"table_header"}},
        {"a table that is not a dBASE III table",
         [] { patch("T.DBF", 0, "\x83"); },
         {"table_header"}},
    };
    for (const damage& c : cases) {
        SCOPED_TRACE(c.what);
        damaged(c);
        const bytes table = readall("T.DBF"), codes = readall("code.idx"),
                    names = readall("name.idx");
        std::vector<storage::finding> found = storage::checkall(store);
        expectkinds(found, c.found);
        std::vector<std::string> said;
        std::string why;
        EXPECT_FALSE(storage::repair(store, found, &said, &why));
        EXPECT_NE(why.find("cannot be repaired"), std::string::npos) << why;
        EXPECT_EQ(readall("T.DBF"), table);
        EXPECT_EQ(readall("code.idx"), codes);
        EXPECT_EQ(readall("name.idx"), names);
    }
}

// The start-up's check sees what a crash can touch, on the objects just opened.
TEST_F(StoreCheck, TheStartUpCheckFindsWhatACrashLeaves) {
    const damage cases[] = {
        {"an insertion's marker left", [] { patch("code.idx", 1, "A"); }, {"index_interrupted"}},
        {"the last book not in the title index",
         [] {
             dbtable t("t", 0, 8192);
             keyindex c("code.idx", 6);
             int32_t r = t.appendrec((code(kBooks) + name(kBooks)).c_str());
             c.insert(code(kBooks).c_str(), r);
         },
         {"index_records"}},
        {"a list cut short",
         [] {
             int32_t e = alongthelist("name.idx", kNameEntry, 10);
             patch("name.idx", entryat(kNameEntry, e), le32(-1));
         },
         {"index_list"}},
        {"a torn record",
         [] {
             bytes b = readall("T.DBF");
             b.back() = ' ';
             b.push_back('x');
             writeall("T.DBF", b);
         },
         {"table_partial"}},
        // Another program changed a file (its seal is gone): every entry is checked.
        {"a key changed in the table",
         [] { patch("T.DBF", kHeader + 7 * kRecord + 1, "zz"); },
         {"index_strayentry"}},
        {"an entry's record number beyond the table",
         [] {
             int32_t e = alongthelist("name.idx", kNameEntry, 12);
             patch("name.idx", entryat(kNameEntry, e) + 8, le32(1000000));
         },
         {"index_strayentry"}},
        {"two entries naming one record",
         [] {
             int32_t a = alongthelist("code.idx", kCodeEntry, 3);
             int32_t b = alongthelist("code.idx", kCodeEntry, 4);
             bytes f = readall("code.idx");
             patch("code.idx", entryat(kCodeEntry, b) + 8,
                   le32(get32(f, entryat(kCodeEntry, a) + 8)));
         },
         {"index_strayentry", "index_missingkey"}},
        {"an index's format byte", [] { patch("code.idx", 0, "\x02"); }, {"index_header"}},
        {"an index's end byte",
         [] { patch("name.idx", 2060, std::string(1, '\0')); },
         {"index_header"}},
    };
    for (const damage& c : cases) {
        SCOPED_TRACE(c.what);
        damaged(c);
        std::vector<storage::finding> found;
        {
            keyindex codes("code.idx", 6), names("name.idx", 12);
            found = storage::checkopened(store, {&codes, &names});
        }
        expectkinds(found, c.found);
        std::vector<std::string> said;
        std::string why;
        ASSERT_TRUE(storage::repair(store, found, &said, &why)) << why;
        EXPECT_EQ(lines(storage::checkall(store)), "");
        keyindex codes("code.idx", 6), names("name.idx", 12);
        EXPECT_TRUE(storage::checkopened(store, {&codes, &names}).empty());
    }
    // A sound store gives nothing.
    makestore(kBooks);
    keyindex codes("code.idx", 6), names("name.idx", 12);
    EXPECT_EQ(lines(storage::checkopened(store, {&codes, &names})), "");
}

}  // namespace
