#include "storage/storecheck.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <utility>

#include "storage/aside.h"
#include "storage/bytes.h"
#include "storage/datafile.h"
#include "storage/idxnode.h"
#include "storage/indexbuild.h"
#include "storage/indexshape.h"
#include "storage/keyindex.h"
#include "storage/tablefile.h"

namespace storage {

namespace {

using kind = finding::kind;

// Findings of one kind beyond this many are summed up in one more line.
constexpr int kShownPerKind = 20;
// The last records whose keys the start-up check looks up.
constexpr int kLastRecords = 8;

std::string format(const char* fmt, long long a = 0, long long b = 0, long long c = 0) {
    char buf[200];
    std::snprintf(buf, sizeof buf, fmt, a, b, c);
    return buf;
}

std::string basename(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Collects findings, at most kShownPerKind of each kind and file, then one line that says
// how many more there were.
class findings {
  public:
    void add(kind k, const std::string& file, int64_t where, std::string text) {
        int& n = seen_[{static_cast<int>(k), file}];
        if (++n <= kShownPerKind) list_.push_back({k, basename(file), where, std::move(text)});
    }
    // The findings in the order found, each summing-up line right after the last line of
    // its kind.
    std::vector<finding> take() {
        std::vector<finding> out;
        for (size_t i = 0; i < list_.size(); ++i) {
            out.push_back(std::move(list_[i]));
            const finding& f = out.back();
            bool last = true;
            for (size_t j = i + 1; j < list_.size() && last; ++j) {
                last = !(list_[j].what == f.what && list_[j].file == f.file);
            }
            if (!last) continue;
            for (const auto& [key, n] : seen_) {
                if (n > kShownPerKind && static_cast<kind>(key.first) == f.what &&
                    basename(key.second) == f.file) {
                    out.push_back({f.what, f.file, -1,
                                   format("%lld more of the kind above", n - kShownPerKind)});
                }
            }
        }
        list_.clear();
        return out;
    }
    // Whether one more finding of this kind on this file would be shown.
    bool shows(kind k, const std::string& file) const {
        auto at = seen_.find({static_cast<int>(k), file});
        return at == seen_.end() || at->second < kShownPerKind;
    }
    bool any(const std::string& file) const {
        for (const finding& f : list_)
            if (f.file == basename(file)) return true;
        return false;
    }

  private:
    std::vector<finding> list_;
    std::map<std::pair<int, std::string>, int> seen_;
};

std::string markertext(char marker) {
    if (marker == 'A') return "an insertion was interrupted (marker 'A')";
    if (marker == 'D') return "a removal was interrupted (marker 'D')";
    return format("an update was interrupted (marker %02llXh)", static_cast<unsigned char>(marker));
}

// What a table file holds, as far as its header and length tell. Its records are the
// counted ones the file holds whole and, behind them, those up to the last whose flag is
// ' ' or '*' (an interrupted append, another program's): a dBASE reader reads them all. The
// bytes after them, the tail, are the end marker alone in a sound table; anything else
// there (a partial record, zero bytes a file system or a copy left) is no record.
struct tableshape {
    bool usable = false;  // a dBASE III header whose descriptors make its lengths
    dbf::layout layout;
    int64_t size = 0;
    int64_t whole = 0;       // whole records the file holds after the header
    int64_t records = 0;     // the table's records, as above
    int64_t tailat = 0;      // where the tail begins
    int64_t tail = 0;        // its length
    bool endmarker = false;  // the tail is the one byte 1Ah
    bool zerotail = false;   // the tail is blank (see blank)

    int64_t offset(int64_t recno) const {
        return layout.headerlen() + recno * static_cast<int64_t>(layout.reclen());
    }
};

bool isflag(unsigned char c) {
    return c == dbf::kLive || c == dbf::kDeleted;
}

bool allzero(const unsigned char* p, size_t n) {
    return std::all_of(p, p + n, [](unsigned char c) { return c == 0; });
}

// Zero bytes, or an end marker and zero bytes: what a file system or a copy leaves in a
// file made longer than its data.
bool blank(const unsigned char* p, size_t n) {
    return n == 0 || ((p[0] == 0 || p[0] == dbf::kEndMarker) && allzero(p + 1, n - 1));
}

tableshape examine(const datafile& file, findings* out, const std::string& path) {
    tableshape t;
    t.size = file.size();
    switch (dbf::readlayout(file, &t.layout)) {
        case dbf::readresult::ok:
            break;
        case dbf::readresult::unreadable:
            out->add(kind::table_unreadable, path, -1, std::strerror(file.error()));
            return t;
        case dbf::readresult::shortheader:
            out->add(kind::table_header, path, -1, "the file is shorter than a table's header");
            return t;
        case dbf::readresult::badlength:
            out->add(kind::table_header, path, -1,
                     format("header length %lld does not fit the file", t.layout.headerlen()));
            return t;
        case dbf::readresult::noterminator:
            out->add(kind::table_header, path, -1, "no 0Dh after the field descriptors");
            return t;
    }
    if (t.layout.header[dbf::kVersion] != 3) {
        out->add(kind::table_header, path, -1,
                 format("version byte %02llXh, not a dBASE III table", t.layout.header[0]));
        return t;
    }
    if (std::string fault = dbf::layoutfault(t.layout); !fault.empty()) {
        out->add(kind::table_header, path, -1, fault);
        return t;
    }
    const int64_t reclen = t.layout.reclen();
    t.whole = (t.size - t.layout.headerlen()) / reclen;
    t.records = std::clamp<int64_t>(t.layout.count(), 0, t.whole);
    // Behind the counted records: the last one with a record's flag, and the last that is
    // not zero bytes (or an end marker and zero bytes).
    int64_t dirty = -1;
    auto record = [&](int64_t r, const unsigned char* rec) {
        if (isflag(rec[0])) t.records = r + 1;
        if (!blank(rec, static_cast<size_t>(reclen))) dirty = r;
    };
    // A hole of a sparse file holds blank records only: it is skipped, not read.
    const int64_t piece = std::max<int64_t>(1, (int64_t(1) << 20) / reclen);
    for (int64_t r = t.records; r < t.whole;) {
        const int64_t data = file.dataafter(t.offset(r));
        const int64_t skip = (data - t.layout.headerlen()) / reclen;
        if (skip > r) {
            r = std::min(skip, t.whole);
            continue;
        }
        const int64_t to = std::min(r + piece, t.whole);
        if (!dbf::eachrecord(file, t.layout, r, to, record)) {
            out->add(kind::table_unreadable, path, -1, std::strerror(file.error()));
            return t;
        }
        r = to;
    }
    t.tailat = t.offset(t.records);
    t.tail = t.size - t.tailat;
    std::vector<unsigned char> rest(static_cast<size_t>(t.size - t.offset(t.whole)));
    if (!file.read(t.offset(t.whole), rest.data(), rest.size())) {
        out->add(kind::table_unreadable, path, -1, std::strerror(file.error()));
        return t;
    }
    t.zerotail = t.tail > 1 && dirty < t.records && blank(rest.data(), rest.size());
    unsigned char last = 0;
    t.endmarker = t.tail == 1 && file.read(t.tailat, &last, 1) && last == dbf::kEndMarker;
    t.usable = true;

    if (t.layout.header[dbf::kTransaction] == 1) {
        out->add(kind::table_interrupted, path, -1, "an update was interrupted (byte 14 is 1)");
    }
    if (t.tail == 0) {
        out->add(kind::table_endmarker, path, -1, "no end marker (1Ah) after the last record");
    } else if (!t.endmarker && t.tail < reclen) {
        out->add(kind::table_partial, path, t.records,
                 format("a partial record of %lld bytes after the last whole one", t.tail));
    } else if (!t.endmarker) {
        out->add(kind::table_tail, path, t.records,
                 format("%lld bytes after the last record hold no record", t.tail) +
                     (t.zerotail ? " (zero bytes)" : ""));
    }
    if (t.layout.count() != t.records) {
        out->add(kind::table_count, path, -1,
                 format("the header counts %lld records, the file holds %lld whole",
                        t.layout.count(), t.records));
    }
    return t;
}

// The live records of a table, one bit each; and, when asked for, a digest of each live
// record's key in each index (keydigest), so that the index entries are compared
// with the records in one pass over each file, without the records' keys in memory or the
// table read again.
struct liverecords {
    int64_t count = 0;
    std::vector<uint64_t> bits;
    std::vector<std::vector<uint64_t>> keys;  // [index][record]
    bool has(int64_t r) const {
        const size_t i = static_cast<size_t>(r);
        return i / 64 < bits.size() && ((bits[i / 64] >> (i % 64)) & 1) != 0;
    }
    void set(int64_t r) {
        const size_t i = static_cast<size_t>(r);
        if (bits.size() <= i / 64) bits.resize(i / 64 + 1);
        bits[i / 64] |= uint64_t(1) << (i % 64);
    }
};

// Whether index d names a field of the table.
bool hasfield(const tableshape& t, const indexdesc& d) {
    return d.field >= 1 && d.field <= static_cast<int>(t.layout.fields.size());
}

// A 64-bit digest of a key, sixteen bytes at a time in two lanes: two keys that differ have
// the same one about once in 2^64 comparisons.
uint64_t keydigest(const char* key, size_t keylen) {
    constexpr uint64_t kOdd1 = 0xFF51AFD7ED558CCDull, kOdd2 = 0xC4CEB9FE1A85EC53ull;
    uint64_t a = 0x9E3779B97F4A7C15ull ^ keylen, b = 0x2545F4914F6CDD1Dull;
    size_t i = 0;
    for (; i + 16 <= keylen; i += 16) {
        uint64_t w0, w1;
        std::memcpy(&w0, key + i, 8);
        std::memcpy(&w1, key + i + 8, 8);
        a = (a ^ w0) * kOdd1;
        b = (b ^ w1) * kOdd2;
    }
    unsigned char rest[16] = {};
    for (size_t j = 0; i + j < keylen; ++j) rest[j] = static_cast<unsigned char>(key[i + j]);
    uint64_t w0, w1;
    std::memcpy(&w0, rest, 8);
    std::memcpy(&w1, rest + 8, 8);
    a = (a ^ w0) * kOdd1;
    b = (b ^ w1) * kOdd2;
    uint64_t h = a ^ ((b << 31) | (b >> 33));
    h ^= h >> 33;
    h *= kOdd1;
    return h ^ (h >> 33);
}

// Reads every record once: the live ones (with the digests of their keys in the indexes of
// `keysof`, when given), and a finding for each flag byte neither ' ' nor '*'.
bool scanrecords(const datafile& file, const tableshape& t, const std::string& path,
                 const storedesc* keysof, liverecords* live, findings* found) {
    live->bits.assign(static_cast<size_t>((t.records + 63) / 64), 0);
    live->keys.assign(keysof != nullptr ? keysof->indexes.size() : 0, {});
    for (size_t x = 0; x < live->keys.size(); ++x) {
        if (hasfield(t, keysof->indexes[x])) live->keys[x].assign(size_t(t.records), 0);
    }
    auto record = [&](int64_t recno, const unsigned char* rec) {
        if (rec[0] == dbf::kLive) {
            ++live->count;
            live->set(recno);
            for (size_t x = 0; x < live->keys.size(); ++x) {
                if (live->keys[x].empty()) continue;
                const indexdesc& d = keysof->indexes[x];
                char key[256];
                keyof(rec + 1 + t.layout.fieldoffset(d.field), t.layout.fieldlength(d.field),
                      d.keylen, key);
                live->keys[x][size_t(recno)] = keydigest(key, d.keylen);
            }
        } else if (rec[0] != dbf::kDeleted) {
            found->add(kind::table_flag, path, recno,
                       format("flag byte %02llXh is neither ' ' nor '*'", rec[0]));
        }
    };
    if (!dbf::eachrecord(file, t.layout, t.records, record)) {
        found->add(kind::table_unreadable, path, -1, std::strerror(file.error()));
        return false;
    }
    return true;
}

std::string keytext(const char* key, size_t keylen) {
    std::string s(key, strnlen(key, keylen));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return "\"" + s + "\"";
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
        if (usable_) {
            keys_ = &table.live.keys[x];
            at_ = 1 + table.shape.layout.fieldoffset(d.field);
            len_ = table.shape.layout.fieldlength(d.field);
        }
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
            if (found_->shows(kind::index_strayentry, d_.path) && recordkey(recno, want)) {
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
            if (found_->shows(kind::index_missingkey, d_.path)) recordkey(r, key);
            found_->add(kind::index_missingkey, d_.path, r,
                        "record's key " + keytext(key, d_.keylen) + " is not in the index");
        }
    }

  private:
    void stray(int64_t recno, std::string text) {
        found_->add(kind::index_strayentry, d_.path, recno, std::move(text));
    }
    // Record r's key as an insertion stores it, for a finding's text.
    bool recordkey(int64_t r, char* key) const {
        unsigned char field[256];
        if (!table_.file.read(table_.shape.offset(r) + static_cast<int64_t>(at_), field, len_)) {
            return false;
        }
        keyof(field, len_, d_.keylen, key);
        return true;
    }

    const tableview& table_;
    const indexdesc& d_;
    findings* found_;
    bool usable_ = false;
    const std::vector<uint64_t>* keys_ = nullptr;
    size_t at_ = 0, len_ = 0;
    liverecords named_;
};

// The format byte and end byte of an index's header.
void headerbytes(const indexdesc& d, const unsigned char* h, findings* found) {
    for (std::string& fault : headerbytefaults(h)) {
        found->add(kind::index_header, d.path, -1, std::move(fault));
    }
}

// Every rule of one index file, and its keys against the table's.
void checkindex(const indexdesc& d, size_t x, const tableview* table, findings* found) {
    datafile file;
    if (!file.open(d.path.c_str(), false)) {
        if (file.error() == ENOENT) {
            found->add(kind::index_missing, d.path, -1, "missing");
        } else {
            found->add(kind::index_unreadable, d.path, -1, errortext(file.error()));
        }
        return;
    }
    unsigned char h[kIndexHeader];
    if (!file.read(0, h, kIndexHeader)) {
        if (file.error() != 0) {
            found->add(kind::index_unreadable, d.path, -1, std::strerror(file.error()));
        } else {
            found->add(kind::index_short, d.path, -1, "the file is shorter than an index's header");
        }
        return;
    }
    if (get16(h + kIndexKeyLength) != d.keylen) {
        found->add(kind::index_keylength, d.path, -1,
                   format("key length %lld, expected %lld", get16(h + kIndexKeyLength), d.keylen));
        return;
    }
    headerbytes(d, h, found);
    if (h[kIndexMarker] != ' ') {
        found->add(kind::index_interrupted, d.path, -1,
                   markertext(static_cast<char>(h[kIndexMarker])));
    }
    const int32_t slots = get32(h + kIndexSlots), keycount = get32(h + kIndexKeys);
    const size_t esize = d.keylen + static_cast<size_t>(kEntryLinks);
    const entryspan span = entriesin(file.size(), d.keylen);
    if (!slotsfit(slots, file.size(), d.keylen)) {
        found->add(kind::index_length, d.path, -1,
                   format("the header counts %lld slots, the file holds %lld entries and %lld "
                          "bytes over",
                          slots, span.held, span.over));
    }
    // The entries the file holds whole, in memory.
    const int32_t n = span.held;
    std::vector<unsigned char> raw(static_cast<size_t>(n) * esize);
    if (n > 0 && !file.read(kIndexHeader, raw.data(), raw.size())) {
        found->add(kind::index_unreadable, d.path, -1, std::strerror(file.error()));
        return;
    }
    auto entry = [&](int32_t e) {
        return decode(raw.data() + static_cast<size_t>(e) * esize, e, d.keylen);
    };

    std::vector<unsigned char> linked(static_cast<size_t>(n), 0);
    int32_t heads[256], tails[256], seenhead[256], seentail[256];
    for (int b = 0; b < 256; ++b) {
        heads[b] = indexhead(h, b);
        tails[b] = indextail(h, b);
        seenhead[b] = seentail[b] = -1;
    }
    std::optional<entrymatch> match;
    if (table != nullptr) {
        if (static_cast<int64_t>(keycount) != table->live.count) {
            found->add(kind::index_records, d.path, -1,
                       format("%lld keys for %lld live records", keycount, table->live.count));
        }
        match.emplace(*table, d, x, found);
    }
    int32_t count = 0, before = -1;
    idxnode prevnode;
    bool whole = true;
    for (int32_t e = listhead(heads); e != -1;) {
        if (!inentries(e, n)) {
            found->add(kind::index_list, d.path, before,
                       format(before < 0 ? "the first bucket's head %lld is outside the file"
                                         : "next %lld is outside the file",
                              e));
            whole = false;
            break;
        }
        if (linked[static_cast<size_t>(e)]) {
            found->add(kind::index_list, d.path, before,
                       format("next %lld leads back into the list", e));
            whole = false;
            break;
        }
        idxnode node = entry(e);
        if (node.prev != before) {
            found->add(kind::index_list, d.path, e,
                       format("prev is %lld, the entry before it is %lld", node.prev, before));
        }
        if (before != -1) {
            int c = keycmp(prevnode.key, d.keylen, node.key, d.keylen);
            if (c > 0 || (c == 0 && before < e)) {
                found->add(kind::index_order, d.path, e,
                           "key " + keytext(node.key, d.keylen) + " is out of order after " +
                               keytext(prevnode.key, d.keylen));
            }
        }
        linked[static_cast<size_t>(e)] = 1;
        ++count;
        unsigned char b = static_cast<unsigned char>(node.key[0]);
        if (seenhead[b] == -1) seenhead[b] = e;
        seentail[b] = e;
        if (match) match->entry(node.recno, node.key);
        prevnode = node;
        before = e;
        e = node.next;
    }
    if (whole) {
        for (int b = 0; b < 256; ++b) {
            if (heads[b] != seenhead[b] || tails[b] != seentail[b]) {
                found->add(kind::index_directory, d.path, -1,
                           format("bucket %02llXh names %lld..%lld", b, heads[b], tails[b]) +
                               format(", the list %lld..%lld", seenhead[b], seentail[b]));
            }
        }
    }
    if (count != keycount) {
        found->add(kind::index_keycount, d.path, -1,
                   format("the header counts %lld keys, the list holds %lld", keycount, count));
    }
    for (int32_t e = 0; e < n; ++e) {
        if (linked[static_cast<size_t>(e)]) continue;
        idxnode node = entry(e);
        if (node.next != -1 || node.prev != -1) {
            found->add(kind::index_unlinked, d.path, e, "off the list but has links");
        }
    }
    if (match) match->finish();
}

// The linked entries of an index that opened as a consistent one, in file order, against
// the table: an entry is linked when it has a link or is the list's first (and only) entry.
bool matchentries(const indexdesc& d, size_t x, const keyindex& k, const tableview& table,
                  findings* found) {
    datafile file;
    if (!file.open(d.path.c_str(), false)) return false;
    int32_t heads[256];
    for (int b = 0; b < 256; ++b) heads[b] = k.head(b);
    const int32_t first = listhead(heads), slots = k.slotcount();
    const size_t esize = d.keylen + static_cast<size_t>(kEntryLinks);
    const size_t per = std::max<size_t>(1, (size_t(1) << 20) / esize);
    std::vector<unsigned char> chunk(per * esize);
    entrymatch match(table, d, x, found);
    for (int32_t e0 = 0; e0 < slots; e0 += static_cast<int32_t>(per)) {
        const size_t n = std::min<size_t>(per, static_cast<size_t>(slots - e0));
        if (!file.read(entryoffset(e0, d.keylen), chunk.data(), n * esize)) return false;
        for (size_t i = 0; i < n; ++i) {
            const int32_t e = e0 + static_cast<int32_t>(i);
            idxnode node = decode(chunk.data() + i * esize, e, d.keylen);
            if (node.next != -1 || node.prev != -1 || e == first) match.entry(node.recno, node.key);
        }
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

// Whether entry e of the index file holds record recno under key, and is linked.
bool lastentryholds(const indexdesc& d, int32_t e, const char* key, int32_t recno) {
    if (e < 0) return false;
    datafile file;
    unsigned char raw[255 + kEntryLinks];
    if (!file.open(d.path.c_str(), false) ||
        !file.read(entryoffset(e, d.keylen), raw, d.keylen + static_cast<size_t>(kEntryLinks))) {
        return false;
    }
    idxnode node = decode(raw, e, d.keylen);
    return node.recno == recno && std::memcmp(node.key, key, d.keylen) == 0 &&
           (node.next != -1 || node.prev != -1 || e == 0);
}

}  // namespace

const char* kindname(finding::kind k) {
    static const char* const names[] = {
        "table_missing",   "table_unreadable", "table_header",      "table_interrupted",
        "table_partial",   "table_count",      "table_endmarker",   "table_flag",
        "table_tail",      "index_missing",    "index_unreadable",  "index_short",
        "index_keylength", "index_header",     "index_interrupted", "index_length",
        "index_list",      "index_order",      "index_directory",   "index_keycount",
        "index_unlinked",  "index_records",    "index_missingkey",  "index_strayentry",
    };
    return names[static_cast<int>(k)];
}

std::string finding::line() const {
    if (where < 0) return file + ": " + text;
    bool record = ontable() || what == kind::index_missingkey || what == kind::index_strayentry;
    return file + ": " + (record ? "record " : "entry ") + std::to_string(where) + ": " + text;
}

bool finding::repairable() const {
    switch (what) {
        case kind::table_missing:
        case kind::table_unreadable:
        case kind::table_header:
        case kind::index_unreadable:
            return false;
        default:
            return true;
    }
}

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
    return found.take();
}

std::vector<finding> checkopened(const storedesc& store, const std::vector<keyindex*>& indexes) {
    findings found;
    datafile file;
    if (!file.open(store.table.c_str(), false)) {
        found.add(kind::table_unreadable, store.table, -1, errortext(file.error()));
        return found.take();
    }
    tableshape t = examine(file, &found, store.table);
    if (!t.usable) return found.take();

    // The records are read only when the files do not show what they hold already: a
    // sealed table, and sealed indexes whose key counts equal its record count.
    bool trusted = file.sealed(digest(t.layout.header, dbf::kHeaderSize)) && t.endmarker &&
                   t.layout.count() == t.records;
    for (keyindex* k : indexes) {
        trusted = trusted && k != nullptr && k->sealed() && k->keycount() == t.layout.count();
    }
    liverecords live;
    if (trusted) {
        live.count = t.records;
    } else if (!scanrecords(file, t, store.table, &store, &live, &found)) {
        return found.take();
    }

    for (size_t x = 0; x < store.indexes.size(); ++x) {
        const indexdesc& d = store.indexes[x];
        keyindex* k = x < indexes.size() ? indexes[x] : nullptr;
        if (k == nullptr) {
            found.add(kind::index_missing, d.path, -1, "missing");
            continue;
        }
        datafile index;
        unsigned char h[kIndexHeader];
        if (index.open(d.path.c_str(), false) && index.read(0, h, kIndexHeader)) {
            headerbytes(d, h, &found);
        }
        if (k->marker() != ' ') {
            found.add(kind::index_interrupted, d.path, -1, markertext(k->marker()));
        }
        if (!k->viewed()) {
            found.add(kind::index_list, d.path, -1, "the entries do not form a consistent index");
            continue;
        }
        if (static_cast<int64_t>(k->keycount()) != live.count) {
            found.add(kind::index_records, d.path, -1,
                      format("%lld keys for %lld live records", k->keycount(), live.count));
        }
    }
    if (found.any(store.table)) return found.take();

    // A file that is not as a clean close left it may have been changed by another program
    // (a price edited in a spreadsheet, an ISBN too): every entry against its record.
    if (!trusted) {
        const tableview table{file, t, live};
        for (size_t x = 0; x < store.indexes.size(); ++x) {
            const indexdesc& d = store.indexes[x];
            keyindex* k = x < indexes.size() ? indexes[x] : nullptr;
            if (k == nullptr || !k->viewed() || found.any(d.path)) continue;
            if (!matchentries(d, x, *k, table, &found)) {
                found.add(kind::index_list, d.path, -1, "the entries cannot be read");
            }
        }
        return found.take();
    }

    // Sealed: the last live records' keys, in every index that is otherwise sound.
    const size_t reclen = t.layout.reclen();
    std::vector<unsigned char> rec(reclen);
    int looked = 0;
    for (int64_t r = t.records - 1; r >= 0 && looked < kLastRecords; --r) {
        if (!file.read(t.offset(r), rec.data(), reclen)) break;
        if (rec[0] != dbf::kLive) continue;
        for (size_t x = 0; x < store.indexes.size(); ++x) {
            const indexdesc& d = store.indexes[x];
            keyindex* k = x < indexes.size() ? indexes[x] : nullptr;
            if (k == nullptr || !k->viewed() || found.any(d.path) || d.field < 1 ||
                d.field > static_cast<int>(t.layout.fields.size())) {
                continue;
            }
            char key[256] = {};
            keyof(rec.data() + 1 + t.layout.fieldoffset(d.field), t.layout.fieldlength(d.field),
                  d.keylen, key);
            // The index's last entries hold the last records when books were only ever
            // added: then reading those entries tells it, without a search through the
            // index (which would bring pages of a large file into memory at every start).
            if (!lastentryholds(d, k->slotcount() - 1 - looked, key, static_cast<int32_t>(r)) &&
                !holdsrecord(*k, key, static_cast<int32_t>(r))) {
                found.add(kind::index_missingkey, d.path, r,
                          "record's key " + keytext(key, d.keylen) + " is not in the index");
            }
        }
        ++looked;
    }
    return found.take();
}

namespace {

// The table keeps every record: a strange flag byte made '*', the tail cut (a partial
// record, bytes that are no record) and the end marker written, the count set to the
// records, byte 14 cleared; then everything is synced. The bytes it overwrites or cuts are
// kept in a file beside the table first.
bool repairtable(const std::string& path, std::string* said, std::string* why) {
    datafile file;
    if (!file.open(path.c_str(), true)) {
        *why = basename(path) + ": " + errortext(file.error());
        return false;
    }
    findings found;
    tableshape t = examine(file, &found, path);
    if (!t.usable) {
        *why = basename(path) + ": cannot be repaired";
        return false;
    }
    auto failed = [&](int err) {
        *why = basename(path) + ": " + std::strerror(err != 0 ? err : EIO);
        return false;
    };
    keptbytes kept(file);
    std::vector<int64_t> strange;
    if (!dbf::eachrecord(file, t.layout, t.records, [&](int64_t r, const unsigned char* rec) {
            if (!isflag(rec[0])) strange.push_back(t.offset(r));
        })) {
        return failed(file.error());
    }
    for (int64_t at : strange) kept.add(at, 1);
    std::vector<std::string> done;
    if (!strange.empty()) {
        done.push_back(format(strange.size() == 1
                                  ? "%lld record with a strange flag marked deleted"
                                  : "%lld records with a strange flag marked deleted",
                              static_cast<long long>(strange.size())));
    }
    if (!t.endmarker && t.tail > 0) {
        kept.add(t.tailat, t.tail);
        done.push_back(t.tail < t.layout.reclen()
                           ? format("a partial record of %lld bytes cut", t.tail)
                           : format("%lld bytes after the last record cut", t.tail) +
                                 (t.zerotail ? " (zero bytes)" : ""));
    }
    if (!t.endmarker) done.push_back("the end marker written");
    if (t.layout.count() != t.records) {
        done.push_back(format("the count set from %lld to the %lld whole records", t.layout.count(),
                              t.records));
    }
    if (t.layout.header[dbf::kTransaction] != 0) done.push_back("the interrupted update cleared");
    if (!kept.empty()) {
        int err = 0;
        std::string name = kept.save(&err);
        if (name.empty()) {
            *why = basename(path) + ": not repaired: what the repair would change could not be " +
                   "kept (" + std::strerror(err) + ")";
            return false;
        }
        done.push_back("what it cut or overwrote kept in " + basename(name));
    }

    const unsigned char deleted = dbf::kDeleted, marker = dbf::kEndMarker;
    unsigned char count[4], trans = 0;
    put32(count, static_cast<int32_t>(t.records));
    for (int64_t at : strange) {
        if (!file.write(at, &deleted, 1)) return failed(file.error());
    }
    const int64_t end = t.tailat;
    bool ok = file.write(end, &marker, 1) && (file.size() == end + 1 || file.truncate(end + 1)) &&
              file.write(dbf::kCount, count, 4) && file.write(dbf::kTransaction, &trans, 1) &&
              file.sync();
    if (!ok) return failed(file.error());
    std::string line = basename(path) + ": repaired:";
    for (size_t i = 0; i < done.size(); ++i) line += (i == 0 ? " " : ", ") + done[i];
    *said = line;
    return true;
}

// The live records of the table before any repair: no index is rebuilt with fewer keys.
int64_t liveintable(const std::string& path) {
    datafile file;
    if (!file.open(path.c_str(), false)) return 0;
    findings found;
    tableshape t = examine(file, &found, path);
    liverecords live;
    if (t.usable) scanrecords(file, t, path, nullptr, &live, &found);
    return live.count;
}

}  // namespace

bool repair(const storedesc& store, const std::vector<finding>& found,
            std::vector<std::string>* said, std::string* why) {
    for (const finding& f : found) {
        if (!f.repairable()) {
            *why = f.line() + " (cannot be repaired)";
            return false;
        }
    }
    const std::string table = basename(store.table);
    const int64_t live = liveintable(store.table);
    bool tablefix = false;
    for (const finding& f : found) tablefix = tablefix || (f.ontable() && f.file == table);
    if (tablefix) {
        std::string line;
        if (!repairtable(store.table, &line, why)) return false;
        said->push_back(line);
    }
    for (const indexdesc& d : store.indexes) {
        const finding* first = nullptr;
        for (const finding& f : found) {
            if (f.file == basename(d.path)) {
                first = &f;
                break;
            }
        }
        if (first == nullptr) continue;
        std::string line = first->line();
        int err = 0;
        // A file that is no index of these keys is kept, out of the way of the new one.
        if (first->what == kind::index_short || first->what == kind::index_keylength) {
            std::string bad = moveaside(d.path, &err);
            if (bad.empty()) {
                *why = basename(d.path) + ": could not be moved aside (" + std::strerror(err) + ")";
                return false;
            }
            line += "; moved to " + basename(bad);
        }
        int32_t keys = -1;
        const int32_t atleast = static_cast<int32_t>(std::min<int64_t>(live, INT32_MAX));
        if (!buildindex(store.table.c_str(), d.field, d.path.c_str(), d.keylen, &err, &keys,
                        atleast)) {
            if (err == 0 && keys >= 0 && keys < atleast) {
                *why = basename(d.path) +
                       format(": not rebuilt: it would hold %lld keys for the %lld live records",
                              keys, live) +
                       " of " + table;
                return false;
            }
            const char* reason = err != 0 ? std::strerror(err) : "the table cannot be read";
            *why =
                basename(d.path) + (first->what == kind::index_missing
                                        ? std::string(": ") + reason
                                        : std::string(": could not be rebuilt (") + reason + ")");
            return false;
        }
        said->push_back(line + "; rebuilt from " + table + format(" (%lld keys)", keys));
    }
    return true;
}

}  // namespace storage
