// The writes a crash can leave, replayed. The writes, truncations and syncs of a run of adds
// are recorded through the storage layer's hook; then the files are made again from the state
// before the run and a part of the log, the store's start-up check and repair run on them,
// and every book that must survive is there, in the table and both indexes.
//
// A kill: every prefix of the log, each write before the point done, the one at the point
// done in part; every book whose add had returned must survive.
// A power cut: for many crash points, what a file's last sync covered is kept, and each write
// since then is kept, dropped or torn, at random, in blocks of the disk's size (512 bytes, 4
// KiB): a torn write keeps some of its blocks only, and where it made the file longer the
// file's new length may stay without the blocks it covers (the length is the file system's,
// written apart from the data), which then read as zero bytes. Every book whose add returned
// before the table's last completed sync must survive, and every live book is whole: exactly
// a book some add or change wrote, never one with a torn or blank part.
//
// Each state is restarted twice: as the crash left the files, and with each file keeping
// the seal a clean close would have given it (a backup copied back with its times, a file
// system that kept the old time), so that the start-up's trusted path meets the same damage.
//
// KORVA_CRASH_STATES sets the number of power-cut states made (a bounded round by default).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "storage/datafile.h"
#include "tests/storage/scratch.h"
#include "tests/support/temp_workdir.h"
#include "tests/tomehold/crash_support.h"
#include "tests/tomehold/store_fixtures.h"
#include "tomehold/store/translog.h"

namespace {

using storagetest::bytes;

struct op {
    enum { write, truncate, sync, remove, syncfolder, returned } what;
    std::string file;
    int64_t at = 0;  // offset, or the length a truncation leaves
    bytes data;
    int book = -1;
};

struct recorder : storage::iohook {
    std::vector<op> log;
    static std::string name(const std::string& path) {
        return std::filesystem::path(path).filename().string();
    }
    bool onwrite(const std::string& path, int64_t at, const void* data, size_t n) override {
        const auto* p = static_cast<const unsigned char*>(data);
        log.push_back({op::write, name(path), at, bytes(p, p + n)});
        return true;
    }
    bool ontruncate(const std::string& path, int64_t length) override {
        log.push_back({op::truncate, name(path), length, {}});
        return true;
    }
    bool onsync(const std::string& path) override {
        log.push_back({op::sync, name(path), 0, {}});
        return true;
    }
    bool onremove(const std::string& path) override {
        log.push_back({op::remove, name(path), 0, {}});
        return true;
    }
    void onsyncfolder(const std::string& path) override {
        log.push_back({op::syncfolder, name(path), 0, {}});
    }
};

// The write or truncation o applied to a file's image.
void applyop(bytes& image, const op& o) {
    if (o.what == op::truncate) {
        image.resize(static_cast<size_t>(o.at));
        return;
    }
    const size_t end = static_cast<size_t>(o.at) + o.data.size();
    if (image.size() < end) image.resize(end);
    std::copy(o.data.begin(), o.data.end(), image.begin() + long(o.at));
}

// A file after a power cut: as its last sync left it (synced), then, of the writes and
// truncations since, each block as one moment left it, and its length as one moment left it.
// A disk writes a block whole, with every byte the system held for it at that moment; until a
// sync, a file's blocks and its length reach the disk in any order. A block never written
// within the length reads as zero bytes.
bytes afterpowercut(const bytes& synced, const std::vector<const op*>& since, size_t block,
                    std::mt19937& rng) {
    std::vector<size_t> lengths{synced.size()};
    for (const op* o : since) {
        const size_t end = static_cast<size_t>(o->at) + o->data.size();
        lengths.push_back(o->what == op::truncate ? static_cast<size_t>(o->at)
                                                  : std::max(lengths.back(), end));
    }
    size_t longest = 0;
    for (size_t n : lengths) longest = std::max(longest, n);
    // Each block's writes and truncations, in order.
    std::map<size_t, std::vector<const op*>> touched;
    size_t length = synced.size();
    for (const op* o : since) {
        const size_t from = static_cast<size_t>(o->at);
        const size_t to = o->what == op::truncate ? std::max(length, from) : from + o->data.size();
        for (size_t b = from / block; b * block < to; ++b) touched[b].push_back(o);
        length = o->what == op::truncate ? from : std::max(length, to);
    }
    bytes image = synced;
    image.resize(longest);
    for (const auto& [b, ops] : touched) {
        const size_t k = rng() % (ops.size() + 1);
        const size_t lo = b * block, hi = std::min(longest, lo + block);
        for (size_t j = 0; j < k; ++j) {
            const op& o = *ops[j];
            const size_t at = static_cast<size_t>(o.at);
            for (size_t i = std::max(lo, at); i < hi; ++i) {
                if (o.what == op::truncate) {
                    image[i] = 0;
                } else if (i < at + o.data.size()) {
                    image[i] = o.data[i - at];
                }
            }
        }
    }
    image.resize(lengths[rng() % lengths.size()]);
    return image;
}

// The store's files after a power cut at log[cutat] (the operations before it made): each
// file as afterpowercut leaves it. A file made or removed since its folder's last sync is
// there or not as the folder's changes since then left it, kept in order up to a point (a
// file system writes its folders' changes in order). seen(o) is told each operation before
// the cut, in order.
template <typename F>
std::map<std::string, bytes> powercut(const std::map<std::string, bytes>& initial,
                                      const std::vector<op>& log, size_t cutat, size_t block,
                                      std::mt19937& rng, F&& seen) {
    struct history {
        bytes synced;
        std::vector<const op*> since;
    };
    struct namechange {
        std::string file;
        bool made;
        history was;  // a removed file's
    };
    std::map<std::string, history> files;
    for (const auto& [f, b] : initial) files[f].synced = b;
    std::vector<namechange> names;
    for (size_t i = 0; i < cutat; ++i) {
        const op& o = log[i];
        seen(o);
        switch (o.what) {
            case op::returned:
                break;
            case op::sync:
                if (auto it = files.find(o.file); it != files.end()) {
                    for (const op* p : it->second.since) applyop(it->second.synced, *p);
                    it->second.since.clear();
                }
                break;
            case op::syncfolder:
                names.clear();
                break;
            case op::remove:
                if (auto it = files.find(o.file); it != files.end()) {
                    names.push_back({o.file, false, it->second});
                    files.erase(it);
                }
                break;
            case op::write:
            case op::truncate:
                if (!files.count(o.file)) names.push_back({o.file, true, {}});
                files[o.file].since.push_back(&o);
                break;
        }
    }
    std::map<std::string, bytes> image;
    for (const auto& [f, h] : files) image[f] = afterpowercut(h.synced, h.since, block, rng);
    for (size_t j = names.size(), keep = rng() % (names.size() + 1); j > keep; --j) {
        const namechange& c = names[j - 1];
        if (c.made) {
            image.erase(c.file);
        } else {
            image[c.file] = afterpowercut(c.was.synced, c.was.since, block, rng);
        }
    }
    return image;
}

int states() {
    const char* n = std::getenv("KORVA_CRASH_STATES");
    return n != nullptr && std::atoi(n) > 0 ? std::atoi(n) : 300;
}

// The indexes' key orders too: a state holds them as the run left them beside the indexes.
const std::vector<std::string> kFiles = {kTableFile, kIsbnIndexName, kTitleIndexName,
                                         kIsbnOrderName, kTitleOrderName};

// A store of 40 books, then `adds` more recorded: the files before the recorded run, and its
// log with a mark after each add that returned.
class Replay : public test_support::temp_workdir {
  protected:
    // With two writers, each a session of its own, their adds take turns (each under the
    // writer's lock, after following the other's).
    void record(int adds, int writers = 1) {
        adds_ = adds;
        std::filesystem::create_directory("live");
        std::filesystem::current_path("live");
        {
            bookstore s;
            ASSERT_TRUE(s.open().ok);
            for (int n = 0; n < 40; ++n) {
                bookrecord r = crash_test::recordof(crash_test::nthbook(0, n));
                ASSERT_EQ(s.add(r).stored, 1);
                before.insert(crash_test::nthbook(0, n));
            }
        }
        for (const std::string& f : kFiles) initial[f] = storagetest::readall(f);
        storage::setiohook(&rec);
        {
            bookstore s, other;
            ASSERT_TRUE(s.open().ok);
            if (writers == 2) {
                ASSERT_TRUE(other.open().ok);
            }
            for (int n = 0; n < adds; ++n) {
                bookrecord r = crash_test::recordof(crash_test::nthbook(1, n));
                ASSERT_EQ((writers == 2 && n % 3 == 1 ? other : s).add(r).stored, 1) << n;
                rec.log.push_back({op::returned, "", 0, {}, n});
            }
        }
        storage::setiohook(nullptr);
        std::filesystem::current_path("..");
    }
    // A restart at every point of the recorded adds: before each operation, with the one at
    // hand done up to a random byte; each holds every book whose add had returned.
    void restartateverypoint(unsigned seed, const char* what) {
        const std::vector<op>& log = rec.log;
        std::mt19937 rng(seed);
        std::map<std::string, bytes> image = initial;
        std::set<std::pair<std::string, std::string>> returned = before;
        for (size_t i = 0; i <= log.size() && !HasFailure(); ++i) {
            // The writes before i are done; the one at i is done up to a random byte.
            std::map<std::string, bytes> cut = image;
            if (i < log.size() && log[i].what == op::write && !log[i].data.empty()) {
                op part = log[i];
                part.data.resize(rng() % part.data.size());
                applyop(cut[part.file], part);
            }
            SCOPED_TRACE("killed at operation " + std::to_string(i) + " of " +
                         std::to_string(log.size()));
            restart(cut, returned, 2 + static_cast<int>(i));
            if (i == log.size()) break;
            if (log[i].what == op::returned) returned.insert(crash_test::nthbook(1, log[i].book));
            if (log[i].what == op::write || log[i].what == op::truncate)
                applyop(image[log[i].file], log[i]);
        }
        summary(what, log.size() + 1);
    }
    void TearDown() override {
        storage::setiohook(nullptr);
        test_support::temp_workdir::TearDown();
    }
    // Writes the images as the store's files in a new folder and restarts on them there;
    // then again in another, the files sealed as they are.
    void restart(const std::map<std::string, bytes>& image,
                 const std::set<std::pair<std::string, std::string>>& required, int run) {
        for (bool sealed : {false, true}) {
            SCOPED_TRACE(sealed ? "the files sealed as they are" : "the files as the crash left");
            const std::string dir = "state" + std::to_string(run) + (sealed ? "s" : "");
            std::filesystem::create_directory(dir);
            std::filesystem::current_path(dir);
            for (const std::string& f : kFiles) storagetest::writeall(f, image.at(f));
            for (const std::string& said : crash_test::restartandcheck(required, run, sealed)) {
                for (const std::string& kind : crash_test::repairkinds(said)) {
                    ++repaired[kind + (sealed ? " (sealed)" : "")];
                }
            }
            std::set<std::pair<std::string, std::string>> known = before;
            for (int n = 0; n < adds_; ++n) known.insert(crash_test::nthbook(1, n));
            known.insert(crash_test::nthbook(run, 99999999));
            crash_test::eachliveiswhole(known);
            checked += required.size();
            std::filesystem::current_path("..");
            std::filesystem::remove_all(dir);
        }
    }
    void summary(const char* what, size_t states) {
        std::printf("%s: %zu states of a log of %zu operations; books checked %zu\n", what, states,
                    rec.log.size(), checked);
        for (const auto& [kind, n] : repaired) std::printf("  %5d  %s\n", n, kind.c_str());
    }

    std::set<std::pair<std::string, std::string>> before;
    std::map<std::string, bytes> initial;
    recorder rec;
    std::map<std::string, int> repaired;
    size_t checked = 0;
    int adds_ = 0;
};

// The power cut's block: the disk writes 512 bytes or 4 KiB whole, or not at all.
class PowerCut : public Replay, public ::testing::WithParamInterface<size_t> {};

TEST_F(Replay, AKillBetweenAnyTwoWritesOrInsideOneLosesNoBook) {
    record(12);
    restartateverypoint(99, "kill states");
}

// Two writers on one store, each a session of its own, their adds taking turns (each under
// the writer's lock, after following the other's): the writes of both, cut at every point
// (inside a write too), restart to a store that holds every book either was told was stored.
TEST_F(Replay, TwoInterleavedWritersCutAtAnyPointLoseNoBook) {
    record(10, 2);
    restartateverypoint(35, "interleaved writers' states");
}

TEST_P(PowerCut, LosesNoBookWhoseAddReturnedBeforeTheLastSyncAndLeavesNoBookTorn) {
    record(60);
    const std::vector<op>& log = rec.log;
    const size_t block = GetParam();
    std::mt19937 rng(4242 + static_cast<unsigned>(block));
    const int made = states();
    for (int s = 0; s < made && !HasFailure(); ++s) {
        const size_t cutat = rng() % (log.size() + 1);
        std::set<std::pair<std::string, std::string>> required = before, returned;
        std::map<std::string, bytes> image =
            powercut(initial, log, cutat, block, rng, [&](const op& o) {
                if (o.what == op::returned) returned.insert(crash_test::nthbook(1, o.book));
                if (o.what == op::sync && o.file == kTableFile)
                    required.insert(returned.begin(), returned.end());
            });
        SCOPED_TRACE("crash state " + std::to_string(s) + ", cut at " + std::to_string(cutat) +
                     " of " + std::to_string(log.size()) + " operations, blocks of " +
                     std::to_string(block));
        restart(image, required, 100000 + s);
    }
    summary("power-cut states", static_cast<size_t>(made));
}

INSTANTIATE_TEST_SUITE_P(Blocks, PowerCut, ::testing::Values(512, 4096));

// Edits, deletions and a group of adds (an import's), replayed the same way. Every book
// carries its number in its comment, which no edit changes; after each restart every book
// is exactly as one of the states the run's operations went through allow it: as after the
// operations that returned, or, for the one under way, as before or as after it (for a
// group, each of its books there or not). Never a mix of two versions, never two records of
// one book, never a book lost that an operation had reported.
using books = std::map<int, bookrecord>;  // the live books by number

bookrecord numbered(int id, const std::string& isbn, const std::string& title) {
    bookrecord r;
    const std::string comment = "id " + std::to_string(id);
    std::memcpy(r.bytes + bookfields[kIsbnField].offset, isbn.data(), isbn.size());
    std::memcpy(r.bytes + bookfields[kTitleField].offset, title.data(), title.size());
    std::memcpy(r.bytes + bookfields[4].offset, "9.99", 4);
    std::memcpy(r.bytes + bookfields[9].offset, comment.data(), comment.size());
    for (int f = 0; f < kBookFields; ++f) completefield(r, f);
    return r;
}

bookrecord numbered(int id) {
    return numbered(id, "C" + std::to_string(100000 + id), "Title of book " + std::to_string(id));
}

// Field f of rec set to text, completed as stored.
bookrecord withfield(bookrecord rec, int f, const std::string& text) {
    rec = store_fixture::withfield(rec, f, text);
    completefield(rec, f);
    return rec;
}

// The number in a record's comment, or -1.
int numberof(const bookrecord& r) {
    int id = -1;
    std::string comment(r.bytes + bookfields[9].offset, size_t(bookfields[9].width));
    return std::sscanf(comment.c_str(), "id %d", &id) == 1 ? id : -1;
}

class ChangeReplay : public Replay {
  protected:
    // 40 books, then recorded: edits of the price, the title and the ISBN, deletions, an
    // add, a group of adds, and changes of books the group added.
    void recordchanges() {
        std::filesystem::create_directory("live");
        std::filesystem::current_path("live");
        books now;
        {
            bookstore s;
            ASSERT_TRUE(s.open().ok);
            for (int n = 0; n < 40; ++n) {
                bookrecord r = numbered(n);
                ASSERT_EQ(s.add(r).stored, 1);
                now[n] = r;
            }
        }
        versions.push_back(now);
        for (const std::string& f : kFiles) initial[f] = storagetest::readall(f);
        storage::setiohook(&rec);
        {
            bookstore s;
            ASSERT_TRUE(s.open().ok);
            int opno = 0;
            auto returned = [&] {
                rec.log.push_back({op::returned, "", 0, {}, opno++});
                versions.push_back(now);
            };
            auto edit = [&](int id, int f, const std::string& text) {
                bookrecord r = withfield(now[id], f, text);
                const int32_t recno = s.find(kIsbnField, now[id]);
                ASSERT_GE(recno, 0);
                bookstore::changed c = s.change(recno, store_fixture::isbnof(now[id]), r);
                ASSERT_EQ(c.done, 1) << c.text;
                ASSERT_EQ(c.text[0], '\0') << c.text;
                now[id] = r;
                returned();
            };
            auto erase = [&](int id) {
                const int32_t recno = s.find(kIsbnField, now[id]);
                ASSERT_GE(recno, 0);
                bookstore::changed c = s.remove(recno, store_fixture::isbnof(now[id]));
                ASSERT_EQ(c.done, 1) << c.text;
                now.erase(id);
                returned();
            };
            auto add = [&](int id) {
                bookrecord r = numbered(id);
                ASSERT_EQ(s.add(r).stored, 1);
                now[id] = r;
            };
            edit(3, 4, "12.50");
            edit(5, kTitleField, "A new title for five");
            edit(7, kIsbnField, "C-SEVEN");
            erase(9);
            add(40);
            returned();
            std::string why;
            ASSERT_TRUE(s.groupsyncs(true, &why));
            for (int id = 41; id < 46; ++id) add(id);
            ASSERT_TRUE(s.commit(&why)) << why;
            returned();
            ASSERT_TRUE(s.groupsyncs(false, &why));
            erase(0);
            edit(42, kTitleField, "Title of book 0");  // the title of deleted book 0
            edit(42, kTitleField, "Title of book 0");  // a change that changes nothing
            edit(43, kIsbnField, "C100009");           // the ISBN of deleted book 9
            erase(44);
        }
        storage::setiohook(nullptr);
        std::filesystem::current_path("..");
    }

    // After a restart on the images: every book as `was` or `is` has it (per book), each
    // live record found under its keys in both indexes; the checker finds nothing; one more
    // book is taken.
    void restartbooks(const std::map<std::string, bytes>& image, const books& was, const books& is,
                      int run) {
        for (bool sealed : {false, true}) {
            SCOPED_TRACE(sealed ? "the files sealed as they are" : "the files as the crash left");
            const std::string dir = "state" + std::to_string(run) + (sealed ? "s" : "");
            std::filesystem::create_directory(dir);
            std::filesystem::current_path(dir);
            for (const auto& [f, data] : image) storagetest::writeall(f, data);
            if (sealed) crash_test::sealasleft();
            checkbooks(was, is, run, sealed);
            std::filesystem::current_path("..");
            std::filesystem::remove_all(dir);
        }
    }

    void checkbooks(const books& was, const books& is, int run, bool sealed) {
        {
            bookstore s;
            bookstore::opening r = s.open();
            ASSERT_TRUE(r.ok) << r.text;
            for (const std::string& said : r.repaired) {
                for (const std::string& kind : crash_test::repairkinds(said)) {
                    ++repaired[kind + (sealed ? " (sealed)" : "")];
                }
            }
        }
        for (const storage::finding& f : storage::checkall(bookstoredesc()))
            ADD_FAILURE() << "after the start-up: " << f.line();
        std::map<int, int> seen;
        crash_test::eachlivebook([&](int32_t n, const bookrecord& r) {
            const int id = numberof(r);
            ++seen[id];
            const bool aswas =
                was.count(id) && std::memcmp(was.at(id).bytes, r.bytes, kBookRecordLen) == 0;
            const bool asis =
                is.count(id) && std::memcmp(is.at(id).bytes, r.bytes, kBookRecordLen) == 0;
            EXPECT_TRUE(aswas || asis)
                << "book " << id << " (record " << n << ") is neither as before nor as after";
        });
        for (const auto& [id, n] : seen) EXPECT_EQ(n, 1) << "book " << id << " stored twice";
        for (const auto& [id, rec] : was) {
            if (is.count(id)) {
                EXPECT_EQ(seen[id], 1) << "book " << id << " lost";
            }
        }
        checked += seen.size();
        bookstore s;
        ASSERT_TRUE(s.open().ok);
        bookrecord more = numbered(1000000 + run);
        EXPECT_EQ(s.add(more).stored, 1);
    }

    // Each file of the images, the journal only while it exists.
    static void applyto(std::map<std::string, bytes>& image, const op& o) {
        if (o.what == op::remove) {
            image.erase(o.file);
        } else {
            applyop(image[o.file], o);
        }
    }

    std::vector<books> versions;  // [j]: the books after j operations of the run
};

TEST_F(ChangeReplay, AKillAtAnyInstantOfAnEditADeletionOrAGroupLeavesEachBookAsBeforeOrAfter) {
    recordchanges();
    const std::vector<op>& log = rec.log;
    std::mt19937 rng(7);
    std::map<std::string, bytes> image = initial;
    size_t done = 0;  // operations returned
    for (size_t i = 0; i <= log.size() && !HasFailure(); ++i) {
        std::map<std::string, bytes> cut = image;
        if (i < log.size() && log[i].what == op::write && !log[i].data.empty()) {
            op part = log[i];
            part.data.resize(rng() % part.data.size());
            applyto(cut, part);
        }
        SCOPED_TRACE("killed at operation " + std::to_string(i) + " of " +
                     std::to_string(log.size()));
        const books& is = versions[std::min(done + 1, versions.size() - 1)];
        restartbooks(cut, versions[done], is, 2 + static_cast<int>(i));
        if (i == log.size()) break;
        if (log[i].what == op::returned) ++done;
        if (log[i].what == op::write || log[i].what == op::truncate || log[i].what == op::remove)
            applyto(image, log[i]);
    }
    summary("kill states of changes", log.size() + 1);
}

class ChangePowerCut : public ChangeReplay, public ::testing::WithParamInterface<size_t> {};

TEST_P(ChangePowerCut, LeavesEachBookAsBeforeOrAfterAndLosesNothingReported) {
    recordchanges();
    const std::vector<op>& log = rec.log;
    const size_t block = GetParam();
    std::mt19937 rng(4343 + static_cast<unsigned>(block));
    const int made = states();
    for (int s = 0; s < made && !HasFailure(); ++s) {
        const size_t cutat = rng() % (log.size() + 1);
        size_t done = 0;
        std::map<std::string, bytes> image = powercut(
            initial, log, cutat, block, rng, [&](const op& o) { done += o.what == op::returned; });
        SCOPED_TRACE("crash state " + std::to_string(s) + ", cut at " + std::to_string(cutat) +
                     " of " + std::to_string(log.size()) + " operations, blocks of " +
                     std::to_string(block));
        const books& is = versions[std::min(done + 1, versions.size() - 1)];
        restartbooks(image, versions[done], is, 100000 + s);
    }
    summary("power-cut states of changes", static_cast<size_t>(made));
}

INSTANTIATE_TEST_SUITE_P(Blocks, ChangePowerCut, ::testing::Values(512, 4096));

// Transactions replayed the same way: a run of transactions of the counter (each kind, a sale
// beyond stock, a change of the counts by an edit, and an edit of a price between them, which
// takes the units away first), recorded write by write. A transaction is reported done only
// once its unit is synced in the journal, so after a kill or a power cut at any instant the
// store holds exactly the operations that returned and perhaps the one under way: every
// book's counts and price as those operations leave them, and THLOG.DBF exactly their
// records, in order; never a book changed without its record, nor a record without its
// book's change.
struct txop {
    enum { transaction, count, price } what;
    int book;
    crash_test::txstep step;  // a transaction's
    int32_t value = 0;        // a count's Books on Hand, in tenths
    std::string text;         // a price's
};

struct txbook {
    countvalue onhand{false, 500}, onorder{false, 50};
    std::string price = "9.99";
};

// A record of THLOG.DBF as the model has it: the ISBN, the kind, the copies, the counts after.
struct txrecord {
    std::string isbn;
    txkind kind;
    int32_t copies;
    countvalue onhand, onorder;
};

class TransactReplay : public ChangeReplay {
  protected:
    static constexpr int kBooks = 4;
    std::vector<txop> ops;

    static std::string isbnof(int b) { return "T" + std::to_string(1000 + b); }

    void recordtransactions() {
        for (int i = 0; i < 24; ++i) {
            ops.push_back({txop::transaction, i % kBooks, crash_test::txof(i), 0, ""});
            if (i == 8) ops.push_back({txop::price, 2, {}, 0, "12.50"});
            if (i == 16) ops.push_back({txop::count, 1, {}, 400, ""});
        }
        // Two copies on hand, then a sale of five, confirmed.
        ops.push_back({txop::count, 3, {}, 20, ""});
        ops.push_back({txop::transaction, 3, {txkind::sale, 50}, 0, ""});
        std::filesystem::create_directory("live");
        std::filesystem::current_path("live");
        {
            bookstore s;
            ASSERT_TRUE(s.open().ok);
            for (int b = 0; b < kBooks; ++b) {
                bookrecord r = store_fixture::bookbytes(
                    {isbnof(b), "Counter book " + std::to_string(b), "", "", "9.99", "50", "5"});
                ASSERT_EQ(s.add(r).stored, 1);
            }
        }
        for (const char* f : {kTableFile, kIsbnIndexName, kTitleIndexName, kLogFile})
            initial[f] = storagetest::readall(f);
        storage::setiohook(&rec);
        {
            bookstore s;
            ASSERT_TRUE(s.open().ok);
            for (size_t n = 0; n < ops.size(); ++n) {
                const txop& o = ops[n];
                bookrecord key = store_fixture::bookbytes({isbnof(o.book)}), now;
                const int32_t recno = s.find(kIsbnField, key);
                ASSERT_TRUE(s.read(recno, now));
                if (o.what == txop::transaction) {
                    bookstore::transaction t;
                    t.kind = o.step.kind;
                    t.copies = o.step.copies;
                    t.confirmed = true;
                    bookstore::transacted r = s.transact(recno, isbnof(o.book), t);
                    ASSERT_EQ(r.done, 1) << r.text;
                } else {
                    bookrecord changed = o.what == txop::price
                                             ? withfield(now, 4, o.text)
                                             : withfield(now, 5, counttext(o.value));
                    ASSERT_EQ(s.change(recno, isbnof(o.book), changed).done, 1);
                }
                rec.log.push_back({op::returned, "", 0, {}, int(n)});
            }
        }
        storage::setiohook(nullptr);
        std::filesystem::current_path("..");
    }

    // The books and the log after the first p operations.
    void model(size_t p, std::vector<txbook>* books, std::vector<txrecord>* log) const {
        books->assign(kBooks, {});
        log->clear();
        for (size_t n = 0; n < p; ++n) {
            const txop& o = ops[n];
            txbook& b = (*books)[size_t(o.book)];
            std::string why;
            if (o.what == txop::transaction) {
                EXPECT_TRUE(applykind(o.step.kind, o.step.copies, &b.onhand, &b.onorder, &why));
                log->push_back({isbnof(o.book), o.step.kind, o.step.copies, b.onhand, b.onorder});
            } else if (o.what == txop::count) {
                b.onhand = {false, o.value};
                log->push_back({isbnof(o.book), txkind::count, o.value, b.onhand, b.onorder});
            } else {
                b.price = o.text;
            }
        }
    }

    // Whether the store in the current folder is as the model after p operations.
    bool asafter(size_t p, std::string* why) const {
        std::vector<txbook> books;
        std::vector<txrecord> log;
        model(p, &books, &log);
        bookstore s;
        if (!s.open().ok) return false;
        auto count = [](const bookrecord& r, int f) {
            countvalue v;
            v.blank = readcount(r.bytes + bookfields[f].offset, bookfields[f].width, &v.tenths) !=
                      countkind::number;
            return v;
        };
        for (int b = 0; b < kBooks; ++b) {
            bookrecord key = store_fixture::bookbytes({isbnof(b)}), r;
            if (!s.read(s.find(kIsbnField, key), r)) return false;
            const txbook& m = books[size_t(b)];
            const countvalue h = count(r, 5), o = count(r, 6);
            const std::string price = store_fixture::isbnof(store_fixture::bookbytes(
                {std::string(r.bytes + bookfields[4].offset, size_t(bookfields[4].width))}));
            if (h.tenths != m.onhand.tenths || o.tenths != m.onorder.tenths || price != m.price) {
                *why = "book " + std::to_string(b) + " is not as after " + std::to_string(p);
                return false;
            }
        }
        if (s.logcount() != int32_t(log.size())) {
            *why = std::to_string(s.logcount()) + " records in the log, " +
                   std::to_string(log.size()) + " after " + std::to_string(p);
            return false;
        }
        for (size_t n = 0; n < log.size(); ++n) {
            logrecord raw;
            logentry e;
            if (!s.readlogrecord(int32_t(n), raw) ||
                !readlog(reinterpret_cast<const unsigned char*>(raw.bytes), &e) ||
                e.isbn != log[n].isbn || e.kind != log[n].kind || e.copies != log[n].copies ||
                e.onhand.tenths != log[n].onhand.tenths ||
                e.onorder.tenths != log[n].onorder.tenths) {
                *why = "log record " + std::to_string(n) + " is not the model's";
                return false;
            }
        }
        return true;
    }

    // A restart on the images: the start-up repairs, the checker finds nothing, and the store
    // is as after the operations that returned, or one more.
    void restarttransactions(const std::map<std::string, bytes>& image, size_t returned, int run) {
        for (bool sealed : {false, true}) {
            SCOPED_TRACE(sealed ? "the files sealed as they are" : "the files as the crash left");
            const std::string dir = "state" + std::to_string(run) + (sealed ? "s" : "");
            std::filesystem::create_directory(dir);
            std::filesystem::current_path(dir);
            for (const auto& [f, data] : image) storagetest::writeall(f, data);
            if (sealed) crash_test::sealasleft();
            {
                bookstore s;
                bookstore::opening r = s.open();
                EXPECT_TRUE(r.ok) << r.text;
                for (const std::string& said : r.repaired)
                    for (const std::string& kind : crash_test::repairkinds(said))
                        ++repaired[kind + (sealed ? " (sealed)" : "")];
            }
            for (const storage::finding& f : storage::checkall(bookstoredesc()))
                ADD_FAILURE() << "after the start-up: " << f.line();
            std::string before, after;
            EXPECT_TRUE(asafter(returned, &before) ||
                        (returned < ops.size() && asafter(returned + 1, &after)))
                << before << "; " << after;
            ++checked;
            std::filesystem::current_path("..");
            std::filesystem::remove_all(dir);
        }
    }
};

TEST_F(TransactReplay, AKillAtAnyInstantLeavesTheBookAndItsTransactionBothOrNeither) {
    recordtransactions();
    const std::vector<op>& log = rec.log;
    std::mt19937 rng(17);
    std::map<std::string, bytes> image = initial;
    size_t done = 0;
    for (size_t i = 0; i <= log.size() && !HasFailure(); ++i) {
        std::map<std::string, bytes> cut = image;
        if (i < log.size() && log[i].what == op::write && !log[i].data.empty()) {
            op part = log[i];
            part.data.resize(rng() % part.data.size());
            applyto(cut, part);
        }
        SCOPED_TRACE("killed at operation " + std::to_string(i) + " of " +
                     std::to_string(log.size()));
        restarttransactions(cut, done, 2 + static_cast<int>(i));
        if (i == log.size()) break;
        if (log[i].what == op::returned) ++done;
        if (log[i].what == op::write || log[i].what == op::truncate || log[i].what == op::remove)
            applyto(image, log[i]);
    }
    summary("kill states of transactions", log.size() + 1);
}

class TransactPowerCut : public TransactReplay, public ::testing::WithParamInterface<size_t> {};

TEST_P(TransactPowerCut, LosesNoTransactionThatReturnedAndSplitsNone) {
    recordtransactions();
    const std::vector<op>& log = rec.log;
    const size_t block = GetParam();
    std::mt19937 rng(4444 + static_cast<unsigned>(block));
    const int made = states();
    for (int st = 0; st < made && !HasFailure(); ++st) {
        const size_t cutat = rng() % (log.size() + 1);
        size_t done = 0;
        std::map<std::string, bytes> image = powercut(
            initial, log, cutat, block, rng, [&](const op& o) { done += o.what == op::returned; });
        SCOPED_TRACE("crash state " + std::to_string(st) + ", cut at " + std::to_string(cutat) +
                     " of " + std::to_string(log.size()) + " operations, blocks of " +
                     std::to_string(block));
        restarttransactions(image, done, 100000 + st);
    }
    summary("power-cut states of transactions", static_cast<size_t>(made));
}

INSTANTIATE_TEST_SUITE_P(Blocks, TransactPowerCut, ::testing::Values(512, 4096));

}  // namespace
