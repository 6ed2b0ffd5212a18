// The change journal: written, read and removed, and a change made or finished from it in
// the table and in each index (the format and the order of the writes: changefile.h).
#include "storage/changefile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "storage/aside.h"
#include "storage/bytes.h"
#include "storage/checkfindings.h"
#include "storage/datafile.h"
#include "storage/dbtable.h"
#include "storage/indexfile.h"
#include "storage/keyindex.h"

namespace storage {

namespace {

constexpr char kMagic[8] = {'R', 'E', 'C', 'C', 'H', 'N', 'G', '1'};
constexpr size_t kHead = 14;  // the magic, the record number and the record length
constexpr size_t kDigest = 8;

// Two whole record images stand between head and digest: for records of 100 bytes, 14 + 200 + 8 =
// 222 bytes.
size_t journalsize(size_t reclen) {
    return kHead + 2 * reclen + kDigest;
}

// An err of 0 means that the system reported no error, which is taken as a read that met the end
// of the file.
std::string reasonof(const std::string& file, int err) {
    return check::basename(file) + ": " + (err != 0 ? errortext(err) : "the file ends early");
}

// A write of the table failed: its status says so (it leaves the status of a write that
// succeeded as it was).
bool writefailed(const dbtable& t) {
    // Only these three statuses count as a failure. A recall after reading a deleted record may
    // still show kStatusDeleted, and a plain test against kStatusOk would take that for a failed
    // write.
    const int16_t st = t.getstatus();
    return st == dbtable::kStatusIo || st == dbtable::kStatusReadOnly ||
           st == dbtable::kStatusNoFile;
}

// The entry of index k that holds key with record recno (the newest of equal keys comes
// first); found false when there is none. False when a read failed.
bool entryof(keyindex& k, const char* key, int32_t recno, idxnode* node, bool* found) {
    *found = false;
    // The first find starts from an empty node; each later one passes the node just seen, to go on
    // from it among the entries of the key. Matching on recno as well is what keeps another record
    // with an equal key from being taken for this one.
    idxnode n = k.find(key, idxnode{}, 0, 0);
    // The walk is bounded by the number of keys plus one, so that a damaged index whose entries
    // lead round in a circle cannot hold it for ever. Running out of steps returns false, as a
    // failed read does.
    for (int64_t guard = int64_t(k.keycount()) + 1; guard > 0; --guard) {
        const int16_t st = k.getstatus();
        if (st == keyindex::kStatusNotFound || st == keyindex::kStatusNoBucket) return true;
        if (st != keyindex::kStatusOk && st != keyindex::kStatusEnd) return false;
        if (n.recno == recno) {
            *node = n;
            *found = true;
            return true;
        }
        // The node that came with kStatusEnd has been compared above; only then does the walk
        // stop, with found still false.
        if (st == keyindex::kStatusEnd) return true;
        n = k.find(key, n, 0, 1);
    }
    return false;
}

}  // namespace

// The extension is replaced as in countpath, TH.DBF giving TH.JNL, but the path is taken as given:
// a link is not resolved here.
std::string journalpath(const std::string& tablepath) {
    const size_t slash = tablepath.rfind('/');
    const size_t dot = tablepath.rfind('.');
    const bool ext = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (ext ? tablepath.substr(0, dot) : tablepath) + ".JNL";
}

// The length of both images is taken from c.before, so c.after must hold at least as many bytes,
// and the length must fit the 16-bit field of the head (65535 at most).
bool writejournal(const std::string& path, const recordchange& c, int* err) {
    const size_t reclen = c.before.size();
    std::vector<unsigned char> out(journalsize(reclen));
    std::memcpy(out.data(), kMagic, sizeof kMagic);
    put32(out.data() + 8, c.recno);
    put16(out.data() + 12, static_cast<uint16_t>(reclen));
    std::memcpy(out.data() + kHead, c.before.data(), reclen);
    std::memcpy(out.data() + kHead + reclen, c.after.data(), reclen);
    const uint64_t d = digest(out.data(), kHead + 2 * reclen);
    // The digest is stored lowest byte first, and readjournal puts it together in the same order.
    // It covers the head and both images, everything before itself.
    for (size_t i = 0; i < kDigest; ++i) {
        out[kHead + 2 * reclen + i] = static_cast<unsigned char>(d >> (8 * i));
    }
    datafile f;
    // True is returned only after the bytes are synced and the folder sync has been asked for, in
    // that order. The caller may change the table only after that, since the journal is what a
    // later start finishes the change from.
    if (f.createnew(path.c_str()) && f.write(0, out.data(), out.size()) && f.sync()) {
        f.close();
        syncfolder(path.c_str());
        return true;
    }
    *err = f.error();
    f.close();
    // The error of the removal goes to ignored, so that err still tells why the write failed.
    int ignored = 0;
    removefile(path.c_str(), &ignored);
    return false;
}

// Tells four cases apart: no file, a file that the system would not let us read, a file that is
// not a whole journal for records of this length, and a whole one. c is filled in only for the
// last, so a caller must not use it after any other answer.
journalstate readjournal(const std::string& path, uint16_t reclen, recordchange* c, int* err) {
    datafile f;
    if (!f.open(path.c_str(), false)) {
        if (f.error() == ENOENT) return journalstate::none;
        *err = f.error();
        return journalstate::unreadable;
    }
    const size_t want = journalsize(reclen);
    // The size must match exactly, which settles most half-written journals before a byte is read.
    // A record length of 0 makes every journal partial.
    if (reclen < 1 || f.size() != static_cast<int64_t>(want)) return journalstate::partial;
    std::vector<unsigned char> in(want);
    if (!f.read(0, in.data(), in.size())) {
        *err = f.error();
        // A read that fails without a system error met the end of the file, which is a partial
        // journal and not an unreadable one.
        return f.error() != 0 ? journalstate::unreadable : journalstate::partial;
    }
    uint64_t d = 0;
    for (size_t i = 0; i < kDigest; ++i) d |= uint64_t(in[kHead + 2 * reclen + i]) << (8 * i);
    if (std::memcmp(in.data(), kMagic, sizeof kMagic) != 0 || get16(in.data() + 12) != reclen ||
        d != digest(in.data(), kHead + 2 * size_t(reclen))) {
        return journalstate::partial;
    }
    c->recno = get32(in.data() + 8);
    c->before.assign(in.begin() + kHead, in.begin() + long(kHead + reclen));
    c->after.assign(in.begin() + long(kHead + reclen), in.begin() + long(kHead + 2 * reclen));
    return journalstate::whole;
}

bool removejournal(const std::string& path, int* err) {
    return removefile(path.c_str(), err);
}

// Brings one record to its state after the change, whatever part of it was already made. The
// record is read first and only what differs is written, so running this again after a crash does
// no harm. When sync is false the caller must sync the table itself, as finishunits does once for
// all its records.
bool finishtable(dbtable& table, const recordchange& c, std::string* why, bool sync) {
    if (c.after.empty() || table.reclen() != c.after.size() || c.recno < 0 ||
        c.recno >= table.reccount()) {
        *why = check::basename(table.filename()) + ": no record " + std::to_string(c.recno) +
               " of the journal's length";
        return false;
    }
    // Byte 0 of an image is the deletion flag and the fields follow it, so an image of 100 bytes
    // has 99 bytes of fields to compare and write.
    const size_t n = c.after.size() - 1;
    const char* data = reinterpret_cast<const char*>(c.after.data() + 1);
    std::vector<char> now(n);
    table.readrec(c.recno, now.data());
    if (table.getstatus() == dbtable::kStatusIo) {
        *why = reasonof(table.filename(), table.syserror());
        return false;
    }
    bool deleted = table.getstatus() == dbtable::kStatusDeleted;
    auto failed = [&] {
        *why = reasonof(table.filename(), table.syserror());
        return false;
    };
    // The fields first (a deleted record is recalled to be written), then the flag.
    if (std::memcmp(now.data(), data, n) != 0) {
        if (deleted) {
            table.recallrec(c.recno);
            if (writefailed(table)) return failed();
            deleted = false;
        }
        table.updaterec(data, c.recno);
        if (table.getstatus() != dbtable::kStatusOk) return failed();
    }
    // The two being equal means that the flag is wrong: a record still deleted that should be live
    // (both true), or one still live that should be deleted (both false). When they differ,
    // nothing is written.
    if (deleted == c.liveafter()) {
        if (c.liveafter()) {
            table.recallrec(c.recno);
        } else {
            table.deleterec(c.recno);
        }
        if (writefailed(table)) return failed();
    }
    if (!sync) return true;
    table.sync();
    return table.getstatus() == dbtable::kStatusOk || failed();
}

// Says whether the index has anything to do: an entry comes or goes with the record's live state,
// or its key changes. An edit of a field outside the key leaves the index alone. The buffers bound
// keylen at 256 bytes.
bool keychanges(const dbf::layout& t, const indexdesc& d, const recordchange& c) {
    char before[256] = {}, after[256] = {};
    recordkey(t, c.before.data(), d.field, d.keylen, before);
    recordkey(t, c.after.data(), d.field, d.keylen, after);
    return c.livebefore() != c.liveafter() || std::memcmp(before, after, d.keylen) != 0;
}

// Takes out the entry of the old key and puts in that of the new one, each only if the index does
// not already stand so. A crash between the two steps is therefore made good by running it again:
// the old entry is not found, and the new one is inserted.
bool finishindex(keyindex& k, const dbf::layout& t, const indexdesc& d, const recordchange& c,
                 std::string* why, bool sync) {
    if (!keychanges(t, d, c)) return true;
    char before[256] = {}, after[256] = {};
    recordkey(t, c.before.data(), d.field, d.keylen, before);
    recordkey(t, c.after.data(), d.field, d.keylen, after);
    auto failed = [&] {
        *why = reasonof(d.path, k.syserror());
        return false;
    };
    idxnode node;
    bool found = false;
    if (c.livebefore()) {
        // The search is by key and record number, so in an index with equal keys the entry of
        // another record stays.
        if (!entryof(k, before, c.recno, &node, &found)) return failed();
        if (found) {
            k.remove(node);
            if (k.getstatus() != keyindex::kStatusOk) return failed();
        }
    }
    if (c.liveafter()) {
        if (!entryof(k, after, c.recno, &node, &found)) return failed();
        // An entry already there must not be inserted twice, or the record would be listed two
        // times under one key.
        if (!found) {
            k.insert(after, c.recno);
            if (k.getstatus() != keyindex::kStatusOk) return failed();
        }
    }
    if (!sync) return true;
    k.sync();
    return k.getstatus() == keyindex::kStatusOk || failed();
}

namespace {

// Whether the change is of a record the table counts.
bool intable(const recordchange& c, const dbf::layout& t) {
    // Record numbers start at 0: a table that counts 10 records holds 0 to 9.
    return c.recno >= 0 && c.recno < t.count();
}

// The table's layout, read from its file.
bool tablelayout(const std::string& path, dbf::layout* t, int* err) {
    datafile f;
    if (f.open(path.c_str(), false) && readlayout(f, t) == dbf::readresult::ok) return true;
    *err = f.error();
    return false;
}

// Whether a key holds nothing: zero bytes and spaces only.
bool blankkey(const char* key, size_t keylen) {
    for (size_t i = 0; i < keylen; ++i) {
        if (key[i] != 0 && key[i] != ' ') return false;
    }
    return true;
}

}  // namespace

// Decides, without writing anything, whether the change belongs to the table as it is now. The
// record itself is compared first, then the keys it would have are checked against every other
// live record. c.recno must be in the table, which both callers check with intable before they
// ask.
bool journalfits(const storedesc& store, const dbf::layout& t, const recordchange& c,
                 std::string* why) {
    datafile file;
    if (!file.open(store.table.c_str(), false)) {
        *why = reasonof(store.table, file.error());
        return false;
    }
    const size_t reclen = c.after.size();
    std::vector<unsigned char> now(reclen);
    if (!file.read(t.recoffset(c.recno), now.data(), reclen)) {
        *why = "record " + std::to_string(c.recno) + " cannot be read";
        return false;
    }
    // Each byte as before the change or as after it: the record before, after, or torn
    // between them by a crash in the middle of its write. Any other byte is another book's.
    for (size_t i = 0; i < reclen; ++i) {
        // Where before holds A and after holds B, an A or a B passes and a C refuses the journal.
        // Each byte is judged alone, so any mixture of the two images passes. The flag at byte 0
        // is compared like the rest.
        if (now[i] != c.before[i] && now[i] != c.after[i]) {
            *why = "record " + std::to_string(c.recno) +
                   " is neither as before the change nor as after it";
            return false;
        }
    }
    // A deletion brings no key into an index, so there is nothing to clash with.
    if (!c.liveafter()) return true;
    // The keys after the change: none empty, and a unique one no other live book's.
    std::vector<std::string> keys;
    // One key is kept for each index, unique or not, so that keys[x] below belongs to
    // store.indexes[x].
    for (const indexdesc& d : store.indexes) {
        char key[256] = {};
        recordkey(t, c.after.data(), d.field, d.keylen, key);
        if (blankkey(key, d.keylen)) {
            *why = "its key in " + check::basename(d.path) + " is empty";
            return false;
        }
        keys.emplace_back(key, d.keylen);
    }
    std::string other;
    const bool read = dbf::eachrecord(file, t, t.count(), [&](int64_t r, const unsigned char* rec) {
        // The record's own entry is passed over, since it may already hold the new key. Deleted
        // records do not clash. Once a clash is found the remaining records are passed over too,
        // so the first one is the one reported.
        if (!other.empty() || r == c.recno || rec[0] != dbf::kLive) return;
        for (size_t x = 0; x < store.indexes.size(); ++x) {
            const indexdesc& d = store.indexes[x];
            if (!d.unique) continue;
            char key[256] = {};
            recordkey(t, rec, d.field, d.keylen, key);
            if (std::memcmp(key, keys[x].data(), d.keylen) == 0) {
                other = "its key " + check::keytext(key, d.keylen) + " in " +
                        check::basename(d.path) + " is record " + std::to_string(r) + "'s";
                return;
            }
        }
    });
    // A failed scan is reported before any result is used: a clash might stand in the part that
    // was not read.
    if (!read) {
        *why = reasonof(store.table, file.error());
        return false;
    }
    if (other.empty()) return true;
    *why = other;
    return false;
}

namespace {

// "record 4", "records 4 and 7", "records 4, 7 and 9, and 2 more".
std::string recordsof(const std::vector<changeunit>& units) {
    std::vector<int32_t> recs;
    for (const changeunit& u : units) {
        // Several units may change the same record; it is named once, in the order of first
        // appearance.
        if (std::find(recs.begin(), recs.end(), u.change.recno) == recs.end())
            recs.push_back(u.change.recno);
    }
    constexpr size_t kNamed = 5;
    std::string s = recs.size() == 1 ? "record " : "records ";
    const size_t named = std::min(recs.size(), kNamed);
    for (size_t i = 0; i < named; ++i) {
        // The word "and" joins the last name only if all are named. Records 4, 7 and 9 give
        // "records 4, 7 and 9"; records 1 to 7 give "records 1, 2, 3, 4, 5, and 2 more".
        if (i > 0) s += i + 1 == named && recs.size() <= kNamed ? " and " : ", ";
        s += std::to_string(recs[i]);
    }
    if (recs.size() > kNamed) s += ", and " + std::to_string(recs.size() - kNamed) + " more";
    return s;
}

// "the change of record 4 with its record of THLOG.DBF", "3 changes of records 4 and 7 with
// their records of THLOG.DBF".
std::string unitstext(const std::vector<changeunit>& units) {
    std::string further;
    for (const changeunit& u : units) {
        if (!u.table.empty()) further = check::basename(u.table);
    }
    const bool one = units.size() == 1;
    std::string s = one ? "the change of " : std::to_string(units.size()) + " changes of ";
    s += recordsof(units);
    if (!further.empty())
        s += std::string(one ? " with its record of " : " with their records of ") + further;
    return s;
}

// What a check says of a whole change journal (R1 to R4) whose record the table holds.
finding onechangefinding(const storedesc& store, const dbf::layout& t, const recordchange& c,
                         const std::string& name) {
    const std::string what = std::string(c.liveafter() ? "the edit" : "the deletion") +
                             " of record " + std::to_string(c.recno);
    if (std::string misfit; !journalfits(store, t, c, &misfit)) {
        return {finding::kind::journal_misfit, name, -1,
                what + " does not fit the table (" + misfit + ")"};
    }
    return {finding::kind::journal_change, name, -1, what + " was interrupted"};
}

// Whether the journal read is a change journal's one change (R1 to R4).
bool onechange(const std::vector<changeunit>& units) {
    // Such a journal is judged by journalfits and finished file by file in finishjournal; every
    // other whole one goes through unitsfit and finishunits.
    return units.size() == 1 && units[0].table.empty();
}

// J7: the units finished in the table, each index and each further table, every file synced.
bool finishunits(const storedesc& store, const dbf::layout& t, const std::vector<changeunit>& units,
                 std::string* why) {
    // Each record from the before of its first unit to the after of its last.
    std::vector<recordchange> nets;
    for (const changeunit& u : units) {
        auto at = std::find_if(nets.begin(), nets.end(),
                               [&](const recordchange& n) { return n.recno == u.change.recno; });
        if (at == nets.end()) {
            nets.push_back(u.change);
        } else {
            // Only after is replaced, so the first before stays. Two units of record 4, A to B and
            // then B to C, become A to C: the index loses the key of A and gains that of C, and B
            // is never written. This relies on the units being in the order the changes were made.
            at->after = u.change.after;
        }
    }
    {
        // The table is finished with one sync for all records before any index is opened, and the
        // further tables come last. A failure at any step returns at once; the journal is removed
        // only by finishjournal, after this has returned true, so the work can be taken up again.
        dbtable table(exactpath, store.table.c_str());
        for (const recordchange& c : nets) {
            if (!finishtable(table, c, why, false)) return false;
        }
        table.sync();
        if (table.getstatus() != dbtable::kStatusOk) {
            *why = reasonof(store.table, table.syserror());
            return false;
        }
    }
    for (const indexdesc& d : store.indexes) {
        bool moves = false;
        // An index in which no record's key or live state changes is neither opened nor synced.
        for (const recordchange& c : nets) moves = moves || keychanges(t, d, c);
        if (!moves) continue;
        keyindex k(exactpath, d.path.c_str(), d.keylen);
        if (k.getstatus() != keyindex::kStatusOk) {
            *why = reasonof(d.path, k.syserror());
            return false;
        }
        for (const recordchange& c : nets) {
            if (!finishindex(k, t, d, c, why, false)) return false;
        }
        k.sync();
        if (k.getstatus() != keyindex::kStatusOk) {
            *why = reasonof(d.path, k.syserror());
            return false;
        }
    }
    // Each further table is opened once and kept open, so that units which append to the same one
    // share an object and a single sync. The pointers let the vector grow without moving the
    // tables.
    std::vector<std::pair<std::string, std::unique_ptr<dbtable>>> further;
    for (const changeunit& u : units) {
        if (u.table.empty()) continue;
        auto at = std::find_if(further.begin(), further.end(),
                               [&](const auto& f) { return f.first == u.table; });
        if (at == further.end()) {
            further.emplace_back(u.table, std::make_unique<dbtable>(exactpath, u.table.c_str()));
            // The iterator is set anew because emplace_back may have moved the vector's storage.
            at = further.end() - 1;
        }
        dbtable& table = *at->second;
        if (table.getstatus() == dbtable::kStatusNoFile) {
            *why = reasonof(u.table, table.syserror());
            return false;
        }
        if (!finishappend(table, u, why, false)) return false;
    }
    // Every further table is synced before true is returned, since the caller removes the journal
    // next.
    for (auto& [path, table] : further) {
        table->sync();
        if (table->getstatus() != dbtable::kStatusOk) {
            *why = reasonof(path, table->syserror());
            return false;
        }
    }
    return true;
}

}  // namespace

// Reports what the journal holds and changes nothing. The finding starts out as journal_partial,
// and the cases below replace it whole or set just its text. With no journal named or none on
// disk, out is left as it was.
void checkjournal(const storedesc& store, std::vector<finding>* out) {
    if (store.journal.empty()) return;
    std::vector<changeunit> units;
    bool cut = false;
    int err = 0;
    const std::string name = check::basename(store.journal);
    dbf::layout t;
    // Without a table whose records have a length, no journal is whole.
    if (!tablelayout(store.table, &t, &err)) t = dbf::layout{};
    // The journal first: it tells what the findings after it come from.
    finding f{finding::kind::journal_partial, name, -1, {}};
    switch (readunits(store.journal, t.reclen(), &units, &cut, &err)) {
        case journalstate::none:
            return;
        case journalstate::whole:
            if (!onechange(units)) {
                if (std::string misfit; !unitsfit(store, t, units, &misfit)) {
                    f = {finding::kind::journal_misfit, name, -1,
                         unitstext(units) + " does not fit the table (" + misfit + ")"};
                } else {
                    f = {finding::kind::journal_change, name, -1,
                         unitstext(units) + (units.size() == 1 ? " was" : " were") + " under way" +
                             (cut ? " (and one cut short, not made)" : "")};
                }
                break;
            }
            // A single change of a record past the table's end keeps the kind journal_partial,
            // just as finishjournal treats it as partial. It must be caught before
            // onechangefinding, which reads that record.
            if (!intable(units[0].change, t)) {
                f.text = "a change of record " + std::to_string(units[0].change.recno) +
                         ", which the table does not hold";
                break;
            }
            f = onechangefinding(store, t, units[0].change, name);
            break;
        case journalstate::partial:
            f.text = "a change not written whole (nothing of it was made)";
            break;
        case journalstate::unreadable:
            f = {finding::kind::journal_unreadable, name, -1, errortext(err)};
            break;
    }
    out->insert(out->begin(), f);
}

// Finishes or clears away a journal left behind. True with said empty means there was none;
// otherwise said tells whether it was finished, removed or moved aside. False puts the reason in
// why, and a failure while the table or an index is being finished leaves the journal in place for
// another try.
bool finishjournal(const storedesc& store, std::string* said, std::string* why) {
    said->clear();
    if (store.journal.empty()) return true;
    dbf::layout t;
    int err = 0;
    if (!tablelayout(store.table, &t, &err)) {
        *why = reasonof(store.table, err);
        return false;
    }
    std::vector<changeunit> units;
    bool cut = false;
    journalstate state = readunits(store.journal, t.reclen(), &units, &cut, &err);
    // Done before the fit is tested, because journalfits would read the record at an offset past
    // those the table counts.
    if (state == journalstate::whole && onechange(units) && !intable(units[0].change, t))
        state = journalstate::partial;
    switch (state) {
        case journalstate::none:
            return true;
        case journalstate::unreadable:
            *why = reasonof(store.journal, err);
            return false;
        // A journal that is not whole is removed without touching the table or the indexes, as
        // there is no complete change to finish from.
        case journalstate::partial:
            if (!removejournal(store.journal, &err)) {
                *why = reasonof(store.journal, err);
                return false;
            }
            *said = "removed";
            return true;
        case journalstate::whole:
            break;
    }
    // A journal that does not fit the table (beside a table restored from a backup, or one
    // another program changed) is kept out of the way, and nothing of it is written.
    std::string misfit;
    // The fit is tested before the first write: finishtable writes the after image over whatever
    // the record holds, and would overwrite another book's data.
    const bool fits = onechange(units) ? journalfits(store, t, units[0].change, &misfit)
                                       : unitsfit(store, t, units, &misfit);
    if (!fits) {
        const std::string aside = moveaside(store.journal, &err);
        if (aside.empty()) {
            *why = reasonof(store.journal, err);
            return false;
        }
        *said = "moved to " + check::basename(aside) + ", nothing of it written";
        return true;
    }
    // The table is finished before the indexes. Each index is opened by its exact path and
    // finished in turn, and the first failure stops the rest.
    if (onechange(units)) {
        const recordchange& c = units[0].change;
        {
            dbtable table(exactpath, store.table.c_str());
            if (!finishtable(table, c, why)) return false;
        }
        for (const indexdesc& d : store.indexes) {
            keyindex k(exactpath, d.path.c_str(), d.keylen);
            if (k.getstatus() != keyindex::kStatusOk) {
                *why = reasonof(d.path, k.syserror());
                return false;
            }
            if (!finishindex(k, t, d, c, why)) return false;
        }
    } else if (!finishunits(store, t, units, why)) {
        return false;
    }
    // The removal comes last. A crash before it finds the journal again at the next start, and the
    // finishing steps then pass over what is already in place; removed earlier, a half-finished
    // change could no longer be completed.
    if (!removejournal(store.journal, &err)) {
        *why = reasonof(store.journal, err);
        return false;
    }
    *said = "finished";
    return true;
}

}  // namespace storage
