// The store's two checks: every rule and every byte (checkall), and what a crash can touch
// on the files a program has just opened (checkopened). The repair is storerepair.cpp's.
#include "storage/storecheck.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <utility>

#include "storage/bytes.h"
#include "storage/changefile.h"
#include "storage/checkfindings.h"
#include "storage/datafile.h"
#include "storage/indexfile.h"
#include "storage/indexlist.h"
#include "storage/keyindex.h"
#include "storage/storeseal.h"
#include "storage/tableshape.h"

namespace storage {

using namespace check;

namespace {

// The last records whose keys the start-up check looks up.
constexpr int kLastRecords = 8;

std::string markertext(char marker) {
    if (marker == 'A') return "an insertion was interrupted (marker 'A')";
    if (marker == 'D') return "a removal was interrupted (marker 'D')";
    return format("an update was interrupted (marker %02llXh)", static_cast<unsigned char>(marker));
}

// The table as the indexes are checked against it.
struct tableview {
    const datafile& file;
    const tableshape& shape;
    const liverecords& live;
};

// The linked entries of one index against the table: each names a record within the table
// that is live, that no other entry names, and that holds the entry's key; and every live
// record is named. Given the entries one by one (the checker in list order, the start-up
// check in file order), then finish.
class entrymatch {
  public:
    // d is index x of the store the table's keys were read for.
    entrymatch(const tableview& table, const indexdesc& d, size_t x, findings* found)
        : table_(table), d_(d), found_(found) {
        usable_ = x < table.live.keys.size() && !table.live.keys[x].empty();
        if (usable_) keys_ = &table.live.keys[x];
    }

    void entry(int32_t recno, const char* key) {
        if (!usable_) return;
        if (recno < 0 || recno >= table_.shape.records) {
            stray(recno, format("the index names a record beyond the table's %lld records",
                                table_.shape.records));
        } else if (!table_.live.has(recno)) {
            stray(recno, "the index names a record that is not live");
        } else if (named_.has(recno)) {
            stray(recno, "the index names the record twice");
        } else {
            named_.set(recno);
            if (keydigest(key, d_.keylen) == (*keys_)[size_t(recno)]) return;
            // The record's key is read again only for a finding that is shown.
            char want[256] = {};
            std::string text;
            if (found_->shows(kind::index_strayentry, d_.path) && keyofrecord(recno, want)) {
                text = "the index holds " + keytext(key, d_.keylen) + " for the record's " +
                       keytext(want, d_.keylen);
            }
            stray(recno, std::move(text));
        }
    }

    void finish() {
        if (!usable_) return;
        for (int64_t r = 0; r < table_.shape.records; ++r) {
            if (!table_.live.has(r) || named_.has(r)) continue;
            char key[256] = {};
            if (found_->shows(kind::index_missingkey, d_.path)) keyofrecord(r, key);
            found_->add(kind::index_missingkey, d_.path, r,
                        "record's key " + keytext(key, d_.keylen) + " is not in the index");
        }
    }

  private:
    void stray(int64_t recno, std::string text) {
        found_->add(kind::index_strayentry, d_.path, recno, std::move(text));
    }
    // Record r's key as the index holds it, for a finding's text.
    bool keyofrecord(int64_t r, char* key) const {
        const dbf::layout& t = table_.shape.layout;
        std::vector<unsigned char> rec(t.reclen());
        if (!table_.file.read(t.recoffset(r), rec.data(), rec.size())) return false;
        recordkey(t, rec.data(), d_.field, d_.keylen, key);
        return true;
    }

    const tableview& table_;
    const indexdesc& d_;
    findings* found_;
    bool usable_ = false;
    const std::vector<uint64_t>* keys_ = nullptr;
    liverecords named_;
};

// The format byte and end byte of an index's header.
void headerbytes(const indexdesc& d, const unsigned char* h, findings* found) {
    for (std::string& fault : headerbytefaults(h)) {
        found->add(kind::index_header, d.path, -1, std::move(fault));
    }
}

// The index file of d opened for reading and its header read into h; false, with the
// finding, when it is missing, cannot be read, or is no index of these keys.
bool openindexfile(const indexdesc& d, datafile* file, unsigned char* h, findings* found) {
    if (!file->open(d.path.c_str(), false)) {
        if (file->error() == ENOENT) {
            found->add(kind::index_missing, d.path, -1, "missing");
        } else {
            found->add(kind::index_unreadable, d.path, -1, errortext(file->error()));
        }
        return false;
    }
    if (!file->read(0, h, kIndexHeader)) {
        if (file->error() != 0) {
            found->add(kind::index_unreadable, d.path, -1, errortext(file->error()));
        } else {
            found->add(kind::index_short, d.path, -1, "the file is shorter than an index's header");
        }
        return false;
    }
    if (get16(h + kIndexKeyLength) != d.keylen) {
        found->add(kind::index_keylength, d.path, -1,
                   format("key length %lld, expected %lld", get16(h + kIndexKeyLength), d.keylen));
        return false;
    }
    return true;
}

// The header's own bytes, its marker, and its slot count against the file's length.
void checkheader(const indexdesc& d, const unsigned char* h, int64_t size, findings* found) {
    headerbytes(d, h, found);
    if (h[kIndexMarker] != ' ') {
        found->add(kind::index_interrupted, d.path, -1,
                   markertext(static_cast<char>(h[kIndexMarker])));
    }
    const int32_t slots = get32(h + kIndexSlots);
    if (!slotsfit(slots, size, d.keylen)) {
        const entryspan span = entriesin(size, d.keylen);
        found->add(kind::index_length, d.path, -1,
                   format("the header counts %lld slots, the file holds %lld entries and %lld "
                          "bytes over",
                          slots, span.held, span.over));
    }
}

// A fault of the list as its finding.
void listfinding(const indexdesc& d, const listfault& f, const char* keyat, const char* keybefore,
                 findings* found) {
    using lf = listfault::kind;
    switch (f.what) {
        case lf::outside:
            found->add(kind::index_list, d.path, f.at,
                       format(f.at < 0 ? "the first bucket's head %lld is outside the file"
                                       : "next %lld is outside the file",
                              f.stored));
            break;
        case lf::loop:
            found->add(kind::index_list, d.path, f.at,
                       format("next %lld leads back into the list", f.stored));
            break;
        case lf::prev:
            found->add(kind::index_list, d.path, f.at,
                       format("prev is %lld, the entry before it is %lld", f.stored, f.walked));
            break;
        case lf::order:
            found->add(kind::index_order, d.path, f.at,
                       "key " + keytext(keyat, d.keylen) + " is out of order after " +
                           keytext(keybefore, d.keylen));
            break;
        case lf::directory:
            found->add(kind::index_directory, d.path, -1,
                       format("bucket %02llXh names %lld..%lld", f.bucket, f.stored, f.storedtail) +
                           format(", the list %lld..%lld", f.walked, f.walkedtail));
            break;
        case lf::keycount:
            found->add(
                kind::index_keycount, d.path, -1,
                format("the header counts %lld keys, the list holds %lld", f.stored, f.walked));
            break;
        case lf::unlinked:
            found->add(kind::index_unlinked, d.path, f.at, "off the list but has links");
            break;
    }
}

// The entries of an index file, each read where it is needed: in the mapping, or from the file
// into a buffer of its own, so that the check never holds the whole file in memory (a checker
// under a limit of its address space maps nothing).
class entryreader {
  public:
    // Buffers: two for the keys compared in turn, one for the entry visited, two for a fault's
    // keys.
    static constexpr int kSlots = 5;
    entryreader(const datafile& file, size_t keylen) : file_(file), keylen_(keylen) {
        for (auto& b : buf_) b.resize(entrysize(keylen));
    }
    // Entry e's bytes, valid until slot is read into again; zero bytes when it cannot be read.
    const unsigned char* at(int32_t e, int slot) {
        const int64_t where = entryoffset(e, keylen_);
        if (const unsigned char* p = file_.bytes(where, entrysize(keylen_))) return p;
        std::vector<unsigned char>& b = buf_[slot];
        if (!file_.read(where, b.data(), b.size())) {
            std::fill(b.begin(), b.end(), 0);
            if (err_ == 0) err_ = file_.error() != 0 ? file_.error() : EIO;
        }
        return b.data();
    }
    // Entry e's key, in slot.
    const char* key(int32_t e, int slot) {
        return reinterpret_cast<const char*>(at(e, slot) + kEntryKey);
    }
    // The error of the first read that failed, or 0.
    int error() const { return err_; }

  private:
    const datafile& file_;
    size_t keylen_;
    std::vector<unsigned char> buf_[kSlots];
    int err_ = 0;
};

// The list of the entries the file holds whole (n of them), walked and checked; each listed
// entry, in list order, also to match. False when the entries could not be read.
bool checklinks(const indexdesc& d, const unsigned char* h, const datafile& file, int32_t n,
                entrymatch* match, findings* found) {
    // The links straight from the mapping where the file is mapped (the walk and the keys'
    // order go here and there: the mapping stays advised as random), else read a piece at a
    // time.
    entrylinks links;
    const size_t bytes = static_cast<size_t>(std::max(n, 0)) * entrysize(d.keylen);
    if (const unsigned char* p = n > 0 ? file.bytes(kIndexHeader, bytes) : nullptr) {
        links.next.reserve(size_t(n));
        links.prev.reserve(size_t(n));
        links.bucket.reserve(size_t(n));
        addlinks(p, static_cast<size_t>(n), d.keylen, &links);
    } else if (!readlinks(file, d.keylen, n, &links)) {
        return false;
    }
    entryreader entries(file, d.keylen);
    int turn = 0;
    auto key = [&](int32_t e) { return entries.key(e, turn ^= 1); };
    int32_t heads[256], tails[256];
    for (int b = 0; b < 256; ++b) {
        heads[b] = indexhead(h, b);
        tails[b] = indextail(h, b);
    }
    const listwalk walk = walklist(links.next, listhead(heads));
    const listsource index{links, heads, tails, get32(h + kIndexKeys), key, d.keylen};
    checklist(
        index, walk,
        [&](const listfault& f) {
            const bool keyed = f.what == listfault::kind::order;
            listfinding(d, f, keyed ? entries.key(f.at, 3) : nullptr,
                        keyed ? entries.key(static_cast<int32_t>(f.walked), 4) : nullptr, found);
            return true;
        },
        [&](int32_t e) {
            if (match == nullptr) return;
            const idxnode node = decode(entries.at(e, 2), e, d.keylen);
            match->entry(node.recno, node.key);
        });
    errno = entries.error();
    return entries.error() == 0;
}

// Record r's key in index d, read from the table.
bool readkey(const tableview& table, const indexdesc& d, int64_t r, char* key) {
    const dbf::layout& t = table.shape.layout;
    std::vector<unsigned char> rec(t.reclen());
    if (!table.file.read(t.recoffset(r), rec.data(), rec.size())) return false;
    recordkey(t, rec.data(), d.field, d.keylen, key);
    return true;
}

// "records 3 and 7", "records 3, 7 and 9".
std::string recordlist(const std::vector<int64_t>& recs) {
    std::string s = "records ";
    for (size_t i = 0; i < recs.size(); ++i) {
        if (i > 0) s += i + 1 == recs.size() ? " and " : ", ";
        s += std::to_string(recs[i]);
    }
    return s;
}

// Live records that share a key of index d (x of the store) where a key is one book's: one
// finding for each such key, naming every record that holds it. The digests of the keys
// find the candidates; the keys themselves, read again, decide.
void duplicatekeys(const tableview& table, const indexdesc& d, size_t x, findings* found) {
    if (!d.unique || x >= table.live.keys.size() || table.live.keys[x].empty()) return;
    const std::vector<uint64_t>& keys = table.live.keys[x];
    std::vector<std::pair<uint64_t, int64_t>> bykey;
    for (int64_t r = 0; r < table.shape.records; ++r) {
        if (table.live.has(r)) bykey.emplace_back(keys[size_t(r)], r);
    }
    std::sort(bykey.begin(), bykey.end());
    for (size_t i = 0; i < bykey.size();) {
        size_t j = i + 1;
        while (j < bykey.size() && bykey[j].first == bykey[i].first) ++j;
        if (j - i > 1) {
            std::map<std::string, std::vector<int64_t>> same;
            for (size_t k = i; k < j; ++k) {
                char key[256] = {};
                if (readkey(table, d, bykey[k].second, key)) {
                    same[std::string(key, d.keylen)].push_back(bykey[k].second);
                }
            }
            for (const auto& [key, recs] : same) {
                if (recs.size() < 2) continue;
                found->add(
                    kind::index_duplicate, d.path, recs.front(),
                    "live " + recordlist(recs) + " share the key " + keytext(key.data(), d.keylen));
            }
        }
        i = j;
    }
}

// Every rule of one index file, and its keys against the table's.
void checkindex(const indexdesc& d, size_t x, const tableview* table, findings* found) {
    datafile file;
    unsigned char h[kIndexHeader];
    if (!openindexfile(d, &file, h, found)) return;
    checkheader(d, h, file.size(), found);
    const int32_t n = entriesin(file.size(), d.keylen).held;
    std::optional<entrymatch> match;
    if (table != nullptr) {
        const int32_t keycount = get32(h + kIndexKeys);
        if (static_cast<int64_t>(keycount) != table->live.count) {
            found->add(kind::index_records, d.path, -1,
                       format("%lld keys for %lld live records", keycount, table->live.count));
        }
        match.emplace(*table, d, x, found);
    }
    if (!checklinks(d, h, file, n, match ? &*match : nullptr, found)) {
        found->add(kind::index_unreadable, d.path, -1,
                   errortext(file.error() != 0 ? file.error() : errno));
        return;
    }
    if (match) match->finish();
    if (table != nullptr) duplicatekeys(*table, d, x, found);
}

// The whole list of index d, its key order included, without the table: for an index whose
// open took its own seal for the key order while the store's seal does not hold (the seal
// may have come with a copy of another file).
void checklistwhole(const indexdesc& d, findings* found) {
    datafile file;
    unsigned char h[kIndexHeader];
    if (!openindexfile(d, &file, h, found)) return;
    const int32_t n = entriesin(file.size(), d.keylen).held;
    if (!checklinks(d, h, file, n, nullptr, found)) {
        found->add(kind::index_unreadable, d.path, -1,
                   errortext(file.error() != 0 ? file.error() : errno));
    }
}

// The linked entries of an index that opened as a consistent one, in file order, against
// the table.
bool matchentries(const indexdesc& d, size_t x, const keyindex& k, const tableview& table,
                  findings* found) {
    datafile file;
    if (!file.open(d.path.c_str(), false)) return false;
    entrymatch match(table, d, x, found);
    if (!eachentry(file, d.keylen, 0, k.slotcount(), [&](int32_t e, const unsigned char* bytes) {
            const idxnode node = decode(bytes, e, d.keylen);
            if (k.linked(node)) match.entry(node.recno, node.key);
        })) {
        return false;
    }
    match.finish();
    return true;
}

// Whether index k holds record recno under key (the newest of equal keys comes first).
bool holdsrecord(keyindex& k, const char* key, int32_t recno) {
    idxnode n = k.find(key, idxnode{}, 0, 0);
    for (int32_t guard = k.keycount(); guard >= 0; --guard) {
        if (k.getstatus() != keyindex::kStatusOk && k.getstatus() != keyindex::kStatusEnd) {
            return false;
        }
        if (n.recno == recno) return true;
        if (k.getstatus() == keyindex::kStatusEnd) return false;
        n = k.find(key, n, 0, 1);
    }
    return false;
}

// Whether entry e of index k (its file d) holds record recno under key, and is linked.
bool entryholds(const indexdesc& d, const keyindex& k, int32_t e, const char* key, int32_t recno) {
    if (e < 0) return false;
    datafile file;
    unsigned char raw[255 + kEntryLinks];
    if (!file.open(d.path.c_str(), false) ||
        !file.read(entryoffset(e, d.keylen), raw, entrysize(d.keylen))) {
        return false;
    }
    const idxnode node = decode(raw, e, d.keylen);
    return node.recno == recno && std::memcmp(node.key, key, d.keylen) == 0 && k.linked(node);
}

// What the start-up check looks at of each opened index: it is there, its header's bytes and
// marker, the consistency its open found, its key count against the live records.
void checkopenedindex(const indexdesc& d, const keyindex* k, int64_t live, findings* found) {
    if (k == nullptr) {
        found->add(kind::index_missing, d.path, -1, "missing");
        return;
    }
    datafile index;
    unsigned char h[kIndexHeader];
    if (index.open(d.path.c_str(), false) && index.read(0, h, kIndexHeader)) {
        headerbytes(d, h, found);
    }
    if (k->marker() != ' ') {
        found->add(kind::index_interrupted, d.path, -1, markertext(k->marker()));
    }
    if (!k->viewed()) {
        found->add(kind::index_list, d.path, -1, "the entries do not form a consistent index");
        return;
    }
    if (static_cast<int64_t>(k->keycount()) != live) {
        found->add(kind::index_records, d.path, -1,
                   format("%lld keys for %lld live records", k->keycount(), live));
    }
}

// The keys of the last live records, in every index that is otherwise sound. The index's
// last entries hold the last records when books were only ever added: then reading those
// entries tells it, without a search through the index (which would bring pages of a large
// file into memory at every start).
void checklastrecords(const storedesc& store, const std::vector<keyindex*>& indexes,
                      const datafile& file, const tableshape& t, findings* found) {
    std::vector<unsigned char> rec(t.layout.reclen());
    int looked = 0;
    for (int64_t r = t.records - 1; r >= 0 && looked < kLastRecords; --r) {
        if (!file.read(t.layout.recoffset(r), rec.data(), rec.size())) break;
        if (rec[0] != dbf::kLive) continue;
        for (size_t x = 0; x < store.indexes.size(); ++x) {
            const indexdesc& d = store.indexes[x];
            keyindex* k = x < indexes.size() ? indexes[x] : nullptr;
            if (k == nullptr || !k->viewed() || found->any(d.path) || !hasfield(t, d)) continue;
            char key[256] = {};
            recordkey(t.layout, rec.data(), d.field, d.keylen, key);
            if (!entryholds(d, *k, k->slotcount() - 1 - looked, key, static_cast<int32_t>(r)) &&
                !holdsrecord(*k, key, static_cast<int32_t>(r))) {
                found->add(kind::index_missingkey, d.path, r,
                           "record's key " + keytext(key, d.keylen) + " is not in the index");
            }
        }
        ++looked;
    }
}

// The last live records an append may have left torn (tornwatch), where the records are not
// read whole: a sealed table's.
void checklasttorn(const datafile& file, const tableshape& t, findings* found) {
    tornwatch watch(t.layout);
    const int64_t from = std::max<int64_t>(0, t.records - kLastRecords - 1);
    dbf::eachrecord(file, t.layout, from, t.records, [&](int64_t r, const unsigned char* rec) {
        if (const int64_t torn = watch.see(r, rec); torn >= 0) {
            found->add(kind::table_torn, file.path(), torn,
                       "torn: the disk took only part of its append (marked deleted)");
        }
    });
}

// A further table of the store (a log: storedesc::tables), checked as the table is: its shape
// and, unless `trusted` finds it sealed as a clean close left it inside a sealed store, every
// record's flag. A missing one is no finding: the writer makes it anew, empty.
void checkfurthertable(const storedesc& store, const std::string& path, bool opened,
                       findings* found) {
    datafile file;
    if (!file.open(path.c_str(), false)) {
        if (file.error() != ENOENT)
            found->add(kind::table_unreadable, path, -1, errortext(file.error()));
        return;
    }
    const tableshape t = examine(file, found, path);
    if (!t.usable) return;
    const bool trusted = opened && t.endmarker && t.layout.count() == t.records &&
                         file.sealed(dbf::tableseal(t.layout.header)) && storesealed(store);
    liverecords live;
    if (!trusted) scanrecords(file, t, path, nullptr, &live, found);
}

}  // namespace

std::vector<finding> checkall(const storedesc& store) {
    findings found;
    datafile file;
    if (!file.open(store.table.c_str(), false)) {
        if (file.error() == ENOENT) {
            found.add(kind::table_missing, store.table, -1, "missing");
        } else {
            found.add(kind::table_unreadable, store.table, -1, errortext(file.error()));
        }
        return found.take();
    }
    tableshape t = examine(file, &found, store.table);
    liverecords live;
    bool scanned = t.usable && scanrecords(file, t, store.table, &store, &live, &found);
    const tableview table{file, t, live};
    for (size_t x = 0; x < store.indexes.size(); ++x) {
        checkindex(store.indexes[x], x, scanned ? &table : nullptr, &found);
    }
    for (const std::string& further : store.tables)
        checkfurthertable(store, further, false, &found);
    std::vector<finding> out = found.take();
    checkjournal(store, &out);
    return out;
}

namespace {

std::vector<finding> checkopenedfiles(const storedesc& store,
                                      const std::vector<keyindex*>& indexes) {
    findings found;
    datafile file;
    if (!file.open(store.table.c_str(), false)) {
        found.add(kind::table_unreadable, store.table, -1, errortext(file.error()));
        return found.take();
    }
    tableshape t = examine(file, &found, store.table);
    if (!t.usable) return found.take();

    // The records are read only when the files do not show what they hold already: a
    // sealed table, and sealed indexes whose key counts equal its live records, the count
    // less the deleted records its seal covers (storage/tablefile.h T4).
    // In 64 bits: a count read from a damaged file may be any 32-bit number.
    const int64_t deleted = indexes.empty() || indexes[0] == nullptr
                                ? 0
                                : int64_t(t.layout.count()) - indexes[0]->keycount();
    // Or kept in step by the writers' sessions, whose changes were whole but the last.
    const bool bounded = deleted >= 0 && deleted <= INT32_MAX;
    bool trusted = bounded && t.endmarker && t.layout.count() == t.records &&
                   (store.kept || (storesealed(store) &&
                                   file.sealed(dbf::tableseal(t.layout.header, int32_t(deleted)))));
    for (keyindex* k : indexes) {
        trusted = trusted && k != nullptr && (store.kept || k->sealed()) &&
                  k->keycount() == int64_t(t.layout.count()) - deleted;
    }
    liverecords live;
    if (trusted) {
        live.count = t.records - deleted;
        checklasttorn(file, t, &found);
    } else if (!scanrecords(file, t, store.table, &store, &live, &found)) {
        return found.take();
    }
    for (size_t x = 0; x < store.indexes.size(); ++x) {
        checkopenedindex(store.indexes[x], x < indexes.size() ? indexes[x] : nullptr, live.count,
                         &found);
    }
    if (found.any(store.table)) return found.take();

    if (trusted) {
        checklastrecords(store, indexes, file, t, &found);
        return found.take();
    }
    // A store that is not as a clean close left it may have been changed by another program
    // (a price edited in a spreadsheet, an ISBN too), or a file of it restored alone: every
    // entry against its record, the key order of an index whose own seal the open took,
    // and no two live books of one key.
    const tableview table{file, t, live};
    for (size_t x = 0; x < store.indexes.size(); ++x) {
        const indexdesc& d = store.indexes[x];
        keyindex* k = x < indexes.size() ? indexes[x] : nullptr;
        if (k == nullptr || !k->viewed() || found.any(d.path)) continue;
        if (k->sealed() && !filesealed(store, d.path)) checklistwhole(d, &found);
        if (!found.any(d.path) && !matchentries(d, x, *k, table, &found)) {
            found.add(kind::index_list, d.path, -1, "the entries cannot be read");
        }
        duplicatekeys(table, d, x, &found);
    }
    return found.take();
}

}  // namespace

bool indexcovers(const storedesc& store, size_t x, const keyindex& k) {
    if (x >= store.indexes.size()) return false;
    datafile file;
    if (!file.open(store.table.c_str(), false)) return false;
    findings found;
    const tableshape t = examine(file, &found, store.table);
    if (!t.usable) return false;
    const storedesc one{store.table, {store.indexes[x]}};
    liverecords live;
    if (!scanrecords(file, t, store.table, &one, &live, &found)) return false;
    const tableview table{file, t, live};
    if (!matchentries(one.indexes[0], 0, k, table, &found)) return false;
    for (const finding& f : found.take()) {
        if (f.what == kind::index_missingkey) return false;
    }
    return true;
}

bool indexholdslast(const storedesc& store, size_t x, keyindex& k) {
    if (x >= store.indexes.size()) return false;
    const indexdesc& d = store.indexes[x];
    datafile file;
    dbf::layout t;
    if (!file.open(store.table.c_str(), false) || readlayout(file, &t) != dbf::readresult::ok ||
        d.field < 1 || d.field > int(t.fields.size()) || t.reclen() == 0) {
        return false;
    }
    const int64_t records = std::min<int64_t>(t.count(), t.recordsin(file.size()));
    std::vector<unsigned char> rec(t.reclen());
    int looked = 0;
    for (int64_t r = records - 1; r >= 0 && looked < kLastRecords; --r) {
        if (!file.read(t.recoffset(r), rec.data(), rec.size())) return false;
        if (rec[0] == dbf::kDeleted) continue;
        char key[256] = {};
        recordkey(t, rec.data(), d.field, d.keylen, key);
        if (!holdsrecord(k, key, static_cast<int32_t>(r))) return false;
        ++looked;
    }
    return true;
}

// A change a crash interrupted is found beside what else the files show: the repair
// finishes it once it has repaired them.
std::vector<finding> checkopened(const storedesc& store, const std::vector<keyindex*>& indexes) {
    std::vector<finding> out = checkopenedfiles(store, indexes);
    findings further;
    for (const std::string& path : store.tables) checkfurthertable(store, path, true, &further);
    for (finding& f : further.take()) out.push_back(std::move(f));
    checkjournal(store, &out);
    return out;
}

}  // namespace storage
