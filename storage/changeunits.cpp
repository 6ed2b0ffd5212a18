// The journal of units (storage/changefile.h, U1 to U5 and J6 to J8): a unit written and
// synced, the units read back, whether they fit the table, and a unit's appended record
// given to its further table.
#include <cerrno>
#include <cstring>
#include <map>

#include "storage/bytes.h"
#include "storage/changefile.h"
#include "storage/checkfindings.h"
#include "storage/dbtable.h"
#include "storage/indexfile.h"

namespace storage {

namespace {

constexpr char kUnitsMagic[8] = {'R', 'E', 'C', 'U', 'N', 'I', 'T', 'S'};
constexpr char kChangeMagic[8] = {'R', 'E', 'C', 'C', 'H', 'N', 'G', '1'};
constexpr size_t kDigest = 8;
// A journal longer than this holds no units this writer made (kMaxUnits units of the
// longest records are far shorter): it is read as not whole.
constexpr int64_t kLongestJournal = int64_t(1) << 30;

uint64_t magicdigest() {
    return digest(kUnitsMagic, sizeof kUnitsMagic);
}

void put64(unsigned char* p, uint64_t v) {
    for (size_t i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
uint64_t get64(const unsigned char* p) {
    uint64_t v = 0;
    for (size_t i = 0; i < 8; ++i) v |= uint64_t(p[i]) << (8 * i);
    return v;
}

// A unit's bytes, its digest continued from chain (into *ends).
std::vector<unsigned char> encode(const changeunit& u, uint64_t chain, uint64_t* ends) {
    const size_t l = u.change.before.size(), n = u.table.size(), a = u.appended.size();
    std::vector<unsigned char> out(4 + 4 + 2 + 2 * l + 1 + n + 4 + 2 + a + kDigest);
    unsigned char* p = out.data();
    put32(p, int32_t(out.size()));
    put32(p + 4, u.change.recno);
    put16(p + 8, uint16_t(l));
    std::memcpy(p + 10, u.change.before.data(), l);
    std::memcpy(p + 10 + l, u.change.after.data(), l);
    p += 10 + 2 * l;
    *p++ = static_cast<unsigned char>(n);
    std::memcpy(p, u.table.data(), n);
    p += n;
    put32(p, u.at);
    put16(p + 4, uint16_t(a));
    if (a > 0) std::memcpy(p + 6, u.appended.data(), a);
    p += 6 + a;
    *ends = digest(out.data(), size_t(p - out.data()), chain);
    put64(p, *ends);
    return out;
}

// The unit at bytes[0, size) of a journal whose table's records are reclen long, if it is
// whole and its digest follows chain (then *ends is its digest and *used its length).
bool decode(const unsigned char* bytes, size_t size, uint16_t reclen, uint64_t chain, changeunit* u,
            uint64_t* ends, size_t* used) {
    if (size < 4) return false;
    const int32_t len = get32(bytes);
    const size_t least = 4 + 4 + 2 + 2 * size_t(reclen) + 1 + 4 + 2 + kDigest;
    if (len < 0 || size_t(len) < least || size_t(len) > size) return false;
    const size_t total = size_t(len);
    if (get16(bytes + 8) != reclen) return false;
    const unsigned char* p = bytes + 10 + 2 * size_t(reclen);
    const size_t n = *p;
    if (total < least + n) return false;
    const unsigned char* q = p + 1 + n;
    const size_t a = get16(q + 4);
    if (total != least + n + a) return false;
    const uint64_t d = digest(bytes, total - kDigest, chain);
    if (d != get64(bytes + total - kDigest)) return false;
    u->change.recno = get32(bytes + 4);
    u->change.before.assign(bytes + 10, bytes + 10 + reclen);
    u->change.after.assign(bytes + 10 + reclen, bytes + 10 + 2 * size_t(reclen));
    u->table.assign(reinterpret_cast<const char*>(p + 1), n);
    u->at = get32(q);
    u->appended.assign(q + 6, q + 6 + a);
    *ends = d;
    *used = total;
    return true;
}

// Whether a key holds nothing: zero bytes and spaces only.
bool blankkey(const char* key, size_t keylen) {
    for (size_t i = 0; i < keylen; ++i) {
        if (key[i] != 0 && key[i] != ' ') return false;
    }
    return true;
}

std::string reasonof(const std::string& file, int err) {
    return check::basename(file) + ": " + (err != 0 ? errortext(err) : "the file ends early");
}

}  // namespace

bool unitjournal::add(const std::string& path, const changeunit& u, int* err) {
    if (damaged_) {
        *err = EIO;
        return false;
    }
    const bool first = units_ == 0;
    if (first) chain_ = magicdigest();
    uint64_t ends = 0;
    std::vector<unsigned char> bytes = encode(u, chain_, &ends);
    if (first) {
        path_ = path;
        bytes.insert(bytes.begin(), kUnitsMagic, kUnitsMagic + sizeof kUnitsMagic);
        if (file_.createnew(path.c_str()) && file_.write(0, bytes.data(), bytes.size()) &&
            file_.sync()) {
            syncfolder(path.c_str());
            lastchain_ = chain_;
            lastsize_ = 0;
            chain_ = ends;
            units_ = 1;
            return true;
        }
        *err = file_.error();
        file_.close();
        int ignored = 0;
        if (!removefile(path.c_str(), &ignored)) damaged_ = true;
        return false;
    }
    const int64_t was = file_.size();
    if (file_.write(was, bytes.data(), bytes.size()) && file_.sync()) {
        lastchain_ = chain_;
        lastsize_ = was;
        chain_ = ends;
        ++units_;
        return true;
    }
    *err = file_.error();
    // The unit cut off again, and that made durable: a unit the caller was told failed must
    // never come back whole after a power cut.
    if (!file_.truncate(was) || !file_.sync()) damaged_ = true;
    return false;
}

bool unitjournal::droplast(int* err) {
    if (units_ == 0 || damaged_ || (units_ > 1 && lastsize_ < 0)) {
        *err = EIO;
        return false;
    }
    if (units_ == 1) return remove(err);
    if (!file_.truncate(lastsize_) || !file_.sync()) {
        *err = file_.error();
        damaged_ = true;
        return false;
    }
    chain_ = lastchain_;
    --units_;
    // One unit back only: the one before has no length kept.
    lastsize_ = -1;
    return true;
}

bool unitjournal::remove(int* err) {
    file_.close();
    const bool gone = path_.empty() || removefile(path_.c_str(), err);
    if (gone) {
        units_ = 0;
        damaged_ = false;
    }
    return gone;
}

void unitjournal::close() {
    file_.close();
    units_ = 0;
    damaged_ = false;
}

journalstate readunits(const std::string& path, uint16_t reclen, std::vector<changeunit>* units,
                       bool* cut, int* err) {
    units->clear();
    *cut = false;
    datafile f;
    if (!f.open(path.c_str(), false)) {
        if (f.error() == ENOENT) return journalstate::none;
        *err = f.error();
        return journalstate::unreadable;
    }
    unsigned char magic[8] = {};
    if (f.size() < 8 || !f.read(0, magic, sizeof magic)) {
        if (f.error() != 0) {
            *err = f.error();
            return journalstate::unreadable;
        }
        return journalstate::partial;
    }
    if (std::memcmp(magic, kChangeMagic, sizeof magic) == 0) {
        changeunit u;
        const journalstate s = readjournal(path, reclen, &u.change, err);
        if (s == journalstate::whole) units->push_back(std::move(u));
        return s;
    }
    if (std::memcmp(magic, kUnitsMagic, sizeof magic) != 0 || reclen < 1 ||
        f.size() > kLongestJournal) {
        return journalstate::partial;
    }
    std::vector<unsigned char> in(size_t(f.size()));
    if (!f.read(0, in.data(), in.size())) {
        *err = f.error();
        return f.error() != 0 ? journalstate::unreadable : journalstate::partial;
    }
    uint64_t chain = magicdigest();
    size_t at = sizeof kUnitsMagic;
    while (at < in.size()) {
        changeunit u;
        size_t used = 0;
        if (!decode(in.data() + at, in.size() - at, reclen, chain, &u, &chain, &used)) break;
        units->push_back(std::move(u));
        at += used;
    }
    *cut = at < in.size();
    return units->empty() ? journalstate::partial : journalstate::whole;
}

bool finishappend(dbtable& table, const changeunit& u, std::string* why, bool sync) {
    auto failed = [&] {
        *why = reasonof(table.filename(), table.syserror());
        return false;
    };
    if (u.appended.empty() || table.reclen() != u.appended.size()) {
        *why = check::basename(table.filename()) + ": its records are not the journal's length";
        return false;
    }
    const size_t n = u.appended.size() - 1;
    const char* data = reinterpret_cast<const char*>(u.appended.data() + 1);
    bool done = false;
    if (u.at >= 0 && u.at < table.reccount()) {
        std::vector<char> now(n);
        table.readrec(u.at, now.data());
        if (table.getstatus() == dbtable::kStatusIo) return failed();
        const bool deleted = table.getstatus() == dbtable::kStatusDeleted;
        bool torn = true;
        for (size_t i = 0; i < n && torn; ++i) torn = now[i] == data[i] || now[i] == 0;
        if (torn && (deleted || std::memcmp(now.data(), data, n) != 0)) {
            // A power cut tore the append (or a repair marked what it left deleted): the
            // record is written there whole.
            if (deleted) table.recallrec(u.at);
            if (table.getstatus() == dbtable::kStatusIo) return failed();
            table.updaterec(data, u.at);
            if (table.getstatus() != dbtable::kStatusOk) return failed();
        }
        done = torn;
    }
    if (!done && table.appendrec(data) < 0) return failed();
    if (!sync) return true;
    table.sync();
    return table.getstatus() == dbtable::kStatusOk || failed();
}

bool unitsfit(const storedesc& store, const dbf::layout& t, const std::vector<changeunit>& units,
              std::string* why) {
    datafile file;
    if (!file.open(store.table.c_str(), false)) {
        *why = reasonof(store.table, file.error());
        return false;
    }
    const size_t reclen = t.reclen();
    // Each record the units change, with every state they gave it.
    std::map<int32_t, std::vector<const std::vector<unsigned char>*>> states;
    std::map<int32_t, const recordchange*> first, last;
    for (const changeunit& u : units) {
        const recordchange& c = u.change;
        if (c.recno < 0 || c.recno >= t.count()) {
            *why = "record " + std::to_string(c.recno) + " is not in the table";
            return false;
        }
        auto& s = states[c.recno];
        if (s.empty()) {
            s.push_back(&c.before);
            first[c.recno] = &c;
        }
        s.push_back(&c.after);
        last[c.recno] = &c;
        if (u.table.empty()) continue;
        bool named = false;
        for (const std::string& further : store.tables) named = named || further == u.table;
        dbf::layout ft;
        datafile ff;
        if (!named || !ff.open(u.table.c_str(), false) ||
            readlayout(ff, &ft) != dbf::readresult::ok || ft.reclen() != u.appended.size()) {
            *why = "its record of " + check::basename(u.table) +
                   (named ? " does not fit that table" : ", which is not a table of the store");
            return false;
        }
    }
    std::vector<unsigned char> now(reclen);
    for (const auto& [recno, versions] : states) {
        if (!file.read(t.recoffset(recno), now.data(), reclen)) {
            *why = "record " + std::to_string(recno) + " cannot be read";
            return false;
        }
        for (size_t i = 0; i < reclen; ++i) {
            bool held = false;
            for (const auto* v : versions) held = held || (*v)[i] == now[i];
            if (!held) {
                *why = "record " + std::to_string(recno) +
                       " is in none of the states the changes gave it";
                return false;
            }
        }
    }
    // The keys after the last unit: none empty; one that moved, in an index of unique keys,
    // no other live record's.
    std::vector<std::map<std::string, int32_t>> moved(store.indexes.size());
    bool anymoved = false;
    for (const auto& [recno, c] : last) {
        if (!c->liveafter()) continue;
        const recordchange net{recno, first[recno]->before, c->after};
        for (size_t x = 0; x < store.indexes.size(); ++x) {
            const indexdesc& d = store.indexes[x];
            char key[256] = {};
            recordkey(t, c->after.data(), d.field, d.keylen, key);
            if (blankkey(key, d.keylen)) {
                *why = "its key in " + check::basename(d.path) + " is empty";
                return false;
            }
            if (!d.unique || !keychanges(t, d, net)) continue;
            auto [at, added] = moved[x].emplace(std::string(key, d.keylen), recno);
            if (!added) {
                *why = "records " + std::to_string(at->second) + " and " + std::to_string(recno) +
                       " would share the key " + check::keytext(key, d.keylen);
                return false;
            }
            anymoved = true;
        }
    }
    if (!anymoved) return true;
    std::string other;
    const bool read = dbf::eachrecord(file, t, t.count(), [&](int64_t r, const unsigned char* rec) {
        if (!other.empty() || last.count(int32_t(r)) || rec[0] != dbf::kLive) return;
        for (size_t x = 0; x < store.indexes.size() && other.empty(); ++x) {
            if (moved[x].empty()) continue;
            const indexdesc& d = store.indexes[x];
            char key[256] = {};
            recordkey(t, rec, d.field, d.keylen, key);
            if (moved[x].count(std::string(key, d.keylen))) {
                other = "its key " + check::keytext(key, d.keylen) + " in " +
                        check::basename(d.path) + " is record " + std::to_string(r) + "'s";
            }
        }
    });
    if (!read) {
        *why = reasonof(store.table, file.error());
        return false;
    }
    if (other.empty()) return true;
    *why = other;
    return false;
}

}  // namespace storage
