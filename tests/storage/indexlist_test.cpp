// The list walker and check that the ordered view's load and the store's check share: each
// kind of fault found where the list breaks, in the order a walk along the list meets it,
// with the numbers the store's check words it with.
#include "storage/indexlist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "storage/indexfile.h"

namespace {

using storage::entrylinks;
using storage::listfault;

// A list of entries in the order given, each its own bucket's only entry unless buckets says
// otherwise, in a file of n entries (the others off the list, without links).
struct fixture {
    entrylinks links;
    int32_t heads[256], tails[256];
    int32_t keycount = 0;

    // order and buckets run in parallel: buckets[i] belongs to entry order[i], not to entry i.
    // Each number in order must be below n and appear once. With order {2, 0, 3} entry 2 gets next
    // 0, and entry 0 gets prev 2 and next 3.
    fixture(int32_t n, const std::vector<int32_t>& order,
            const std::vector<unsigned char>& buckets) {
        // Entries left out of order keep -1 in both links. The sound case expects no word of such
        // entries, while an entry that is off the list but still has a link is expected as
        // unlinked.
        links.next.assign(size_t(n), -1);
        links.prev.assign(size_t(n), -1);
        links.bucket.assign(size_t(n), 0);
        std::fill(heads, heads + 256, -1);
        std::fill(tails, tails + 256, -1);
        for (size_t i = 0; i < order.size(); ++i) {
            const int32_t e = order[i];
            if (i > 0) links.prev[size_t(e)] = order[i - 1];
            if (i + 1 < order.size()) links.next[size_t(e)] = order[i + 1];
            const unsigned char b = buckets[i];
            links.bucket[size_t(e)] = b;
            // The head is set at a bucket's first entry, the tail again at every one, so the tail
            // ends at the last. The pair is true to the list when a bucket's entries stand next to
            // each other in order.
            if (heads[b] == -1) heads[b] = e;
            tails[b] = e;
        }
        keycount = static_cast<int32_t>(order.size());
    }
};

// stored is what the file says and walked what the walk came to. at is -1 when the fault lies in
// the head that starts the walk, since no entry has been passed by then.
std::string said(const listfault& f) {
    using k = listfault::kind;
    const std::string at = std::to_string(f.at);
    switch (f.what) {
        case k::outside:
            return "outside after " + at + ": " + std::to_string(f.stored);
        case k::loop:
            return "loop after " + at + ": " + std::to_string(f.stored);
        case k::prev:
            return "prev of " + at + ": " + std::to_string(f.stored) + " for " +
                   std::to_string(f.walked);
        case k::order:
            return "order of " + at + " after " + std::to_string(f.walked);
        case k::directory:
            return "bucket " + std::to_string(f.bucket) + ": " + std::to_string(f.stored) + ".." +
                   std::to_string(f.storedtail) + " for " + std::to_string(f.walked) + ".." +
                   std::to_string(f.walkedtail);
        case k::keycount:
            return "keys " + std::to_string(f.stored) + " for " + std::to_string(f.walked);
        case k::unlinked:
            return "unlinked " + at;
    }
    return "?";
}

// Every fault and every visit in the order the check gives them, one a line.
std::string checked(const fixture& x, const std::function<const char*(int32_t)>& key = {},
                    size_t keylen = 0) {
    // The walk is made first, from the head that listhead picks, and handed to the check with the
    // links. Without a key function the tests expect no order faults.
    const storage::listwalk walk = storage::walklist(x.links.next, storage::listhead(x.heads));
    const storage::listsource index{x.links, x.heads, x.tails, x.keycount, key, keylen};
    std::string out;
    const bool sound = storage::checklist(
        index, walk,
        [&](const listfault& f) {
            // Returning true lets the check go on after a fault, so one text can hold a bad link,
            // a wrong key count and the unlinked entries together.
            out += said(f) + "\n";
            return true;
        },
        [&](int32_t e) { out += "visit " + std::to_string(e) + "\n"; });
    // find_first_not_of takes a set of characters, not a phrase. Each text of said has a letter
    // outside the set, such as the o of order, the k of keys or the u of unlinked, so this holds
    // when the result agrees with there being nothing but visits.
    EXPECT_EQ(sound, out.find_first_not_of("visit 0123456789\n") == std::string::npos) << out;
    return out;
}

const std::vector<int32_t> kOrder = {2, 0, 3, 1, 4};
const std::vector<unsigned char> kBuckets = {'A', 'B', 'C', 'D', 'E'};
const std::string kVisits = "visit 2\nvisit 0\nvisit 3\nvisit 1\nvisit 4\n";

TEST(IndexList, EachFaultIsFoundWhereTheWalkMeetsIt) {
    struct {
        const char* what;
        std::function<void(fixture&)> damage;
        std::string want;
    } cases[] = {
        {"sound", [](fixture&) {}, kVisits},
        {"a prev link to another listed entry", [](fixture& x) { x.links.prev[3] = 2; },
         "visit 2\nvisit 0\nprev of 3: 2 for 0\nvisit 3\nvisit 1\nvisit 4\n"},
        {"the first entry with a prev link", [](fixture& x) { x.links.prev[2] = 4; },
         "prev of 2: 4 for -1\n" + kVisits},
        {"the last entry's next leads back to the first", [](fixture& x) { x.links.next[4] = 2; },
         kVisits + "loop after 4: 2\n"},
        {"the last entry's next leads back into the middle",
         [](fixture& x) { x.links.next[4] = 3; }, kVisits + "loop after 4: 3\n"},
        {"a loop back to an entry whose prev names the loop's start",
         [](fixture& x) {
             // The two damaged links agree with each other, 4 to 3 and 3 back to 4, but the walk
             // reaches 3 from 0. Hence a prev fault at 3 first and the loop once the walk has come
             // to 4.
             x.links.next[4] = 3;
             x.links.prev[3] = 4;
         },
         "visit 2\nvisit 0\nprev of 3: 4 for 0\nvisit 3\nvisit 1\nvisit 4\nloop after 4: 3\n"},
        {"a next link outside the file", [](fixture& x) { x.links.next[3] = 99; },
         "visit 2\nvisit 0\nvisit 3\noutside after 3: 99\nkeys 5 for 3\nunlinked 1\nunlinked "
         "4\n"},
        {"the first bucket's head outside the file", [](fixture& x) { x.heads['A'] = 50; },
         "outside after -1: 50\nkeys 5 for 0\nunlinked 0\nunlinked 1\nunlinked 2\nunlinked "
         "3\nunlinked 4\n"},
        {"an entry off the list with links into it",
         [](fixture& x) {
             // Both links lead into the list, yet no listed entry leads to 5, so the walk never
             // meets it and it is named after all visits.
             x.links.next[5] = 3;
             x.links.prev[5] = 0;
         },
         kVisits + "unlinked 5\n"},
        {"a prev link to an entry off the list that leads to it",
         [](fixture& x) {
             x.links.next[5] = 3;
             x.links.prev[3] = 5;
         },
         "visit 2\nvisit 0\nprev of 3: 5 for 0\nvisit 3\nvisit 1\nvisit 4\nunlinked 5\n"},
        {"a bucket's tail not its last entry", [](fixture& x) { x.tails['C'] = 1; },
         kVisits + "bucket 67: 3..1 for 3..3\n"},
        {"a key count other than the list's", [](fixture& x) { x.keycount = 6; },
         kVisits + "keys 6 for 5\n"},
    };
    for (const auto& c : cases) {
        // Entries 5 and 6 are in the file but off the list. Bucket 'C' is byte 67 and holds entry
        // 3 alone, so a tail of 1 is worded as 3..1 for 3..3.
        fixture x(7, kOrder, kBuckets);
        c.damage(x);
        EXPECT_EQ(checked(x), c.want) << c.what;
    }
}

// The list order: by key (two bytes here, one bucket), and among equal keys the newer
// (higher) entry first.
TEST(IndexList, KeysOutOfListOrderAreFoundAfterTheEntryBeforeThem) {
    struct {
        const char* what;
        std::vector<std::string> keys;  // of entries 0, 1, 2 ...
        std::vector<int32_t> order;
        std::string want;
    } cases[] = {
        {"ascending", {"AB", "AA", "AC"}, {1, 0, 2}, "visit 1\nvisit 0\nvisit 2\n"},
        {"equal keys, the newer first", {"AA", "AA"}, {1, 0}, "visit 1\nvisit 0\n"},
        {"equal keys, the older first",
         {"AA", "AA"},
         {0, 1},
         "visit 0\norder of 1 after 0\nvisit 1\n"},
        {"a key below the one before",
         {"AB", "AA", "AC"},
         {0, 1, 2},
         "visit 0\norder of 1 after 0\nvisit 1\nvisit 2\n"},
        {"a shorter key compared as if zeros followed it",
         {"A", "AA"},
         {1, 0},
         "visit 1\norder of 0 after 1\nvisit 0\n"},
    };
    for (const auto& c : cases) {
        std::vector<unsigned char> buckets;
        for (int32_t e : c.order)
            buckets.push_back(static_cast<unsigned char>(c.keys[size_t(e)][0]));
        fixture x(static_cast<int32_t>(c.keys.size()), c.order, buckets);
        // c_str ends the one-byte key "A" with a zero, so two bytes can be read from it, and 'A'
        // followed by 0 sorts below "AA".
        auto key = [&](int32_t e) { return c.keys[size_t(e)].c_str(); };
        EXPECT_EQ(checked(x, key, 2), c.want) << c.what;
    }
}

// A list long enough to be walked as many chains at once is walked in its own order; one
// broken in the middle is found where a walk one entry at a time finds the break.
TEST(IndexList, ALongListIsWalkedInOrderAndBrokenWhereItBreaks) {
    const int32_t n = 200000;
    std::vector<int32_t> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    fixture x(n, order, std::vector<unsigned char>(size_t(n), 'A'));
    storage::listwalk walk = storage::walklist(x.links.next, order.front());
    EXPECT_EQ(walk.how, storage::listwalk::ending::last);
    EXPECT_TRUE(walk.order == order);

    for (const auto& [what, at, to] :
         {std::tuple{"a loop", 150000, order[1000]}, std::tuple{"a link outside", 70000, n + 5}}) {
        fixture broken = x;
        // Only the next link is changed, as walklist is given no other. The walk should still take
        // in the entry at place at, the last one before the break, which makes at + 1 entries:
        // 150001 for the loop and 70001 for the link outside.
        broken.links.next[size_t(order[size_t(at)])] = to;
        walk = storage::walklist(broken.links.next, order.front());
        // This has to stop the test on a mismatch: std::equal below reads as many entries of order
        // as the walk holds.
        ASSERT_EQ(walk.order.size(), size_t(at) + 1) << what;
        EXPECT_TRUE(std::equal(walk.order.begin(), walk.order.end(), order.begin())) << what;
        // Entries are numbered below n, so a target of n + 5 is outside the file, while
        // order[1000] is an entry the walk has already passed.
        EXPECT_EQ(walk.how,
                  to < n ? storage::listwalk::ending::loop : storage::listwalk::ending::outside)
            << what;
        EXPECT_EQ(walk.link, to) << what;
    }
}

}  // namespace
