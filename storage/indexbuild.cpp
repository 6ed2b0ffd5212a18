#include "storage/indexbuild.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <vector>

#include "storage/bytes.h"
#include "storage/datafile.h"
#include "storage/indexfile.h"
#include "storage/tablefile.h"

namespace storage {

std::string buildingname(const char* indexpath) {
    return std::string(indexpath) + "~";
}

namespace {

// The file a path names: an index kept elsewhere through a symbolic link is rebuilt where
// it lives, and the link stays.
std::string followlinks(const char* path) {
    std::string at = path;
    for (int hops = 0; hops < 8; ++hops) {
        char buf[4096];
        ssize_t n = readlink(at.c_str(), buf, sizeof buf - 1);
        if (n <= 0) break;
        buf[n] = '\0';
        size_t slash = at.rfind('/');
        at = buf[0] == '/' || slash == std::string::npos ? std::string(buf)
                                                         : at.substr(0, slash + 1) + buf;
    }
    return at;
}

// The keys an index of one table field holds, entry e being the e-th live record in
// record order, as the insertions of those records would have made them.
struct tablekeys {
    size_t keylen = 0;
    std::vector<char> arena;      // the keys, keylen bytes each
    std::vector<int32_t> recnos;  // each key's record

    int32_t count() const { return static_cast<int32_t>(recnos.size()); }
    const char* key(int32_t e) const { return arena.data() + static_cast<size_t>(e) * keylen; }
};

// Reads the keys of field of the table at tablepath; false, with the system's reason in err
// (0: the table is not usable), when it cannot.
bool readkeys(const char* tablepath, int field, uint8_t keylen, tablekeys* out, int* err) {
    datafile table;
    if (!table.open(tablepath, false)) {
        *err = table.error();
        return false;
    }
    dbf::layout layout;
    if (dbf::readlayout(table, &layout) != dbf::readresult::ok || field < 1 ||
        field > static_cast<int>(layout.fields.size()) || !dbf::layoutfault(layout).empty() ||
        keylen == 0) {
        *err = table.error();
        return false;
    }
    out->keylen = keylen;
    const int64_t records =
        std::min<int64_t>(std::max(layout.count(), 0), layout.recordsin(table.size()));
    auto record = [&](int64_t recno, const unsigned char* rec) {
        if (rec[0] != dbf::kLive) return;
        const size_t from = out->arena.size();
        out->arena.resize(from + keylen);
        recordkey(layout, rec, field, keylen, out->arena.data() + from);
        out->recnos.push_back(static_cast<int32_t>(recno));
    };
    if (!dbf::eachrecord(table, layout, records, record)) {
        *err = table.error();
        return false;
    }
    return true;
}

// The index of those keys: its header, and each entry's links, in list order (C1 to C4).
struct builtlist {
    std::vector<unsigned char> header = std::vector<unsigned char>(kIndexHeader);
    std::vector<int32_t> next, prev;
};

builtlist linkkeys(const tablekeys& keys) {
    const int32_t count = keys.count();
    std::vector<int32_t> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        return listbefore(keys.key(a), a, keys.key(b), b, keys.keylen);
    });
    builtlist out;
    unsigned char* h = out.header.data();
    emptyheader(h, keys.keylen);
    put32(h + kIndexSlots, count);
    put32(h + kIndexKeys, count);
    out.next.assign(static_cast<size_t>(count), kNoEntry);
    out.prev.assign(static_cast<size_t>(count), kNoEntry);
    for (size_t p = 0; p < order.size(); ++p) {
        const int32_t e = order[p];
        if (p > 0) out.prev[static_cast<size_t>(e)] = order[p - 1];
        if (p + 1 < order.size()) out.next[static_cast<size_t>(e)] = order[p + 1];
        const int b = bucketof(keys.key(e));
        if (indexhead(h, b) == kNoEntry) put32(h + headat(b), e);
        put32(h + tailat(b), e);
    }
    return out;
}

// Writes the index whole as the new file at path, a mebibyte at a time, and seals it (I4).
bool writeindex(const std::string& path, const tablekeys& keys, const builtlist& list, int* err) {
    datafile out;
    bool ok = out.createnew(path.c_str()) && out.write(0, list.header.data(), list.header.size());
    const size_t keylen = keys.keylen, esize = entrysize(keylen);
    const int32_t per = static_cast<int32_t>(std::max<size_t>(1, (size_t(1) << 20) / esize));
    std::vector<unsigned char> chunk(static_cast<size_t>(per) * esize);
    for (int32_t e0 = 0; ok && e0 < keys.count(); e0 += per) {
        const int32_t n = std::min(per, keys.count() - e0);
        for (int32_t i = 0; i < n; ++i) {
            const int32_t e = e0 + i;
            idxnode node;
            node.next = list.next[static_cast<size_t>(e)];
            node.prev = list.prev[static_cast<size_t>(e)];
            node.recno = keys.recnos[static_cast<size_t>(e)];
            std::memcpy(node.key, keys.key(e), keylen);
            encode(node, chunk.data() + static_cast<size_t>(i) * esize, keylen);
        }
        ok = out.write(entryoffset(e0, keylen), chunk.data(), static_cast<size_t>(n) * esize);
    }
    ok = ok && out.seal(indexseal(list.header.data()));
    if (!ok) *err = out.error();
    return ok;
}

}  // namespace

bool buildindex(const char* tablepath, int field, const char* indexpath, uint8_t keylen, int* err,
                int32_t* keys, int32_t atleast) {
    *err = 0;
    tablekeys found;
    if (!readkeys(tablepath, field, keylen, &found, err)) return false;
    if (found.count() < atleast) {
        if (keys != nullptr) *keys = found.count();
        return false;
    }
    const builtlist list = linkkeys(found);

    const std::string target = followlinks(indexpath);
    const std::string building = buildingname(target.c_str());
    bool ok = writeindex(building, found, list, err);
    if (ok && std::rename(building.c_str(), target.c_str()) != 0) {
        *err = errno;
        ok = false;
    }
    if (!ok) {
        std::remove(building.c_str());
        return false;
    }
    syncfolder(target.c_str());
    if (keys != nullptr) *keys = found.count();
    return true;
}

}  // namespace storage
