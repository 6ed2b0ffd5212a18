#include "storage/keyindex.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "tests/storage/scratch.h"

namespace {

using storagetest::bytes;
using storagetest::le32;
using storagetest::readall;

// The 12 bytes are the next link, the prev link and the record number, four each, and the key
// comes after them. Entry 2 therefore starts at 2061 + 2 * 14 = 2089.
constexpr int kEntry2 = 2 + 12;  // entry size at key length 2

class KeyIndex : public storagetest::scratch {
  protected:
    // Any earlier file is removed first, so one test can call this many times. Opening a missing
    // file gives status 1, and it takes create to make the file and bring the status to 0.
    std::unique_ptr<keyindex> fresh(uint8_t keylen = 2) {
        std::remove("ix");
        auto k = std::make_unique<keyindex>("ix", keylen);
        EXPECT_EQ(k->getstatus(), 1);
        k->create();
        EXPECT_EQ(k->getstatus(), 0);
        return k;
    }
    // The example index: A1 (record 1), B0 (record 2), B1 (record 0), inserted as B1, A1, B0.
    std::unique_ptr<keyindex> example() {
        auto k = fresh();
        k->insert("B1", 0);
        k->insert("A1", 1);
        k->insert("B0", 2);
        return k;
    }
    // strnlen stops at the first zero or after two bytes, so a key that fills its length needs no
    // zero after it.
    static std::string key(const idxnode& n) { return std::string(n.key, strnlen(n.key, 2)); }
    // Keys of the list in order, walking the file itself.
    static std::string list(const bytes& f) {
        std::string out;
        int32_t n = -1;
        // The list starts at the head of the lowest filled bucket. From there just the next links
        // are followed, so the file must have no loop in its list, and its keys must be two bytes
        // long.
        for (int b = 0; b < 256 && n == -1; ++b) n = static_cast<int32_t>(le32(f, 12 + 4 * b));
        while (n != -1) {
            size_t at = keyindex::kHeaderSize + static_cast<size_t>(n) * kEntry2;
            out += std::string(f.begin() + static_cast<long>(at) + 12,
                               f.begin() + static_cast<long>(at) + 14) +
                   " ";
            n = static_cast<int32_t>(le32(f, at));
        }
        return out;
    }
    static int32_t head(const bytes& f, int b) { return static_cast<int32_t>(le32(f, 12 + 4 * b)); }
    static int32_t tail(const bytes& f, int b) {
        return static_cast<int32_t>(le32(f, 1036 + 4 * b));
    }
    // field counts in steps of four bytes: 0 is the next link, 1 the prev link and 2 the record
    // number.
    static int32_t link(const bytes& f, int n, int field) {
        return static_cast<int32_t>(
            le32(f, keyindex::kHeaderSize + static_cast<size_t>(n) * kEntry2 + 4 * field));
    }
};

TEST_F(KeyIndex, CreateWritesTheHeader) {
    auto k = fresh(15);
    EXPECT_EQ(k->lastop(), 5);
    bytes f = readall("ix");
    // The 0xFF bytes left over from the fill are the 256 heads and 256 tails, all -1 in an empty
    // index. Bytes 4 to 11 are the slot count and the key count, both 0.
    bytes want(2061, 0xFF);
    want[0] = 1;
    want[1] = ' ';
    want[2] = 15;
    want[3] = 0;
    for (int i = 4; i < 12; ++i) want[i] = 0;
    want[2060] = 'Z';
    EXPECT_EQ(f, want);
}

TEST_F(KeyIndex, OpenReportsTheFile) {
    {
        keyindex missing("ix", 15);
        EXPECT_EQ(missing.getstatus(), 1);
    }
    // Opening a missing file only reports it; nothing is created until create is called.
    EXPECT_FALSE(storagetest::exists("ix"));
    fresh(15).reset();
    keyindex other("ix", 60);
    // The file was made with key length 15, and an open that asks for 60 is told so by a status of
    // its own.
    EXPECT_EQ(other.getstatus(), 129);
    keyindex same("ix", 15);
    EXPECT_EQ(same.getstatus(), 0);
    EXPECT_TRUE(same.viewed());

    // One byte short of the 2061 of a header.
    storagetest::writeall("short", bytes(2060, 0));
    keyindex shortfile("short", 15);
    EXPECT_EQ(shortfile.getstatus(), 128);
}

// A refused open leaves the object holding no keys: no count, no entries, every bucket
// empty, whatever the file it looked at holds (or the bytes it read of it).
TEST_F(KeyIndex, ARefusedOpenHoldsNoKeys) {
    {
        auto k = fresh(15);
        for (int i = 0; i < 5; ++i) k->insert(("key" + std::to_string(i)).c_str(), i);
    }
    bytes f = readall("ix");
    f.resize(2000);  // a header cut short, with the counts and buckets of five keys in it
    storagetest::writeall("cut", f);
    const std::pair<const char*, int> cases[] = {{"ix", 60}, {"cut", 15}, {"none", 15}};
    for (auto [name, keylen] : cases) {
        keyindex k(name, static_cast<uint8_t>(keylen));
        EXPECT_NE(k.getstatus(), 0) << name;
        EXPECT_EQ(k.keycount(), 0) << name;
        EXPECT_EQ(k.slotcount(), 0) << name;
        EXPECT_EQ(k.firstbucket(), 256) << name;
        EXPECT_EQ(k.lastbucket(), -1) << name;
        idxnode from;
        k.step(from, 0);
        EXPECT_EQ(k.getstatus(), 3) << name << ": no first entry";
    }
    keyindex none;
    EXPECT_EQ(none.keycount(), 0);
    EXPECT_EQ(none.firstbucket(), 256);
}

// entries() gives every entry in key order, the last one too, where a loop on step's status
// 0 stops one early (status 1 comes with the last entry, as the interface has it).
TEST_F(KeyIndex, EntriesGivesEveryEntryWhereAStepLoopStopsOneEarly) {
    auto k = example();
    std::string walked, stepped;
    for (const idxnode& n : k->entries()) walked += key(n) + std::to_string(n.recno) + " ";
    EXPECT_EQ(walked, "A11 B02 B10 ");
    EXPECT_EQ(k->getstatus(), 0);
    EXPECT_EQ(k->lastop(), keyindex::kOpEntries);
    idxnode n = k->step(idxnode{}, 0);
    for (; k->getstatus() == 0; n = k->step(n, 2)) stepped += key(n) + " ";
    EXPECT_EQ(stepped, "A1 B0 ") << "status 1 came with B1";
    EXPECT_EQ(key(n), "B1");

    auto empty = fresh();
    int seen = 0;
    for (const idxnode& e : empty->entries()) seen += e.self >= 0;
    EXPECT_EQ(seen, 0);
    EXPECT_EQ(empty->getstatus(), 0);
}

// A list that runs in a circle (a damaged file) ends the walk with status 3 instead of
// running on, and one whose next link leads past the file's end the same.
TEST_F(KeyIndex, EntriesEndsADamagedWalkWithStatusThree) {
    example();
    bytes f = readall("ix");
    bytes circle = f, past = f;
    const size_t b1 = keyindex::kHeaderSize + 0 * kEntry2;        // B1, entry 0: the last
    for (int i = 0; i < 4; ++i) circle[b1 + i] = i == 0 ? 1 : 0;  // next: A1
    for (int i = 0; i < 4; ++i) past[b1 + i] = i == 0 ? 9 : 0;    // next: no such entry
    for (const auto* file : {&circle, &past}) {
        storagetest::writeall("bad", *file);
        keyindex k("bad", 2, true);
        ASSERT_EQ(k.getstatus(), 0);
        int seen = 0;
        for (const idxnode& n : k.entries()) {
            if (++seen > 10 || n.self < 0) break;  // a walk that would run on for ever
        }
        EXPECT_LE(seen, 3);
        EXPECT_EQ(k.getstatus(), 3);
    }
}

// findsubstring looks at every key, whatever byte it begins with; find's mode 2 answers 3
// at once when no key begins with the text's first byte, as the interface has it.
TEST_F(KeyIndex, FindsubstringLooksAtEveryKey) {
    auto k = fresh(8);
    const char* keys[] = {"Hamburg", "Bremen", "Hamm", "Augsburg"};
    for (int i = 0; i < 4; ++i) k->insert(keys[i], i);
    idxnode none;
    k->find("amburg", none, 2, 0);
    EXPECT_EQ(k->getstatus(), 3) << "no key begins with 'a'";
    const struct {
        const char* text;
        const char* found;  // in order, each search going on after the one before
    } cases[] = {
        {"amburg", "Hamburg"},
        {"burg", "Augsburg Hamburg"},
        {"m", "Bremen Hamburg Hamm"},
        {"", "Augsburg Bremen Hamburg Hamm"},
        {"Köln", ""},
        {"Hamm", "Hamm"},
    };
    for (const auto& c : cases) {
        std::string got;
        idxnode n = k->findsubstring(c.text, none, 0);
        while (k->getstatus() == 0) {
            got += std::string(got.empty() ? "" : " ") + n.key;
            n = k->findsubstring(c.text, n, 1);
        }
        EXPECT_EQ(k->getstatus(), 2) << c.text;
        EXPECT_EQ(k->lastop(), keyindex::kOpSubstring);
        EXPECT_EQ(got, c.found) << c.text;
    }
    auto empty = fresh();
    empty->findsubstring("a", none, 0);
    EXPECT_EQ(empty->getstatus(), 2);
}

TEST_F(KeyIndex, InsertionLinksTheExample) {
    auto k = fresh();
    k->insert("B1", 0);
    bytes f = readall("ix");
    // The header and one entry: 2061 + 14.
    ASSERT_EQ(f.size(), 2075u);
    EXPECT_EQ(link(f, 0, 0), -1);
    EXPECT_EQ(link(f, 0, 1), -1);
    EXPECT_EQ(head(f, 'B'), 0);
    EXPECT_EQ(tail(f, 'B'), 0);
    EXPECT_EQ(le32(f, 4), 1u);
    EXPECT_EQ(le32(f, 8), 1u);

    // A1 sorts before B1, so entry 1 becomes the start of the list: its next is 0, it has no prev,
    // and entry 0 now points back to it.
    k->insert("A1", 1);
    f = readall("ix");
    EXPECT_EQ(link(f, 1, 0), 0);
    EXPECT_EQ(link(f, 1, 1), -1);
    EXPECT_EQ(link(f, 0, 1), 1);
    EXPECT_EQ(head(f, 'A'), 1);
    EXPECT_EQ(tail(f, 'A'), 1);

    // B0 goes between the two. It takes over the head of 'B' from entry 0, which stays the tail,
    // and both neighbours now point to entry 2.
    k->insert("B0", 2);
    f = readall("ix");
    EXPECT_EQ(list(f), "A1 B0 B1 ");
    EXPECT_EQ(head(f, 'B'), 2);
    EXPECT_EQ(tail(f, 'B'), 0);
    EXPECT_EQ(link(f, 1, 0), 2);
    EXPECT_EQ(link(f, 0, 1), 2);
    EXPECT_EQ(link(f, 2, 2), 2);  // record number
    EXPECT_EQ(f[1], ' ');
    EXPECT_EQ(k->lastop(), 1);
    EXPECT_EQ(k->keycount(), 3);
}

// head and tail are entry numbers, so they give the place of a key in keys: 0 is the first pair of
// letters. list has a space after every key, the last one too.
struct InsertCase {
    const char* keys;  // inserted in order, two bytes each
    const char* list;
    char bucket;
    int32_t head, tail;
};

TEST_F(KeyIndex, InsertionKeepsOrderAndBuckets) {
    // For B1C5B0B9 the entries are B1 = 0, C5 = 1, B0 = 2 and B9 = 3. The list has B0 B1 B9 in
    // bucket 'B', so its head is 2 and its tail 3, although C5 was inserted between them.
    const InsertCase cases[] = {
        {"A1A3A2", "A1 A2 A3 ", 'A', 0, 1},
        {"B1B1", "B1 B1 ", 'B', 1, 0},  // an equal key goes in front
        {"B1A1C5", "A1 B1 C5 ", 'C', 2, 2},
        {"B1C5A1", "A1 B1 C5 ", 'A', 2, 2},
        {"B1C5B0B9", "B0 B1 B9 C5 ", 'B', 2, 3},
        {"A1C5B9", "A1 B9 C5 ", 'B', 2, 2},
    };
    for (const InsertCase& c : cases) {
        auto k = fresh();
        // The loop ends at the zero after the last pair, so keys must have an even number of
        // letters.
        for (int i = 0; c.keys[2 * i] != '\0'; ++i) {
            std::string key(c.keys + 2 * i, 2);
            k->insert(key.c_str(), i);
            EXPECT_EQ(k->getstatus(), 0) << c.keys;
        }
        bytes f = readall("ix");
        EXPECT_EQ(list(f), c.list) << c.keys;
        EXPECT_EQ(head(f, c.bucket), c.head) << c.keys;
        EXPECT_EQ(tail(f, c.bucket), c.tail) << c.keys;
    }
}

struct FindCase {
    const char* key;
    int16_t mode;
    const char* cont;   // null for a new search, else the key of the node to go on from
    const char* found;  // key of the node returned, null: from unchanged
    int16_t status;
};

TEST_F(KeyIndex, FindInTheExample) {
    // Status 0 is a match with more of its bucket to come, 1 a match at the bucket's tail, 2 no
    // match, with the node where the search stopped, and 3 an empty bucket for the text's first
    // byte. Going on from A1 for another A walks past the bucket to the end of the list, hence B1
    // with 2.
    const FindCase cases[] = {
        {"B0", 0, nullptr, "B0", 0},   {"B1", 0, nullptr, "B1", 1},
        {"B2", 0, nullptr, "B1", 2},   {"C1", 0, nullptr, nullptr, 3},
        {"B", 1, nullptr, "B0", 0},    {"B", 1, "B0", "B1", 1},
        {"B", 2, nullptr, "B0", 0},    {"1", 2, nullptr, nullptr, 3},
        {"1", 1, nullptr, nullptr, 3}, {"A", 1, nullptr, "A1", 1},
        {"A", 1, "A1", "B1", 2},       {"B", 1, "B1", "B1", 1},
        {"A1", 0, nullptr, "A1", 1},   {"B1x", 1, nullptr, "B1", 2},
        {"B", 2, "A1", "B0", 0},       {"1", 2, "A1", nullptr, 3},
        {"B", 2, "B0", "B1", 1},       {"A1", 2, nullptr, "A1", 1},
    };
    // The same searches run twice: on the view as the insertions built it, and on one loaded from
    // the file.
    for (int reopen = 0; reopen < 2; ++reopen) {
        auto k = example();
        if (reopen) {
            k.reset();
            k = std::make_unique<keyindex>("ix", 2);
            ASSERT_TRUE(k->viewed());
        }
        for (const FindCase& c : cases) {
            idxnode from;
            // No entry has number 77, so getting it back shows that from was returned as it was.
            from.self = 77;
            if (c.cont) from = k->find(c.cont, from, 0, 0);
            idxnode got = k->find(c.key, from, c.mode, c.cont != nullptr);
            std::string what = std::string(c.key) + " mode " + std::to_string(c.mode);
            EXPECT_EQ(k->getstatus(), c.status) << what;
            EXPECT_EQ(k->lastop(), 3);
            if (c.found) {
                EXPECT_EQ(key(got), c.found) << what;
            } else {
                EXPECT_EQ(got.self, from.self) << what;
            }
        }
        // A new search does not start from from, so an empty node will do. B0 stands between A1
        // (entry 1) and B1 (entry 0).
        idxnode b0 = k->find("B0", idxnode{}, 0, 0);
        EXPECT_EQ(b0.recno, 2);
        EXPECT_EQ(b0.self, 2);
        EXPECT_EQ(b0.prev, 1);
        EXPECT_EQ(b0.next, 0);
    }
}

struct StepCase {
    const char* from;
    int16_t how;
    const char* reached;
    int16_t status;
};

// A whole-key search compares a shorter text as if zeros followed it up to the key length,
// reading the text no further than its end.
TEST_F(KeyIndex, AShortTextIsAWholeKeyFollowedByZeros) {
    auto k = fresh(15);
    k->insert("ab", 0);
    k->insert("abc", 1);
    k->insert("abd", 2);
    // A recno of -2 marks the texts that are not found, where the record number is not compared.
    // "abd" gives 1 and not 0, as it is the last key of its bucket.
    struct {
        std::string text;
        int16_t status;
        int32_t recno;
    } cases[] = {{"ab", 0, 0}, {"abc", 0, 1}, {"abd", 1, 2}, {"a", 2, -2}, {"abcd", 2, -2}};
    for (const auto& c : cases) {
        // A copy of exactly the text's length, so that a read past its end is caught.
        std::unique_ptr<char[]> text(new char[c.text.size() + 1]);
        std::memcpy(text.get(), c.text.c_str(), c.text.size() + 1);
        idxnode n = k->find(text.get(), idxnode{}, 0, 0);
        EXPECT_EQ(k->getstatus(), c.status) << c.text;
        if (c.recno != -2) {
            EXPECT_EQ(n.recno, c.recno) << c.text;
        }
    }
}

TEST_F(KeyIndex, StepInTheExample) {
    // Step 0 goes to the first entry, 1 to the last, 2 forward and 3 back; 7 is none of these and
    // leaves the node as it is. Steps 2 and 3 give status 1 when the entry they end on is the last
    // or the first, even if they moved: B0 forward reaches B1 with 1.
    const StepCase cases[] = {
        {"A1", 0, "A1", 0}, {"A1", 1, "B1", 0}, {"B0", 2, "B1", 1}, {"A1", 3, "A1", 1},
        {"A1", 2, "B0", 0}, {"B1", 3, "B0", 0}, {"B1", 2, "B1", 1}, {"B0", 7, "B0", 0},
    };
    auto k = example();
    for (const StepCase& c : cases) {
        idxnode from = k->find(c.from, idxnode{}, 0, 0);
        idxnode got = k->step(from, c.how);
        EXPECT_EQ(key(got), c.reached) << c.from << " " << c.how;
        EXPECT_EQ(k->getstatus(), c.status) << c.from << " " << c.how;
        EXPECT_EQ(k->lastop(), 4);
    }
}

TEST_F(KeyIndex, EmptyIndexReturnsFromUnchanged) {
    auto k = fresh();
    // The values are made up, so that a node coming back with them can only be the one passed in.
    idxnode from;
    from.self = 5;
    from.recno = 42;
    for (int16_t how : {0, 1}) {
        idxnode got = k->step(from, how);
        EXPECT_EQ(k->getstatus(), 3) << how;
        EXPECT_EQ(got.self, 5);
        EXPECT_EQ(got.recno, 42);
    }
    for (int16_t mode : {0, 1, 2}) {
        idxnode got = k->find("A1", from, mode, 0);
        EXPECT_EQ(k->getstatus(), 3);
        EXPECT_EQ(got.recno, 42);
    }
}

// Runs dump with standard output in a file and standard input at end of file.
std::string dumped(keyindex& k) {
    // What is already in the buffer must go to the old output first, or it would end up in
    // dump.txt. For the same reason the second flush comes before descriptor 1 is put back.
    std::fflush(stdout);
    int saved_out = dup(1), saved_in = dup(0);
    int out = open("dump.txt", O_CREAT | O_TRUNC | O_WRONLY, 0644);
    int in = open("/dev/null", O_RDONLY);
    dup2(out, 1);
    dup2(in, 0);
    k.dump();
    std::fflush(stdout);
    dup2(saved_out, 1);
    dup2(saved_in, 0);
    close(out);
    close(in);
    close(saved_out);
    close(saved_in);
    bytes b = readall("dump.txt");
    return std::string(b.begin(), b.end());
}

TEST_F(KeyIndex, DumpListsTheEntries) {
    auto k = example();
    // START marks a bucket's head and END its tail. A1 is alone in its bucket and has both.
    EXPECT_EQ(dumped(*k), "START >END >>A1<\nSTART >>B0<\nEND >>B1<\n\n");
    auto empty = std::make_unique<keyindex>("other", 2);
    empty->create();
    EXPECT_EQ(dumped(*empty), "No Records");
}

struct RemoveCase {
    const char* keys;    // inserted in order
    const char* remove;  // key removed
    const char* list;
    char bucket;
    int32_t head, tail;
};

TEST_F(KeyIndex, RemovalRelinks) {
    // A head and tail of -1 mean that the removal emptied the bucket. In A1B1B2C1 the tail of 'B'
    // goes back from entry 2 to entry 1, and does not go on to C1, which is in another bucket.
    const RemoveCase cases[] = {
        {"B1", "B1", "", 'B', -1, -1},
        {"B1B2", "B1", "B2 ", 'B', 1, 1},
        {"B1B2", "B2", "B1 ", 'B', 0, 0},
        {"A1B1C1", "B1", "A1 C1 ", 'B', -1, -1},
        {"A1B1B2C1", "B2", "A1 B1 C1 ", 'B', 1, 1},
        {"A1B1C1", "A1", "B1 C1 ", 'B', 1, 1},
        {"A1B1C1", "C1", "A1 B1 ", 'C', -1, -1},
    };
    for (const RemoveCase& c : cases) {
        auto k = fresh();
        int n = 0;
        for (; c.keys[2 * n] != '\0'; ++n) k->insert(std::string(c.keys + 2 * n, 2).c_str(), n);
        size_t before = readall("ix").size();
        idxnode x = k->find(c.remove, idxnode{}, 0, 0);
        k->remove(x);
        EXPECT_EQ(k->getstatus(), 0) << c.keys << " - " << c.remove;
        EXPECT_EQ(k->lastop(), 2);
        EXPECT_EQ(k->keycount(), n - 1);
        bytes f = readall("ix");
        EXPECT_EQ(f.size(), before) << "the slot is kept";
        EXPECT_EQ(f[1], ' ');
        // Byte 4 counts the slots and stays at n, while the key count falls to n - 1.
        EXPECT_EQ(le32(f, 4), static_cast<uint32_t>(n));
        EXPECT_EQ(list(f), c.list) << c.keys << " - " << c.remove;
        EXPECT_EQ(head(f, c.bucket), c.head) << c.keys << " - " << c.remove;
        EXPECT_EQ(tail(f, c.bucket), c.tail) << c.keys << " - " << c.remove;
        EXPECT_EQ(link(f, x.self, 0), -1);
        EXPECT_EQ(link(f, x.self, 1), -1);
        EXPECT_EQ(link(f, x.self, 2), x.recno) << "the removed entry keeps its record number";
    }
}

TEST_F(KeyIndex, RemoveFromAnEmptyIndex) {
    auto k = fresh();
    k->insert("B1", 0);
    idxnode x = k->find("B1", idxnode{}, 0, 0);
    k->remove(x);
    // The same node again, now with no keys left. The result is 1 and not kStatusStale, which is
    // given while the index still has keys.
    k->remove(x);
    EXPECT_EQ(k->getstatus(), 1);
    EXPECT_EQ(readall("ix")[1], 'D') << "the marker is left at D";
}

TEST_F(KeyIndex, StaleRemovalChangesNothing) {
    auto k = example();
    idxnode b0 = k->find("B0", idxnode{}, 0, 0);
    idxnode a1 = k->find("A1", idxnode{}, 0, 0);
    k->remove(a1);
    bytes before = readall("ix");

    // There are three ways to be out of date: another record number, another key, and an entry
    // that matches the file but is no longer on the list.
    idxnode otherrec = b0;
    otherrec.recno = 9;
    idxnode otherkey = b0;
    otherkey.key[1] = '9';
    for (const idxnode& n : {otherrec, otherkey, a1}) {
        k->remove(n);
        EXPECT_EQ(k->getstatus(), keyindex::kStatusStale);
        // The whole file is compared, so the marker must be back to what it was as well.
        EXPECT_EQ(readall("ix"), before);
        EXPECT_EQ(k->keycount(), 2);
    }
    idxnode beyond = b0;
    // The file has three slots, so number 50 cannot be read at all, which is a different status
    // from a stale node.
    beyond.self = 50;
    k->remove(beyond);
    EXPECT_EQ(k->getstatus(), 3);
}

TEST_F(KeyIndex, ReplaceMovesAKey) {
    auto k = example();
    idxnode a1 = k->find("A1", idxnode{}, 0, 0);
    idxnode repl = a1;
    std::memcpy(repl.key, "C7", 2);
    repl.recno = 8;
    // A replacement is a removal followed by an insertion, as lastop shows: 1 when both were done,
    // and 2 further down, where the removal is refused and the insertion is not tried.
    k->replace(a1, repl);
    EXPECT_EQ(k->getstatus(), 0);
    EXPECT_EQ(k->lastop(), 1);
    EXPECT_EQ(list(readall("ix")), "B0 B1 C7 ");
    idxnode c7 = k->find("C7", idxnode{}, 0, 0);
    EXPECT_EQ(c7.recno, 8);
    k->replace(a1, repl);  // a1 is no longer linked: nothing inserted
    EXPECT_EQ(k->getstatus(), keyindex::kStatusStale);
    EXPECT_EQ(k->lastop(), 2);
    EXPECT_EQ(k->keycount(), 3);
}

TEST_F(KeyIndex, CreateAndResetOnAnOpenFile) {
    // This reset belongs to the pointer and closes the index. The k.reset() further down is the
    // index's own and empties the file to its bare header.
    example().reset();
    keyindex k("ix", 2);
    ASSERT_EQ(k.keycount(), 3);
    k.create();  // closes the open stream first
    EXPECT_EQ(k.getstatus(), 0);
    EXPECT_EQ(k.keycount(), 0);
    k.insert("A1", 0);
    k.reset();
    EXPECT_EQ(k.lastop(), 6);
    EXPECT_EQ(k.getstatus(), 0);
    EXPECT_EQ(readall("ix").size(), 2061u);
    EXPECT_EQ(k.keycount(), 0);

    // The directory does not exist, so the file cannot be made, and neither the open nor reset can
    // get past status 1.
    keyindex nowhere("no/such/dir/ix", 2);
    EXPECT_EQ(nowhere.getstatus(), 1);
    nowhere.reset();
    EXPECT_EQ(nowhere.getstatus(), 1);
    nowhere.insert("A1", 0);
    EXPECT_NE(nowhere.getstatus(), 0);
}

TEST_F(KeyIndex, LongNamesAreCut) {
    std::string name(200, 'n');
    keyindex k(name.c_str(), 2);
    EXPECT_EQ(k.getstatus(), 1);
    k.create();
    EXPECT_EQ(k.getstatus(), 0);
    // Of the 200 letters the first 75 are used as the file's name.
    EXPECT_TRUE(storagetest::exists(name.substr(0, 75)));
}

TEST_F(KeyIndex, DamagedListIsWalkedAsStored) {
    example().reset();
    // Swap the keys of entries 2 (B0) and 0 (B1): the list is out of order.
    bytes f = readall("ix");
    // These are the places of the two keys. B0 and B1 differ in their second byte, so swapping
    // that one byte swaps the keys, while links, heads and tails still fit together.
    size_t e0 = 2061 + 0 * kEntry2 + 12, e2 = 2061 + 2 * kEntry2 + 12;
    std::swap(f[e0 + 1], f[e2 + 1]);
    storagetest::writeall("ix", f);
    keyindex k("ix", 2);
    EXPECT_FALSE(k.viewed());
    // The walk from head['B'] meets B1 first (entry 2 now) and stops at the tail for B0.
    idxnode got = k.find("B0", idxnode{}, 0, 0);
    EXPECT_EQ(k.getstatus(), 1);
    EXPECT_EQ(got.self, 0);
    got = k.find("B1", idxnode{}, 0, 0);
    EXPECT_EQ(k.getstatus(), 0);
    EXPECT_EQ(got.self, 2);

    // A loop in the list ends the walk instead of running forever.
    f = readall("ix");
    // Entry 0's next becomes 1, byte by byte with the lowest first. The list now runs 1, 2, 0 and
    // back to 1.
    f[2061 + 0 * kEntry2] = 1;  // B's tail points back to A1
    f[2061 + 0 * kEntry2 + 1] = f[2061 + 0 * kEntry2 + 2] = f[2061 + 0 * kEntry2 + 3] = 0;
    storagetest::writeall("ix", f);
    keyindex loop("ix", 2);
    loop.find("zz", idxnode{}, 2, 0);
    // Bucket 'B' has entries and no key contains B9, so the search has to follow the list right
    // round the loop to end.
    loop.find("B9", idxnode{}, 2, 0);
    EXPECT_EQ(loop.getstatus(), 3);
}

// The open builds its ordered view only of a file that holds together; any other is
// searched by walking its list, and the start-up check rebuilds it. Each fixture is the
// list A1 B0 B1 (entries 1, 2, 0), or B1 B2 (entries 0, 1), with one thing wrong.
TEST_F(KeyIndex, TheViewIsRefusedForAFileThatDoesNotHoldTogether) {
    // at is an offset in the file and with the bytes put there. The strings are given their length
    // because they contain zeros, which would otherwise end them. The third case writes B1 over
    // the key of entry 1, so entries 0 and 1 have equal keys with the lower number first.
    struct {
        const char* what;
        bool example;  // A1 B0 B1, else B1 B2
        size_t at;
        std::string with;
    } cases[] = {
        {"the key count one more than the list", true, 8, std::string("\x04\0\0\0", 4)},
        {"the key count one less", true, 8, std::string("\x02\0\0\0", 4)},
        {"equal keys, the older first", false, 2061 + 1 * kEntry2 + 12, "B1"},
        {"a prev link that does not lead back", true, 2061 + 0 * kEntry2 + 4,
         std::string("\x01\0\0\0", 4)},
        {"a bucket's head not its first entry", true, 12 + 4 * 'B', std::string("\0\0\0\0", 4)},
        {"a bucket's tail not its last entry", true, 1036 + 4 * 'B', std::string("\x02\0\0\0", 4)},
    };
    for (const auto& c : cases) {
        if (c.example) {
            example().reset();
        } else {
            auto k = fresh();
            k->insert("B1", 0);
            k->insert("B2", 1);
        }
        // The file is first shown to give a view, so the refusal below comes from the changed
        // bytes alone.
        ASSERT_TRUE(keyindex("ix", 2).viewed()) << c.what << ": the sound file";
        bytes f = readall("ix");
        std::copy(c.with.begin(), c.with.end(), f.begin() + static_cast<long>(c.at));
        storagetest::writeall("ix", f);
        keyindex k("ix", 2);
        // Refusing the view is no failure of the open: the index can still be used.
        EXPECT_EQ(k.getstatus(), 0) << c.what;
        EXPECT_FALSE(k.viewed()) << c.what;
    }
}

TEST_F(KeyIndex, FailedWritesAreReportedAndTakenBack) {
    example().reset();
    const bytes before = readall("ix");
    // With the limit at the present size the entries and the header can still be rewritten, but no
    // new entry can be added at the end.
    const rlim_t size = before.size();
    int status = storagetest::underlimit(size, [] {
        keyindex k("ix", 2);
        k.insert("C1", 3);
        int first = k.getstatus();
        bool viewed = k.viewed();
        int err = k.syserror();
        // The insertion was taken back: the index goes on as it was.
        k.find("B1", idxnode{}, 0, 0);
        // One number carries four answers. The status 11 is 0x0B and shares no bit with 0x20, 0x40
        // or 0x80, so all of them together make 0xEB and each can be told apart.
        return first | (viewed ? 0x40 : 0) | (k.getstatus() == 1 ? 0x80 : 0) |
               (err == EFBIG ? 0x20 : 0);
    });
    EXPECT_EQ(status, 11 | 0x40 | 0x80 | 0x20);
    EXPECT_EQ(readall("ix"), before);

    // 100 bytes are less than the 2061 of a header, so create itself fails.
    int created = storagetest::underlimit(100, [] {
        keyindex k("new", 2);
        k.create();
        return k.getstatus();
    });
    EXPECT_EQ(created, 1);
}

TEST_F(KeyIndex, MarkerStaysWhileEntriesAreChanged) {
    // head['B'] names an entry past the end of the file: the insertion of B5 writes its new
    // entry, then fails to read the bucket's head. The file shows the interrupted insertion.
    example().reset();
    bytes f = readall("ix");
    // Only the lowest byte is changed: the head was 2, so the other three bytes are 0 and it
    // becomes 9. The file has entries 0 to 2.
    f[12 + 4 * 'B'] = 9;
    storagetest::writeall("ix", f);
    {
        keyindex k("ix", 2);
        ASSERT_EQ(k.getstatus(), 0);
        k.insert("B5", 7);
        // The open above still gave 0; the bad head shows up when the insertion has to read the
        // entry it names.
        EXPECT_EQ(k.getstatus(), 3);
    }
    bytes g = readall("ix");
    ASSERT_EQ(g.size(), f.size() + kEntry2) << "the new entry was written";
    EXPECT_EQ(g[1], 'A');

    // A new entry that the file size limit stops is a failed write, not damage: the
    // insertion is taken back, marker included.
    example().reset();
    const bytes before = readall("ix");
    int status = storagetest::underlimit(before.size(), [] {
        keyindex k("ix", 2);
        k.insert("C1", 3);
        return k.getstatus();
    });
    EXPECT_EQ(status, 11);
    EXPECT_EQ(readall("ix"), before);
}

TEST_F(KeyIndex, CompletedUpdatesClearAMarkerFoundAtOpen) {
    example().reset();
    bytes f = readall("ix");
    // This is the marker an insertion leaves when it does not finish. The rest of the file is
    // sound, and the open accepts it.
    f[1] = 'A';
    storagetest::writeall("ix", f);
    keyindex k("ix", 2);
    ASSERT_EQ(k.getstatus(), 0);
    k.insert("C1", 3);
    EXPECT_EQ(k.getstatus(), 0);
    bytes g = readall("ix");
    EXPECT_EQ(g[1], ' ');
    // The slot count and the key count are both 4 here. The removal of B0 then lowers the key
    // count to 3.
    EXPECT_EQ(le32(g, 4), 4u);
    EXPECT_EQ(le32(g, 8), 4u);
    EXPECT_EQ(list(g), "A1 B0 B1 C1 ");
    k.remove(k.find("B0", idxnode{}, 0, 0));
    EXPECT_EQ(k.getstatus(), 0);
    g = readall("ix");
    EXPECT_EQ(g[1], ' ');
    EXPECT_EQ(le32(g, 8), 3u);
    EXPECT_EQ(list(g), "A1 B1 C1 ");
}

// A reader's open: the file is read as it is, and nothing of it changes, neither a byte nor
// its time, not even the seal a clean close left (a writing open finds it still sealed).
TEST_F(KeyIndex, OpenedForReadingOnlyFindsAndChangesNothing) {
    example().reset();
    const bytes before = readall("ix");
    struct stat was;
    ASSERT_EQ(stat("ix", &was), 0);
    {
        // The third argument asks for a reader's open.
        keyindex k("ix", 2, true);
        ASSERT_EQ(k.getstatus(), 0);
        EXPECT_TRUE(k.viewed());
        EXPECT_TRUE(k.sealed());
        EXPECT_EQ(k.find("B0", idxnode{}, 0, 0).recno, 2);
        EXPECT_EQ(key(k.step(idxnode{}, 0)), "A1");
        // Both updates have to be refused by status, and the searches after them must still find
        // what was there before.
        k.insert("C1", 3);
        EXPECT_NE(k.getstatus(), 0);
        k.remove(k.find("B1", idxnode{}, 0, 0));
        EXPECT_NE(k.getstatus(), 0);
        EXPECT_EQ(k.find("B1", idxnode{}, 0, 0).recno, 0) << "the refused updates change no view";
        EXPECT_EQ(k.keycount(), 3);
    }
    // Compared after the reader has gone out of scope, so that its closing is covered as well as
    // its use.
    EXPECT_EQ(readall("ix"), before);
    struct stat now;
    ASSERT_EQ(stat("ix", &now), 0);
    EXPECT_EQ(now.st_mtim.tv_sec, was.st_mtim.tv_sec);
    EXPECT_EQ(now.st_mtim.tv_nsec, was.st_mtim.tv_nsec);
    keyindex writer("ix", 2);
    // The seal is expected only where the file's time has a part below the second. Where that part
    // is 0, the writer is expected to find the file not sealed.
    EXPECT_EQ(writer.sealed(), was.st_mtim.tv_nsec != 0) << "sealed where the file system can";

    keyindex missing("none", 2, true);
    EXPECT_EQ(missing.getstatus(), 1);
    EXPECT_FALSE(storagetest::exists("none")) << "a reader creates nothing";
}

}  // namespace
