// keyindex against a reference that walks the file entry by entry, exactly as the index's
// algorithms are written down: a long random sequence of insertions, searches (all modes,
// new and continued), steps and removals must give the same nodes, statuses and counts,
// and leave the same file bytes; with the index file mapped, and with every mapping refused
// (its ordered view then reads the keys from the file).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "storage/datafile.h"
#include "storage/keyindex.h"
#include "tests/storage/scratch.h"
#include "tests/storage/write_log.h"

namespace {

// A random run of operations is applied in lockstep to a keyindex and to a plain model of it, and
// the two are compared after each one. The model keeps its list in a file: a 2061-byte header with
// the first and last entry of a bucket per first key byte, then fixed-size entries joined by next
// and prev links, where -1 stands for no entry. Returned nodes go into a small pool and come back
// as starting points and removal victims, so outdated nodes are tried too. When the run ends both
// objects are closed, and only then are the two files compared.
constexpr int32_t NONE = -1;

// The reference: every read and write goes to the file, nothing is kept but the header.
class reference {
  public:
    reference(const char* name, int keylen) : klen(keylen) {
        f = std::fopen(name, "wb+");
        std::memset(hdr, 0, sizeof hdr);
        // Filling the 2048 bytes of heads (from 12) and tails (from 1036) with 0xFF makes all 512
        // of them read back as -1, so every bucket starts empty.
        std::memset(hdr + 12, 0xFF, 2048);
        hdr[0] = 1;
        hdr[1] = ' ';
        hdr[2] = static_cast<unsigned char>(klen);
        hdr[2060] = 'Z';
        std::fwrite(hdr, 1, 2061, f);
        std::fseek(f, 0, SEEK_SET);
    }
    ~reference() { std::fclose(f); }

    int16_t status = 0, lastop = 0;

    // Numbers are little-endian in the file whatever the host. The top byte is widened as unsigned
    // so that shifting it cannot overflow an int; four 0xFF bytes give -1.
    static int32_t g32(const unsigned char* p) {
        return static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) |
                                    (static_cast<uint32_t>(p[3]) << 24));
    }
    static void p32(unsigned char* p, int32_t v) {
        for (int i = 0; i < 4; ++i)
            p[i] = static_cast<unsigned char>(static_cast<uint32_t>(v) >> (8 * i));
    }
    int32_t head(int b) { return g32(hdr + 12 + 4 * b); }
    int32_t tail(int b) { return g32(hdr + 1036 + 4 * b); }
    void sethead(int b, int32_t v) { p32(hdr + 12 + 4 * b, v); }
    void settail(int b, int32_t v) { p32(hdr + 1036 + 4 * b, v); }
    int32_t slots() { return g32(hdr + 4); }
    int32_t keycount() { return g32(hdr + 8); }

    // Entry n starts at 2061 + n * (klen + 12): at key length 3, entry 2 is at 2091. The buffer is
    // zeroed first, so a refused or short read returns status 3 with zeros in whatever was not
    // read, and self still holding the number asked for.
    idxnode readnode(int32_t n) {
        status = 0;
        unsigned char buf[267] = {};
        idxnode r;
        r.self = n;
        // A negative number names no entry (it would reach into the header).
        if (n < 0 || std::fseek(f, 2061L + n * (klen + 12L), SEEK_SET) != 0 ||
            std::fread(buf, 1, klen + 12, f) != static_cast<size_t>(klen + 12))
            status = 3;
        r.next = g32(buf);
        r.prev = g32(buf + 4);
        r.recno = g32(buf + 8);
        std::memcpy(r.key, buf + 12, klen);
        return r;
    }
    void writenode(const idxnode& n) {
        status = 0;
        unsigned char buf[267];
        p32(buf, n.next);
        p32(buf + 4, n.prev);
        p32(buf + 8, n.recno);
        std::memcpy(buf + 12, n.key, klen);
        std::fseek(f, 2061L + n.self * (klen + 12L), SEEK_SET);
        if (std::fwrite(buf, 1, klen + 12, f) != static_cast<size_t>(klen + 12)) status = 4;
    }
    // The whole header goes out from memory, marker byte included, and the stream position is put
    // back afterwards.
    void writeheader() {
        status = 0;
        long pos = std::ftell(f);
        std::fseek(f, 0, SEEK_SET);
        if (std::fwrite(hdr, 1, 2061, f) != 2061) status = 5;
        std::fflush(f);
        std::fseek(f, pos, SEEK_SET);
    }
    // Changes the marker in the file alone; hdr[1] keeps its blank, which the next writeheader
    // puts out again.
    void setmarker(char c) {
        status = 0;
        long pos = std::ftell(f);
        std::fseek(f, 1, SEEK_SET);
        std::fputc(c, f);
        std::fflush(f);
        std::fseek(f, pos, SEEK_SET);
    }
    // Follows the link in the node as passed, without reading that node again. At the list's end
    // the node itself comes back with status 1; prevnode does the same at the front with status 2.
    idxnode nextnode(idxnode n) {
        status = 0;
        if (n.next == NONE) {
            status = 1;
            return n;
        }
        return readnode(n.next);
    }
    idxnode prevnode(idxnode n) {
        status = 0;
        if (n.prev == NONE) {
            status = 2;
            return n;
        }
        return readnode(n.prev);
    }
    // First bucket in use at or above b, or 256. With bucketdown it tells insert whether b is
    // empty: both return b when it is in use, and otherwise they differ. With only 'A' and 'C' in
    // use, 'B' gives 65 and 67.
    int bucketup(int b) {
        for (int c = b; c < 256; ++c)
            if (head(c) != NONE) return c;
        return 256;
    }
    int bucketdown(int b) {
        for (int c = b; c >= 0; --c)
            if (head(c) != NONE) return c;
        return -1;
    }
    int lastbucket() {
        for (int c = 255; c >= 0; --c)
            if (tail(c) != NONE) return c;
        return -1;
    }
    // The zeroed copy ends a key that fills its whole length, which strstr needs. An empty text is
    // found in every key.
    bool has(const idxnode& n, const char* key) {
        char t[256] = {};
        std::memcpy(t, n.key, klen);
        return std::strstr(t, key) != nullptr;
    }
    // Bytes compare as unsigned, the same order as the bucket numbers. A text longer than the key
    // meets the zero after it and so never matches when len covers the extra bytes.
    int cmp(const idxnode& n, const char* key, size_t len) {
        char t[512] = {};
        std::memcpy(t, n.key, klen);
        return std::strncmp(t, key, len);
    }

    // Mode 0 compares the whole key, mode 1 the text as a prefix, mode 2 looks for it anywhere in
    // the key. An empty bucket for the text's first byte ends the search with status 3 in all
    // modes, even mode 2.
    idxnode find(const char* key, idxnode from, int16_t mode, int16_t cont) {
        size_t len = mode == 0 ? static_cast<size_t>(klen) : std::strlen(key);
        lastop = 3;
        status = 0;
        int b = static_cast<unsigned char>(key[0]);
        if (head(b) == NONE) {
            status = 3;
            return from;
        }
        idxnode n;
        if (cont == 0) {
            n = readnode(mode == 2 ? head(bucketup(0)) : head(b));
        } else {
            // A continued search uses only the number of the node passed, reads the entry afresh
            // and starts at its successor. If there is none, it returns the entry with status 1,
            // matching or not.
            n = readnode(from.self);
            if (status == 0) {
                n = nextnode(n);
                if (status == 1) return n;
            }
        }
        if (status != 0) {
            status = 3;
            return n;
        }
        // Mode 2 runs to the list's end. The other modes stop at the bucket's tail, but a search
        // continued from that tail has already passed it and runs on: in A1 B0 B1, going on from
        // A1 with prefix "A" ends at B1 with status 2.
        if (mode == 2) {
            while (!has(n, key) && n.next != NONE) n = nextnode(n);
        } else {
            while (cmp(n, key, len) != 0 && n.self != tail(b) && n.next != NONE) n = nextnode(n);
        }
        // A match on the bucket's tail gives 1, a match elsewhere 0. A miss gives 2 even at the
        // tail, and the node returned is where the walk stopped.
        status = 0;
        if (n.self == tail(b)) status = 1;
        if (mode == 2) {
            if (!has(n, key)) status = 2;
        } else if (cmp(n, key, len) != 0) {
            status = 2;
        }
        return n;
    }

    // 0 goes to the first entry, 1 to the last, 2 forward, 3 back; other values return the node
    // unchanged with status 0.
    idxnode step(idxnode from, int16_t how) {
        lastop = 4;
        status = 0;
        idxnode n;
        if (how == 0 || how == 1) {
            int b = how == 0 ? bucketup(0) : lastbucket();
            if (b == 256 || b == -1) {
                status = 3;
                return from;
            }
            return readnode(how == 0 ? head(b) : tail(b));
        }
        if (how == 2) {
            n = nextnode(from);
            // Status 1 comes with arriving at the last entry, not just with trying to go past it.
            // A failed read keeps its 3, since its next is then 0 or a stored link rather than -1.
            if (n.next == NONE) status = 1;
            return n;
        }
        if (how == 3) {
            n = prevnode(from);
            // Stepping back from the first entry gets 2 from prevnode, which becomes 1 here
            // because the node returned has no prev.
            if (n.prev == NONE) status = 1;
            return n;
        }
        return from;
    }

    void insert(const char* key, int32_t recno) {
        lastop = 1;
        status = 0;
        idxnode e;
        e.next = e.prev = NONE;
        e.recno = recno;
        std::strncpy(e.key, key, klen);
        int b = static_cast<unsigned char>(key[0]);
        setmarker('A');
        // A new entry takes the number after the last slot; slots of removed entries are not used
        // again. The entry and the raised slot count are written before any link leads to it.
        e.self = slots();
        writenode(e);
        p32(hdr + 4, slots() + 1);
        writeheader();
        int lo = bucketdown(b), hi = bucketup(b);
        // The bucket is empty, so the entry goes between the tail of the nearest used bucket below
        // and the head of the nearest above, either of which may be absent. It becomes both head
        // and tail of its bucket.
        if (lo != hi) {
            idxnode n = readnode(e.self);
            if (lo == -1 && hi == 256) {
                n.next = n.prev = NONE;
                writenode(n);
            } else if (lo == -1) {
                idxnode h = readnode(head(hi));
                n.prev = NONE;
                n.next = h.self;
                h.prev = n.self;
                writenode(n);
                writenode(h);
            } else if (hi == 256) {
                idxnode l = readnode(tail(lo));
                l.next = n.self;
                n.prev = l.self;
                writenode(n);
                writenode(l);
            } else {
                idxnode l = readnode(tail(lo)), h = readnode(head(hi));
                n.prev = h.prev;
                n.next = l.next;
                l.next = n.self;
                h.prev = n.self;
                writenode(h);
                writenode(n);
                writenode(l);
            }
            sethead(b, n.self);
            settail(b, n.self);
            p32(hdr + 8, keycount() + 1);
            writeheader();
            setmarker(' ');
            return;
        }
        // Walks to the first entry not below the new key, with p one behind. Stopping at an equal
        // key puts the new one in front of it. The walk may end on the next bucket's head: adding
        // B9 to B1 C5 stops with c at C5 and p at B1.
        idxnode c = readnode(head(b)), p;
        bool hasp = c.prev != NONE;
        if (hasp) p = readnode(c.prev);
        while (cmp(c, key, klen) < 0 && c.next != NONE) {
            p = c;
            hasp = true;
            c = nextnode(c);
        }
        if (cmp(c, key, klen) < 0) {
            e.next = NONE;
            e.prev = c.self;
            c.next = e.self;
            settail(b, e.self);
            if (static_cast<unsigned char>(c.key[0]) != b) sethead(b, e.self);
            p32(hdr + 8, keycount() + 1);
            writenode(e);
            writenode(c);
        } else {
            e.prev = c.prev;
            e.next = c.self;
            c.prev = e.self;
            if (hasp) {
                // The new entry is its bucket's head if the entry before it belongs to another
                // bucket or is absent, and its tail if the one after does. B9 between B1 and C5
                // becomes the tail and leaves the head alone.
                p.next = e.self;
                if (static_cast<unsigned char>(p.key[0]) != b) sethead(b, e.self);
            } else {
                sethead(b, e.self);
            }
            if (static_cast<unsigned char>(c.key[0]) != b) settail(b, e.self);
            p32(hdr + 8, keycount() + 1);
            if (hasp) writenode(p);
            writenode(c);
            writenode(e);
        }
        writeheader();
        setmarker(' ');
    }

    void remove(idxnode node) {
        lastop = 2;
        status = 0;
        idxnode x = readnode(node.self);
        if (status != 0) {
            status = 3;
            return;
        }
        setmarker('D');
        // This return comes after the marker was set, so 'D' stays in the file, and keyindex must
        // leave the same byte.
        if (keycount() == 0) {
            status = 1;
            return;
        }
        int b = static_cast<unsigned char>(x.key[0]);
        // A removed entry has no links, but neither has the only entry of a list; being its
        // bucket's head tells the latter apart.
        bool linked = x.next != NONE || x.prev != NONE || head(b) == x.self;
        if (std::strncmp(x.key, node.key, klen) != 0 || x.recno != node.recno || !linked) {
            setmarker(' ');
            status = 9;
            return;
        }
        idxnode nx, pv;
        if (x.next == NONE && x.prev == NONE) {
            sethead(b, NONE);
            settail(b, NONE);
        } else {
            if (x.next != NONE) {
                nx = readnode(x.next);
                nx.prev = x.prev;
                writenode(nx);
            }
            if (x.prev != NONE) {
                pv = readnode(x.prev);
                pv.next = x.next;
                writenode(pv);
            }
        }
        // A bucket's end moves to the neighbour only if that shares the first byte. Removing B2
        // from A1 B1 B2 C1 makes B1 the tail; removing B1 from A1 B1 C1 leaves 'B' empty.
        if (tail(b) == x.self)
            settail(b,
                    x.prev != NONE && static_cast<unsigned char>(pv.key[0]) == b ? pv.self : NONE);
        if (head(b) == x.self)
            sethead(b,
                    x.next != NONE && static_cast<unsigned char>(nx.key[0]) == b ? nx.self : NONE);
        // The slot keeps its key and record number and loses only its links, which is how a second
        // removal is recognised as stale.
        x.next = x.prev = NONE;
        writenode(x);
        p32(hdr + 8, keycount() - 1);
        writeheader();
        setmarker(' ');
    }

  private:
    std::FILE* f;
    int klen;
    unsigned char hdr[2061];
};

class Differential : public storagetest::scratch,
                     public ::testing::WithParamInterface<std::tuple<int, bool>> {};

// Refuses every mapping, as a system short of room does.
struct nomaps : storage::iohook {
    bool onwrite(const std::string&, int64_t, const void*, size_t) override { return true; }
    bool ontruncate(const std::string&, int64_t) override { return true; }
    bool onsync(const std::string&) override { return true; }
    bool onmap(const std::string&) override { return false; }
};

// Only keylen bytes of the key are compared, as the entry in the file holds no more.
void same(const idxnode& a, const idxnode& b, int keylen, int op) {
    ASSERT_EQ(a.self, b.self) << "op " << op;
    ASSERT_EQ(a.next, b.next) << "op " << op;
    ASSERT_EQ(a.prev, b.prev) << "op " << op;
    ASSERT_EQ(a.recno, b.recno) << "op " << op;
    ASSERT_EQ(std::memcmp(a.key, b.key, static_cast<size_t>(keylen)), 0) << "op " << op;
}

TEST_P(Differential, SameResultsAndFileAsTheWalk) {
    const auto [keylen, mapped] = GetParam();
    nomaps refusing;
    storagetest::hooked h(mapped ? nullptr : &refusing);
    // The seed depends on the key length alone, so the mapped and the unmapped run draw the same
    // operations.
    std::mt19937 rng(20240601u + static_cast<unsigned>(keylen));
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    // Few first bytes and a small alphabet: long buckets, equal keys, shared prefixes.
    const char first[] = {'9', '9', '9', '0', 'A', 'B', 'z', '\x80', '\xff'};
    // Drawn lengths 0 and 1 both give a single byte, so short keys are common. The bytes 0x80 and
    // 0xff catch a first byte taken as signed.
    auto randkey = [&](int maxlen) {
        std::string k(1, first[pick(sizeof first)]);
        int len = pick(maxlen + 1);
        for (int i = 1; i < len; ++i) k += static_cast<char>("7890ab "[pick(7)]);
        return k;
    };

    auto k = std::make_unique<keyindex>("mine", static_cast<uint8_t>(keylen));
    k->create();
    auto ref = std::make_unique<reference>("ref", keylen);
    std::vector<idxnode> seen;  // nodes returned so far, fed back as from and to remove
    // About one time in ten, a node with nothing but a number set: -1 or 0 to 39, which may name
    // no entry. Otherwise one of the last 64 results, possibly changed or removed since.
    auto anynode = [&] {
        if (seen.empty() || pick(10) == 0) {
            idxnode n;
            n.self = pick(3) == 0 ? -1 : pick(40);
            return n;
        }
        return seen[static_cast<size_t>(pick(static_cast<int>(seen.size())))];
    };
    auto check = [&](const idxnode& a, const idxnode& b, int op) {
        same(a, b, keylen, op);
        ASSERT_EQ(k->getstatus(), ref->status) << "op " << op;
        ASSERT_EQ(k->lastop(), ref->lastop) << "op " << op;
        ASSERT_EQ(k->keycount(), ref->keycount()) << "op " << op;
        seen.push_back(a);
        if (seen.size() > 64) seen.erase(seen.begin());
    };

    const int ops = 6000;
    for (int op = 0; op < ops; ++op) {
        // Out of 100: 35 insertions, 40 searches, 13 steps and 12 removals, so the index keeps
        // growing. Each random value is drawn once and given to both sides.
        int what = pick(100);
        if (what < 35) {
            std::string key = randkey(keylen);
            int32_t recno = pick(100000);
            k->insert(key.c_str(), recno);
            ref->insert(key.c_str(), recno);
            ASSERT_EQ(k->getstatus(), 0) << "op " << op;
            ASSERT_EQ(k->keycount(), ref->keycount()) << "op " << op;
        } else if (what < 75) {
            // Up to two bytes longer than a key can be, to cover texts that no key can hold in
            // full.
            std::string key = randkey(keylen + 2);
            int16_t mode = static_cast<int16_t>(pick(3));
            // Half of the longer substring texts are cut to one byte; '9' and '0' also occur
            // inside keys, so these find matches past the first byte.
            if (mode == 2 && key.size() > 1 && pick(2)) key = key.substr(0, 1);
            int16_t cont = static_cast<int16_t>(pick(3) == 0);
            idxnode from = anynode();
            idxnode a = k->find(key.c_str(), from, mode, cont);
            idxnode b = ref->find(key.c_str(), from, mode, cont);
            check(a, b, op);
        } else if (what < 88) {
            idxnode from = anynode();
            int16_t how = static_cast<int16_t>(pick(5));
            idxnode a = k->step(from, how);
            idxnode b = ref->step(from, how);
            check(a, b, op);
        } else {
            idxnode node = anynode();
            // A flipped record number makes the node stale, which must be refused with status 9 if
            // the entry is otherwise intact.
            if (pick(8) == 0) node.recno ^= 1;
            k->remove(node);
            ref->remove(node);
            ASSERT_EQ(k->getstatus(), ref->status) << "op " << op;
            ASSERT_EQ(k->keycount(), ref->keycount()) << "op " << op;
        }
        // Reopens after operations 1499, 2999, 4499 and 5999, the last being the end of the run.
        if (op % 1500 == 1499) {
            // The view is loaded again from the file.
            k.reset();
            k = std::make_unique<keyindex>("mine", static_cast<uint8_t>(keylen));
            ASSERT_EQ(k->getstatus(), 0);
            ASSERT_EQ(k->keycount(), ref->keycount());
        }
        // Makes sure the answers compared come from the ordered view; without one they would come
        // from walking the list, much as the reference does.
        ASSERT_TRUE(k->viewed());
    }
    // Closing the reference writes out what its stream still buffers; entry writes are not flushed
    // one by one.
    k.reset();
    ref.reset();
    EXPECT_EQ(storagetest::readall("mine"), storagetest::readall("ref"));
}

// Six runs. At key length 1 a bucket can hold nothing but equal keys, so order rests on insertion
// in front alone.
INSTANTIATE_TEST_SUITE_P(KeyLengths, Differential,
                         ::testing::Combine(::testing::Values(1, 3, 15), ::testing::Bool()));

}  // namespace
