#include "storage/storecheck.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

#include "storage/bytes.h"
#include "storage/datafile.h"
#include "storage/idxnode.h"
#include "storage/indexbuild.h"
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
    std::vector<finding> take() {
        for (const auto& [key, n] : seen_) {
            if (n > kShownPerKind) {
                list_.push_back({static_cast<kind>(key.first), basename(key.second), -1,
                                 format("%lld more of the kind above", n - kShownPerKind)});
            }
        }
        return std::move(list_);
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

// What a table file holds, as far as its header and length tell.
struct tableshape {
    bool usable = false;  // a dBASE III header with its descriptors
    dbf::layout layout;
    int64_t size = 0;
    int64_t whole = 0;     // whole records present
    int64_t trailing = 0;  // bytes after them
    bool endmarker = false;
};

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
    const int64_t reclen = t.layout.reclen(), body = t.size - t.layout.headerlen();
    if (reclen == 0) {
        out->add(kind::table_header, path, -1, "record length 0");
        return t;
    }
    t.usable = true;
    t.whole = body / reclen;
    t.trailing = body % reclen;
    unsigned char last = 0;
    if (body > 0) file.read(t.size - 1, &last, 1);
    if (t.trailing == 1 && last == dbf::kEndMarker) {
        t.endmarker = true;
    } else if (t.trailing == 0 && reclen == 1 && t.whole > 0 && last == dbf::kEndMarker) {
        --t.whole;  // one-byte records: the end marker is not a record
        t.endmarker = true;
    }
    if (t.layout.header[dbf::kTransaction] == 1) {
        out->add(kind::table_interrupted, path, -1, "an update was interrupted (byte 14 is 1)");
    }
    if (t.trailing > 0 && !t.endmarker) {
        out->add(kind::table_partial, path, t.whole,
                 format("a partial record of %lld bytes after the last whole one", t.trailing));
    } else if (!t.endmarker) {
        out->add(kind::table_endmarker, path, -1, "no end marker (1Ah) after the last record");
    }
    if (t.layout.count() != t.whole) {
        out->add(kind::table_count, path, -1,
                 format("the header counts %lld records, the file holds %lld whole",
                        t.layout.count(), t.whole));
    }
    return t;
}

// The live records, and each index's key of each: the field's bytes up to the first zero,
// zero-filled to the key length (as an insertion copies a key).
struct tablekeys {
    int64_t live = 0;
    std::vector<std::vector<std::pair<std::string, int32_t>>> keys;  // per index
};

// Reads every whole record once; a flag byte neither ' ' nor '*' is a finding.
bool scanrecords(const datafile& file, const tableshape& t, const storedesc& store, bool withkeys,
                 tablekeys* out, findings* found) {
    out->keys.assign(store.indexes.size(), {});
    auto record = [&](int64_t recno, const unsigned char* rec) {
        if (rec[0] == dbf::kDeleted) return;
        if (rec[0] != dbf::kLive) {
            found->add(kind::table_flag, store.table, recno,
                       format("flag byte %02llXh is neither ' ' nor '*'", rec[0]));
            return;
        }
        ++out->live;
        if (!withkeys) return;
        for (size_t x = 0; x < store.indexes.size(); ++x) {
            const indexdesc& d = store.indexes[x];
            if (d.field < 1 || d.field > static_cast<int>(t.layout.fields.size())) continue;
            char key[256] = {};
            size_t len = std::min<size_t>(t.layout.fieldlength(d.field), d.keylen);
            std::strncpy(
                key, reinterpret_cast<const char*>(rec + 1 + t.layout.fieldoffset(d.field)), len);
            out->keys[x].push_back({std::string(key, d.keylen), static_cast<int32_t>(recno)});
        }
    };
    if (!dbf::eachrecord(file, t.layout, t.whole, record)) {
        found->add(kind::table_unreadable, store.table, -1, std::strerror(file.error()));
        return false;
    }
    return true;
}

std::string keytext(const char* key, size_t keylen) {
    std::string s(key, strnlen(key, keylen));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return "\"" + s + "\"";
}

// Every rule of one index file, and its keys against the table's.
void checkindex(const indexdesc& d, const tablekeys* table, size_t which, findings* found) {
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
        found->add(kind::index_unreadable, d.path, -1,
                   file.error() != 0 ? std::strerror(file.error())
                                     : "the file is shorter than an index's header");
        return;
    }
    if (get16(h + kIndexKeyLength) != d.keylen) {
        found->add(kind::index_keylength, d.path, -1,
                   format("key length %lld, expected %lld", get16(h + kIndexKeyLength), d.keylen));
        return;
    }
    if (h[kIndexFormat] != 1) {
        found->add(kind::index_header, d.path, -1, format("format byte %02llXh", h[kIndexFormat]));
    }
    if (h[kIndexEndByte] != 'Z') {
        found->add(kind::index_header, d.path, -1, format("end byte %02llXh", h[kIndexEndByte]));
    }
    if (h[kIndexMarker] != ' ') {
        found->add(kind::index_interrupted, d.path, -1,
                   markertext(static_cast<char>(h[kIndexMarker])));
    }
    const int32_t slots = get32(h + kIndexSlots), keycount = get32(h + kIndexKeys);
    const size_t esize = d.keylen + static_cast<size_t>(kEntryLinks);
    const int64_t body = file.size() - kIndexHeader;
    const int64_t held = body / static_cast<int64_t>(esize);
    if (slots < 0 || body != static_cast<int64_t>(slots) * static_cast<int64_t>(esize)) {
        found->add(kind::index_length, d.path, -1,
                   format("the header counts %lld slots, the file holds %lld entries and %lld "
                          "bytes over",
                          slots, held, body % static_cast<int64_t>(esize)));
    }
    // The entries the file holds whole, in memory.
    const int32_t n = static_cast<int32_t>(std::max<int64_t>(0, held));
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
    int32_t start = -1;
    for (int b = 0; b < 256 && start < 0; ++b) start = heads[b];
    int32_t count = 0, before = -1;
    idxnode prevnode;
    std::vector<std::pair<std::string, int32_t>> pairs;  // (key, record) of the list
    bool whole = true;
    for (int32_t e = start; e != -1;) {
        if (e < 0 || e >= n) {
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
        pairs.push_back({std::string(node.key, d.keylen), node.recno});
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
    if (table == nullptr) return;

    // The list's keys against the table's live records.
    if (static_cast<int64_t>(keycount) != table->live) {
        found->add(kind::index_records, d.path, -1,
                   format("%lld keys for %lld live records", keycount, table->live));
    }
    std::vector<std::pair<std::string, int32_t>> want = table->keys[which];
    std::sort(want.begin(), want.end(),
              [](const auto& a, const auto& b) { return a.second < b.second; });
    std::sort(pairs.begin(), pairs.end(),
              [](const auto& a, const auto& b) { return a.second < b.second; });
    size_t i = 0, j = 0;
    while (i < want.size() || j < pairs.size()) {
        if (j == pairs.size() || (i < want.size() && want[i].second < pairs[j].second)) {
            found->add(kind::index_missingkey, d.path, want[i].second,
                       "record's key " + keytext(want[i].first.c_str(), d.keylen) +
                           " is not in the index");
            ++i;
        } else if (i == want.size() || pairs[j].second < want[i].second) {
            found->add(kind::index_strayentry, d.path, pairs[j].second,
                       "the index names a record that is not live");
            ++j;
        } else {
            if (want[i].first != pairs[j].first) {
                found->add(kind::index_strayentry, d.path, pairs[j].second,
                           "the index holds " + keytext(pairs[j].first.c_str(), d.keylen) +
                               " for the record's " + keytext(want[i].first.c_str(), d.keylen));
            }
            ++i;
            ++j;
        }
    }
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
        "table_missing",     "table_unreadable", "table_header",    "table_interrupted",
        "table_partial",     "table_count",      "table_endmarker", "table_flag",
        "index_missing",     "index_unreadable", "index_keylength", "index_header",
        "index_interrupted", "index_length",     "index_list",      "index_order",
        "index_directory",   "index_keycount",   "index_unlinked",  "index_records",
        "index_missingkey",  "index_strayentry",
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
        case kind::index_keylength:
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
    tablekeys keys;
    bool scanned = t.usable && scanrecords(file, t, store, true, &keys, &found);
    for (size_t x = 0; x < store.indexes.size(); ++x) {
        checkindex(store.indexes[x], scanned ? &keys : nullptr, x, &found);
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

    // The live records are counted only when the files do not show it already: a sealed
    // table, and sealed indexes whose key counts equal its record count.
    bool trusted = file.sealed(digest(t.layout.header, dbf::kHeaderSize)) && t.trailing == 1 &&
                   t.layout.count() == t.whole;
    for (keyindex* k : indexes) {
        trusted = trusted && k != nullptr && k->sealed() && k->keycount() == t.layout.count();
    }
    tablekeys keys;
    if (trusted) {
        keys.live = t.whole;
    } else if (!scanrecords(file, t, store, false, &keys, &found)) {
        return found.take();
    }

    for (size_t x = 0; x < store.indexes.size(); ++x) {
        const indexdesc& d = store.indexes[x];
        keyindex* k = x < indexes.size() ? indexes[x] : nullptr;
        if (k == nullptr) {
            found.add(kind::index_missing, d.path, -1, "missing");
            continue;
        }
        if (k->marker() != ' ') {
            found.add(kind::index_interrupted, d.path, -1, markertext(k->marker()));
        }
        if (!k->viewed()) {
            found.add(kind::index_list, d.path, -1, "the entries do not form a consistent index");
            continue;
        }
        if (static_cast<int64_t>(k->keycount()) != keys.live) {
            found.add(kind::index_records, d.path, -1,
                      format("%lld keys for %lld live records", k->keycount(), keys.live));
        }
    }
    if (found.any(store.table)) return found.take();

    // The last live records' keys, in every index that is otherwise sound.
    const size_t reclen = t.layout.reclen();
    std::vector<unsigned char> rec(reclen);
    int looked = 0;
    for (int64_t r = t.whole - 1; r >= 0 && looked < kLastRecords; --r) {
        if (!file.read(t.layout.recoffset(static_cast<int32_t>(r)), rec.data(), reclen)) break;
        if (rec[0] != dbf::kLive) continue;
        for (size_t x = 0; x < store.indexes.size(); ++x) {
            const indexdesc& d = store.indexes[x];
            keyindex* k = x < indexes.size() ? indexes[x] : nullptr;
            if (k == nullptr || !k->viewed() || found.any(d.path) || d.field < 1 ||
                d.field > static_cast<int>(t.layout.fields.size())) {
                continue;
            }
            char key[256] = {};
            std::strncpy(
                key, reinterpret_cast<const char*>(rec.data() + 1 + t.layout.fieldoffset(d.field)),
                std::min<size_t>(t.layout.fieldlength(d.field), d.keylen));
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

// The table keeps every whole record: a trailing partial one is cut, the end marker
// written, a strange flag byte made '*', the count set to the whole records, byte 14
// cleared; then everything is synced.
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
    std::vector<std::string> done;
    int64_t flagged = 0;
    for (int64_t r = 0; r < t.whole; ++r) {
        unsigned char flag;
        int64_t at = t.layout.recoffset(static_cast<int32_t>(r));
        if (!file.read(at, &flag, 1)) break;
        if (flag == dbf::kLive || flag == dbf::kDeleted) continue;
        const unsigned char deleted = dbf::kDeleted;
        if (!file.write(at, &deleted, 1)) {
            *why = basename(path) + ": " + std::strerror(file.error());
            return false;
        }
        ++flagged;
    }
    if (flagged > 0)
        done.push_back(format("%lld records with a strange flag marked deleted", flagged));
    const int64_t end = t.layout.recoffset(static_cast<int32_t>(t.whole));
    if (t.trailing > 0 && !t.endmarker)
        done.push_back(format("a partial record of %lld bytes cut", t.trailing));
    if (!t.endmarker) done.push_back("the end marker written");
    if (t.layout.count() != t.whole) {
        done.push_back(
            format("the count set from %lld to the %lld whole records", t.layout.count(), t.whole));
    }
    if (t.layout.header[dbf::kTransaction] != 0) done.push_back("the interrupted update cleared");
    unsigned char count[4], trans = 0;
    put32(count, static_cast<int32_t>(t.whole));
    const unsigned char marker = dbf::kEndMarker;
    bool ok = file.write(end, &marker, 1) && (file.size() == end + 1 || file.truncate(end + 1)) &&
              file.write(dbf::kCount, count, 4) && file.write(dbf::kTransaction, &trans, 1) &&
              file.sync();
    if (!ok) {
        *why = basename(path) + ": " + std::strerror(file.error());
        return false;
    }
    std::string line = basename(path) + ": repaired:";
    for (size_t i = 0; i < done.size(); ++i) line += (i == 0 ? " " : ", ") + done[i];
    *said = line;
    return true;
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
        int err = 0;
        int32_t keys = 0;
        if (!buildindex(store.table.c_str(), d.field, d.path.c_str(), d.keylen, &err, &keys)) {
            const char* reason = err != 0 ? std::strerror(err) : "the table cannot be read";
            *why =
                basename(d.path) + (first->what == kind::index_missing
                                        ? std::string(": ") + reason
                                        : std::string(": could not be rebuilt (") + reason + ")");
            return false;
        }
        said->push_back(basename(d.path) + ": " + first->text + "; rebuilt from " + table +
                        format(" (%lld keys)", keys));
    }
    return true;
}

}  // namespace storage
