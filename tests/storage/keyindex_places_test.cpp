// The places of an index's entries in key order (placebelow, entryat, placeof) against the
// list itself, walked entry by entry: through loads, insertions, removals and replacements
// enough to make the view whole again more than once, and for an index without a view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "storage/keyindex.h"
#include "storage/keyindex_view.h"
#include "tests/storage/scratch.h"

namespace {

constexpr uint8_t kLen = 3;

class KeyIndexPlaces : public storagetest::scratch {};

std::string keyof(const idxnode& n) {
    return std::string(n.key, kLen);
}

// Every place against the walk of the list: the entry at it and its place back, the first
// and the last place and one past them, and texts below, at, between and above the keys.
void expectplaces(keyindex& k, std::mt19937& rng, const char* when) {
    std::vector<idxnode> walk;
    for (const idxnode& n : k.entries()) walk.push_back(n);
    ASSERT_EQ(k.getstatus(), 0) << when;
    ASSERT_EQ(int32_t(walk.size()), k.keycount()) << when;
    const int32_t count = int32_t(walk.size());
    std::vector<int32_t> places = {0, count - 1, count, -1};
    for (int i = 0; i < 40 && count > 0; ++i) places.push_back(int32_t(rng() % uint32_t(count)));
    for (int32_t p : places) {
        const idxnode got = k.entryat(p);
        if (p < 0 || p >= count) {
            EXPECT_EQ(k.getstatus(), keyindex::kStatusNotFound) << when << " place " << p;
            continue;
        }
        ASSERT_EQ(k.getstatus(), 0) << when << " place " << p;
        EXPECT_EQ(got.self, walk[size_t(p)].self) << when << " place " << p;
        EXPECT_EQ(k.placeof(walk[size_t(p)]), p) << when << " entry " << got.self;
    }
    for (int i = 0; i < 20; ++i) {
        std::string text(1 + rng() % kLen, 'a');
        for (char& c : text) c = char('a' + rng() % 5);
        const int32_t below =
            int32_t(std::count_if(walk.begin(), walk.end(), [&](const idxnode& n) {
                return std::memcmp(n.key, text.data(), text.size()) < 0;
            }));
        EXPECT_EQ(k.placebelow(text.data(), text.size()), below) << when << " text " << text;
    }
}

TEST_F(KeyIndexPlaces, EveryPlaceIsTheListsThroughChangesAndReopens) {
    std::mt19937 rng(29);
    auto randomkey = [&] {
        char key[kLen];
        for (char& c : key) c = char('a' + rng() % 5);  // few letters: many equal keys
        return std::string(key, kLen);
    };
    {
        keyindex k("ix", kLen);
        k.create();
        for (int32_t r = 0; r < 2000; ++r) k.insert(randomkey().c_str(), r);
    }
    int32_t recno = 2000;
    for (int round = 0; round < 2; ++round) {
        keyindex k("ix", kLen);  // the keys so far in the loaded array
        ASSERT_TRUE(k.viewed());
        expectplaces(k, rng, "after the open");
        // Past the view's settling point: the array is made whole again, then changed again.
        const int changes = int(storage::entryview::kSettleAfter) + 700;
        for (int i = 0; i < changes; ++i) {
            const uint32_t what = rng() % 3;
            if (what == 0 || k.keycount() < 10) {
                k.insert(randomkey().c_str(), recno++);
            } else {
                const idxnode victim = k.entryat(int32_t(rng() % uint32_t(k.keycount())));
                if (what == 1) {
                    k.remove(victim);
                } else {
                    idxnode moved = victim;
                    std::memcpy(moved.key, randomkey().data(), kLen);
                    k.replace(victim, moved);
                }
            }
            ASSERT_EQ(k.getstatus(), 0) << "change " << i;
            if (i % 97 == 0 || i == changes - 1) expectplaces(k, rng, "during the changes");
        }
    }
}

// An index opened through an order file (storage/indexorder.h) that lists entries another
// session unlinked since, and misses the slots it added: the same places as the list's, and
// again after changes enough to make the view whole in memory.
TEST_F(KeyIndexPlaces, AnOrderFileThatListsEntriesUnlinkedSinceGivesTheListsPlaces) {
    std::mt19937 rng(33);
    auto randomkey = [&] {
        char key[kLen];
        for (char& c : key) c = char('a' + rng() % 5);
        return std::string(key, kLen);
    };
    int32_t recno = 0;
    {
        keyindex k("ix", kLen);
        k.create();
        for (; recno < 3000; ++recno) k.insert(randomkey().c_str(), recno);
        int err = 0;
        ASSERT_TRUE(k.writeorder("ix.ord", &err)) << err;
    }
    {
        keyindex k("ix", kLen);  // read whole; the order is not written again
        for (int i = 0; i < 60; ++i) k.remove(k.entryat(int32_t(rng() % uint32_t(k.keycount()))));
        for (int i = 0; i < 40; ++i, ++recno) k.insert(randomkey().c_str(), recno);
        ASSERT_EQ(k.getstatus(), 0);
    }
    keyindex k("ix", kLen, false, "ix.ord");
    ASSERT_TRUE(k.viewed());
    ASSERT_LT(k.unordered(), k.slotcount()) << "opened through the order";
    expectplaces(k, rng, "through the order");
    EXPECT_LT(k.unordered(), k.slotcount()) << "answered from the order, not the index read whole";
    for (int i = 0; i < int(storage::entryview::kSettleAfter) + 300; ++i) {
        if (rng() % 2 == 0) {
            k.insert(randomkey().c_str(), recno++);
        } else {
            k.remove(k.entryat(int32_t(rng() % uint32_t(k.keycount()))));
        }
        ASSERT_EQ(k.getstatus(), 0) << "change " << i;
        if (i % 211 == 0) expectplaces(k, rng, "through the order, changed");
    }
    expectplaces(k, rng, "made whole in memory");
}

// An index whose file does not hold together has no view: its places come from its list.
TEST_F(KeyIndexPlaces, AnIndexWithoutAViewAnswersFromItsList) {
    {
        keyindex k("ix", kLen);
        k.create();
        for (const char* key : {"bcd", "abc", "bcd", "ccc", "aaa"}) k.insert(key, 7);
    }
    auto f = storagetest::readall("ix");
    f[8] = 6;  // the key count one more than the list holds
    storagetest::writeall("ix", f);
    keyindex k("ix", kLen);
    ASSERT_FALSE(k.viewed());
    std::vector<std::string> keys;
    for (int32_t p = 0; p < 5; ++p) {
        const idxnode n = k.entryat(p);
        ASSERT_EQ(k.getstatus(), 0);
        keys.push_back(keyof(n));
        EXPECT_EQ(k.placeof(n), p);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"aaa", "abc", "bcd", "bcd", "ccc"}));
    k.entryat(5);
    EXPECT_EQ(k.getstatus(), keyindex::kStatusNotFound);
    EXPECT_EQ(k.placebelow("b", 1), 2);
    EXPECT_EQ(k.placebelow("bcd", 3), 2);
    EXPECT_EQ(k.placebelow("bce", 3), 4);
    EXPECT_EQ(k.placebelow("z", 1), 5);
}

}  // namespace
