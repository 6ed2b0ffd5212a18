// The store's repair (storage/storecheck.h): the table in place, keeping every record and
// what it cuts, then each index with a finding rebuilt from the table.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "storage/aside.h"
#include "storage/bytes.h"
#include "storage/changefile.h"
#include "storage/checkfindings.h"
#include "storage/datafile.h"
#include "storage/indexbuild.h"
#include "storage/storecheck.h"
#include "storage/tableshape.h"

namespace storage {

using namespace check;

namespace {

// What a repair changes in a table: the flag bytes neither ' ' nor '*', and those of live
// records an append left torn (their offsets), made '*'; the tail cut and the end marker
// written; the count set to the records; byte 14 cleared. And what it does, in words.
struct tablerepair {
    std::vector<int64_t> strange;
    int64_t torn = 0;  // of strange, the torn records'
    std::vector<std::string> done;
};

bool plantable(const datafile& file, const tableshape& t, keptbytes* kept, tablerepair* plan) {
    tornwatch watch(t.layout);
    if (!dbf::eachrecord(file, t.layout, t.records, [&](int64_t r, const unsigned char* rec) {
            if (const int64_t torn = watch.see(r, rec); torn >= 0) {
                plan->strange.push_back(t.layout.recoffset(torn));
                ++plan->torn;
            }
            if (!isflag(rec[0])) plan->strange.push_back(t.layout.recoffset(r));
        })) {
        return false;
    }
    for (int64_t at : plan->strange) kept->add(at, 1);
    std::vector<std::string>& done = plan->done;
    const long long strange = static_cast<long long>(plan->strange.size()) - plan->torn;
    if (strange > 0) {
        done.push_back(format(strange == 1 ? "%lld record with a strange flag marked deleted"
                                           : "%lld records with a strange flag marked deleted",
                              strange));
    }
    if (plan->torn > 0) {
        done.push_back(format(plan->torn == 1 ? "%lld torn record marked deleted"
                                              : "%lld torn records marked deleted",
                              plan->torn));
    }
    if (!t.endmarker && t.tail > 0) {
        kept->add(t.tailat, t.tail);
        if (t.torn > 0) {
            done.push_back(t.torn == 1 ? std::string("the torn record at the end cut")
                                       : format("the %lld torn records at the end cut", t.torn));
        } else {
            done.push_back(t.tail < t.layout.reclen()
                               ? format("a partial record of %lld bytes cut", t.tail)
                               : format("%lld bytes after the last record cut", t.tail) +
                                     (t.zerotail ? " (zero bytes)" : ""));
        }
    }
    if (!t.endmarker) done.push_back("the end marker written");
    if (t.layout.count() != t.records) {
        done.push_back(format("the count set from %lld to the %lld whole records", t.layout.count(),
                              t.records));
    }
    if (const unsigned char b = t.layout.header[dbf::kTransaction]; b == 1) {
        done.push_back("the interrupted update cleared");
    } else if (b != 0) {
        done.push_back("the transaction byte set to 0");
    }
    return true;
}

// The plan's writes, then everything synced.
bool writetable(datafile& file, const tableshape& t, const tablerepair& plan) {
    const unsigned char deleted = dbf::kDeleted, marker = dbf::kEndMarker;
    unsigned char count[4], trans = 0;
    put32(count, static_cast<int32_t>(t.records));
    for (int64_t at : plan.strange) {
        if (!file.write(at, &deleted, 1)) return false;
    }
    const int64_t end = t.tailat;
    return file.write(end, &marker, 1) && (file.size() == end + 1 || file.truncate(end + 1)) &&
           file.write(dbf::kCount, count, 4) && file.write(dbf::kTransaction, &trans, 1) &&
           file.sync();
}

// The table keeps every record; the bytes the repair overwrites or cuts are kept in a file
// beside the table first (storage/aside.h).
bool repairtable(const std::string& path, repaired* r, std::string* why) {
    datafile file;
    if (!file.open(path.c_str(), true)) {
        *why = basename(path) + ": " + errortext(file.error());
        return false;
    }
    findings found;
    const tableshape t = examine(file, &found, path);
    if (!t.usable) {
        *why = basename(path) + ": cannot be repaired";
        return false;
    }
    auto failed = [&](int err) {
        *why = basename(path) + ": " + errortext(err != 0 ? err : EIO);
        return false;
    };
    keptbytes kept(file);
    tablerepair plan;
    if (!plantable(file, t, &kept, &plan)) return failed(file.error());
    if (!kept.empty()) {
        int err = 0;
        std::string name = kept.save(&err);
        if (name.empty()) {
            *why = basename(path) + ": not repaired: what the repair would change could not be " +
                   "kept (" + errortext(err) + ")";
            return false;
        }
        plan.done.push_back("what it cut or overwrote kept in " + basename(name));
    }
    if (!writetable(file, t, plan)) return failed(file.error());
    r->done = std::move(plan.done);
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

// Index d rebuilt from the store's table, with at least `live` keys; r->cause is its first
// finding. A file that is no index of these keys is kept, out of the way of the new one.
bool rebuildindex(const storedesc& store, const indexdesc& d, int64_t live, repaired* r,
                  std::string* why) {
    const std::string table = basename(store.table);
    int err = 0;
    if (r->cause.what == kind::index_short || r->cause.what == kind::index_keylength) {
        std::string bad = moveaside(d.path, &err);
        if (bad.empty()) {
            *why = basename(d.path) + ": could not be moved aside (" + errortext(err) + ")";
            return false;
        }
        r->movedto = basename(bad);
    }
    int32_t keys = -1;
    const int32_t atleast = static_cast<int32_t>(std::min<int64_t>(live, INT32_MAX));
    if (!buildindex(store.table.c_str(), d.field, d.path.c_str(), d.keylen, &err, &keys, atleast)) {
        if (err == 0 && keys >= 0 && keys < atleast) {
            *why = basename(d.path) +
                   format(": not rebuilt: it would hold %lld keys for the %lld live records", keys,
                          live) +
                   " of " + table;
            return false;
        }
        const char* reason = err != 0 ? errortext(err) : "the table cannot be read";
        *why = basename(d.path) + (r->cause.what == kind::index_missing
                                       ? std::string(": ") + reason
                                       : std::string(": could not be rebuilt (") + reason + ")");
        return false;
    }
    r->from = table;
    r->keys = keys;
    return true;
}

// The first finding on the file named name that a repair acts on, or null. Live records
// that share a key are not one: both books are kept, and an index rebuilt holds both.
const finding* firston(const std::vector<finding>& found, const std::string& name, bool table) {
    for (const finding& f : found) {
        if (f.what == kind::index_duplicate) continue;
        if (f.file == name && (!table || f.ontable())) return &f;
    }
    return nullptr;
}

// Whether the repair of these findings would write a file in place and then need a name in
// the store's folder: a journal finished and then removed, a table repaired and then an index
// built anew. (Alone, the table's repair makes what it keeps aside first, an index's build its
// new file first: they fail at the name before anything is written.)
bool writesbeforenames(const std::vector<finding>& found) {
    bool table = false, index = false;
    for (const finding& f : found) {
        if (f.onjournal()) return true;
        (f.ontable() ? table : index) = true;
    }
    return table && index;
}

// Whether this program may make and remove names in the folder of path; err says why not.
bool folderwritable(const std::string& path, int* err) {
    const size_t slash = path.rfind('/');
    const std::string dir =
        slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    if (faccessat(AT_FDCWD, dir.c_str(), W_OK, AT_EACCESS) == 0) return true;
    *err = errno;
    return false;
}

}  // namespace

std::string repaired::line(bool sayrepaired) const {
    if (cause.onjournal() || cause.what == kind::index_duplicate) {
        return cause.line() + (done.empty() ? "" : "; " + done.front());
    }
    if (table()) {
        std::string line = cause.file + (sayrepaired ? ": repaired:" : ":");
        for (size_t i = 0; i < done.size(); ++i) line += (i == 0 ? " " : ", ") + done[i];
        return line;
    }
    std::string line = cause.line();
    if (!movedto.empty()) line += "; moved to " + movedto;
    return line + "; rebuilt from " + from + format(" (%lld keys)", keys);
}

bool repair(const storedesc& store, const std::vector<finding>& found, std::vector<repaired>* done,
            std::string* why) {
    for (const finding& f : found) {
        if (!f.repairable()) {
            *why = f.line() + " (cannot be repaired)";
            return false;
        }
    }
    // A repair that would need the folder, where it cannot be written, changes nothing: it
    // would otherwise change the files and then fail at a name it cannot make or remove.
    int err = 0;
    if (writesbeforenames(found) && !folderwritable(store.table, &err)) {
        *why = "the folder of " + basename(store.table) + " cannot be written (" + errortext(err) +
               ")";
        return false;
    }
    const int64_t live = liveintable(store.table);
    if (const finding* f = firston(found, basename(store.table), true)) {
        repaired r;
        r.cause = *f;
        if (!repairtable(store.table, &r, why)) return false;
        done->push_back(std::move(r));
    }
    for (const indexdesc& d : store.indexes) {
        const finding* f = firston(found, basename(d.path), false);
        if (f == nullptr) continue;
        repaired r;
        r.cause = *f;
        if (!rebuildindex(store, d, live, &r, why)) return false;
        done->push_back(std::move(r));
    }
    // Each further table (a log) as the table is, in place: before the journal is finished,
    // which may append to it.
    for (const std::string& further : store.tables) {
        const finding* f = firston(found, basename(further), true);
        if (f == nullptr) continue;
        repaired r;
        r.cause = *f;
        if (!repairtable(further, &r, why)) return false;
        done->push_back(std::move(r));
    }
    // Books that share a key are both kept: which one goes, or takes another key, is the
    // user's choice.
    for (const finding& f : found) {
        if (f.what != kind::index_duplicate) continue;
        repaired r;
        r.cause = f;
        r.done.push_back("both kept");
        done->push_back(std::move(r));
    }
    // A change a crash interrupted, finished in the files just repaired (changefile.h J2).
    for (const finding& f : found) {
        if (!f.onjournal()) continue;
        repaired r;
        r.cause = f;
        std::string said;
        if (!finishjournal(store, &said, why)) return false;
        if (!said.empty()) r.done.push_back(said);
        done->push_back(std::move(r));
        break;
    }
    return true;
}

bool repair(const storedesc& store, const std::vector<finding>& found,
            std::vector<std::string>* said, std::string* why) {
    std::vector<repaired> done;
    const bool ok = repair(store, found, &done, why);
    for (const repaired& r : done) said->push_back(r.line());
    return ok;
}

}  // namespace storage
