// An index opened through its key order file answers every search as the same index read
// whole: right after the order was written, after keys were added and removed since, and
// whatever became of the order file (missing, a block or its header damaged, cut short, made
// for another index, left from before the index was built anew), which is then not taken,
// or given up at the first block found not whole.
#include "storage/indexorder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "storage/keyindex.h"
#include "tests/storage/scratch.h"
#include "tests/support/temp_workdir.h"

namespace {

using storagetest::bytes;
using storagetest::readall;
using storagetest::writeall;

constexpr uint8_t kKeyLen = 8;
constexpr int kKeys = 3000;  // more than two blocks of the order file

// Key i, scattered: many share their first byte, some their first four.
std::string key(int i) {
    char k[16];
    std::snprintf(k, sizeof k, "%c%c%05d", 'A' + (i * 7) % 5, 'a' + (i * 13) % 3,
                  (i * 7919) % 100000);
    return k;
}

void fill(const char* name, int from, int to) {
    keyindex k(name, kKeyLen);
    if (k.getstatus() == keyindex::kStatusNoFile) k.create();
    for (int i = from; i < to; ++i) k.insert(key(i).c_str(), i);
    ASSERT_EQ(k.getstatus(), keyindex::kStatusOk);
}

// Removes the keys of from, from + every, ... below to (those still there).
void removesome(const char* name, int from, int to, int every) {
    keyindex k(name, kKeyLen);
    for (int i = from; i < to; i += every) {
        idxnode n = k.find(key(i).c_str(), idxnode{}, 0, 0);
        if (k.getstatus() > keyindex::kStatusEnd || n.recno != i) continue;
        k.remove(n);
        ASSERT_EQ(k.getstatus(), keyindex::kStatusOk);
    }
}

void writeorderof(const char* name, const char* order) {
    keyindex k(name, kKeyLen, true);
    int err = 0;
    ASSERT_TRUE(k.writeorder(order, &err)) << err;
}

// What a search answers: the entry, its record, the status; and a prefix's walk.
std::vector<int64_t> answers(keyindex& k, int keys) {
    std::vector<int64_t> out;
    auto note = [&](const idxnode& n) { out.insert(out.end(), {n.self, n.recno, k.getstatus()}); };
    for (int i = 0; i < keys + 50; ++i) {
        std::string w = key(i);
        note(k.find(w.c_str(), idxnode{}, 0, 0));
        w[7] = 'z';  // no such key
        note(k.find(w.c_str(), idxnode{}, 0, 0));
    }
    for (const char* prefix : {"Ab", "Ca", "Ec1", "Bc99", "D"}) {
        idxnode n = k.find(prefix, idxnode{}, 1, 0);
        for (int steps = 0; steps < 400 && k.getstatus() == keyindex::kStatusOk; ++steps) {
            note(n);
            n = k.find(prefix, n, 1, 1);
        }
        note(n);
    }
    return out;
}

class IndexOrder : public test_support::temp_workdir {};

TEST_F(IndexOrder, SearchesThroughTheOrderAnswerAsTheWholeIndex) {
    struct variant {
        const char* what;
        std::function<void()> after;  // what happens to the order and the index after it is written
        bool taken;                   // whether an open takes the order
        int32_t unordered;            // the slots it reads itself when it does
    };
    auto flip = [](size_t at) {
        bytes b = readall("K.ORD");
        ASSERT_LT(at, b.size());
        b[at] ^= 0x01;
        writeall("K.ORD", b);
    };
    const std::vector<variant> variants = {
        {"as written", [] {}, true, 0},
        {"keys added and removed since, old and new",
         [] {
             fill("K.IDX", kKeys, kKeys + 300);
             removesome("K.IDX", 0, kKeys + 300, 7);
         },
         true, 300},
        {"missing", [] { std::filesystem::remove("K.ORD"); }, false, 0},
        {"its header damaged", [&] { flip(20); }, false, 0},
        {"cut short", [] { std::filesystem::resize_file("K.ORD", 4000); }, false, 0},
        {"made for another index of the same keys",
         [] {
             fill("L.IDX", 0, kKeys);
             writeorderof("L.IDX", "L.ORD");
             std::filesystem::rename("L.ORD", "K.ORD");
         },
         false, 0},
        {"left from before the index was built anew",
         [] {
             std::filesystem::remove("K.IDX");
             fill("K.IDX", kKeys, 2 * kKeys);
             fill("K.IDX", 0, kKeys);
         },
         false, 0},
    };
    for (const variant& v : variants) {
        SCOPED_TRACE(v.what);
        for (const char* f : {"K.IDX", "K.ORD", "L.IDX", "L.ORD"}) std::filesystem::remove(f);
        fill("K.IDX", 0, kKeys);
        removesome("K.IDX", 0, kKeys, 11);
        writeorderof("K.IDX", "K.ORD");
        v.after();
        keyindex whole("K.IDX", kKeyLen, true);
        ASSERT_TRUE(whole.viewed());
        for (bool reading : {true, false}) {
            SCOPED_TRACE(reading ? "a reader" : "a writer");
            keyindex ordered("K.IDX", kKeyLen, reading, "K.ORD");
            ASSERT_TRUE(ordered.viewed());
            EXPECT_EQ(ordered.unordered() < ordered.slotcount() || ordered.slotcount() == 0,
                      v.taken);
            if (v.taken) {
                EXPECT_EQ(ordered.unordered(), v.unordered);
            }
            EXPECT_EQ(answers(ordered, 2 * kKeys), answers(whole, 2 * kKeys));
        }
    }
}

// A block of entry numbers damaged after the header: the order is taken at the open (which
// reads no block before a search needs it) and given up at the first search or insertion
// that reads that block, the index then read whole; an insertion that meets it puts its key
// where a whole index puts it.
TEST_F(IndexOrder, ABlockNotWholeIsGivenUpWhereItIsRead) {
    // Five blocks; the open reads the first, the middle and the last (the entries it samples).
    constexpr int kMany = 5000;
    fill("K.IDX", 0, kMany);
    writeorderof("K.IDX", "K.ORD");
    bytes b = readall("K.ORD");
    b[b.size() - 4 * (kMany - 1500)] ^= 0x40;  // an entry number of the second block
    writeall("K.ORD", b);
    std::filesystem::copy_file("K.IDX", "W.IDX");
    keyindex whole("K.IDX", kKeyLen, true);
    for (bool reading : {true, false}) {
        SCOPED_TRACE(reading ? "a reader" : "a writer");
        keyindex ordered("K.IDX", kKeyLen, reading, "K.ORD");
        EXPECT_EQ(ordered.unordered(), 0);
        EXPECT_EQ(answers(ordered, kMany), answers(whole, kMany));
        EXPECT_EQ(ordered.unordered(), ordered.slotcount()) << "read whole once the block was met";
    }
    {
        keyindex ordered("K.IDX", kKeyLen, false, "K.ORD");
        keyindex plain("W.IDX", kKeyLen);
        ASSERT_EQ(ordered.unordered(), 0);
        for (int i = kMany; i < kMany + 300; ++i) {
            ordered.insert(key(i).c_str(), i);
            plain.insert(key(i).c_str(), i);
        }
        EXPECT_EQ(ordered.unordered(), ordered.slotcount());
    }
    EXPECT_EQ(readall("K.IDX"), readall("W.IDX"));
}

// Insertions through an index opened by its order put every key where a whole index puts
// it: the file written is byte for byte the same.
TEST_F(IndexOrder, InsertionsThroughTheOrderWriteTheSameFile) {
    fill("K.IDX", 0, kKeys);
    removesome("K.IDX", 0, kKeys, 5);
    writeorderof("K.IDX", "K.ORD");
    std::filesystem::copy_file("K.IDX", "W.IDX");
    {
        keyindex ordered("K.IDX", kKeyLen, false, "K.ORD");
        keyindex whole("W.IDX", kKeyLen);
        ASSERT_EQ(ordered.unordered(), 0);
        for (int i = kKeys; i < kKeys + 500; ++i) {
            ordered.insert(key(i).c_str(), i);
            whole.insert(key(i).c_str(), i);
        }
        for (int i = 1; i < kKeys; i += 9) {
            for (keyindex* k : {&ordered, &whole}) {
                idxnode n = k->find(key(i).c_str(), idxnode{}, 0, 0);
                while (k->getstatus() <= keyindex::kStatusEnd && n.recno != i)
                    n = k->find(key(i).c_str(), n, 0, 1);
                if (n.recno == i) k->remove(n);
            }
        }
    }
    EXPECT_EQ(readall("K.IDX"), readall("W.IDX"));
}

}  // namespace
