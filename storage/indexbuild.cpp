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
#include "storage/idxnode.h"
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

}  // namespace

bool buildindex(const char* tablepath, int field, const char* indexpath, uint8_t keylen, int* err,
                int32_t* keys, int32_t atleast) {
    *err = 0;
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

    // The live records' keys, in record order: the field's bytes up to its first zero,
    // zero-filled to the key length, as an insertion copies a key.
    const size_t reclen = layout.reclen(), flen = layout.fieldlength(field);
    const size_t at = 1 + layout.fieldoffset(field);
    const int64_t present = (table.size() - layout.headerlen()) / static_cast<int64_t>(reclen);
    const int64_t records = std::min<int64_t>(std::max(layout.count(), 0), present);
    std::vector<char> arena;
    std::vector<int32_t> recnos;
    auto record = [&](int64_t recno, const unsigned char* rec) {
        if (rec[0] != dbf::kLive) return;
        size_t from = arena.size();
        arena.resize(from + keylen);
        keyof(rec + at, flen, keylen, arena.data() + from);
        recnos.push_back(static_cast<int32_t>(recno));
    };
    if (!dbf::eachrecord(table, layout, records, record)) {
        *err = table.error();
        return false;
    }
    const int32_t count = static_cast<int32_t>(recnos.size());
    if (count < atleast) {
        if (keys != nullptr) *keys = count;
        return false;
    }
    auto key = [&](int32_t e) { return arena.data() + static_cast<size_t>(e) * keylen; };

    // The list order: by key, the most recent (highest entry number) first among equals.
    std::vector<int32_t> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        int c = keycmp(key(a), keylen, key(b), keylen);
        return c < 0 || (c == 0 && a > b);
    });

    std::vector<unsigned char> header(kIndexHeader);
    emptyheader(header.data(), keylen);
    put32(header.data() + kIndexSlots, count);
    put32(header.data() + kIndexKeys, count);
    std::vector<int32_t> next(static_cast<size_t>(count), -1), prev(static_cast<size_t>(count), -1);
    for (size_t p = 0; p < order.size(); ++p) {
        int32_t e = order[p];
        if (p > 0) prev[static_cast<size_t>(e)] = order[p - 1];
        if (p + 1 < order.size()) next[static_cast<size_t>(e)] = order[p + 1];
        unsigned char b = static_cast<unsigned char>(key(e)[0]);
        if (indexhead(header.data(), b) == -1) put32(header.data() + kIndexHeads + 4 * b, e);
        put32(header.data() + kIndexTails + 4 * b, e);
    }

    const std::string target = followlinks(indexpath);
    indexpath = target.c_str();
    const std::string building = buildingname(indexpath);
    datafile out;
    bool ok = out.createnew(building.c_str()) && out.write(0, header.data(), header.size());
    const size_t esize = keylen + static_cast<size_t>(kEntryLinks);
    const size_t per = std::max<size_t>(1, (size_t(1) << 20) / esize);
    std::vector<unsigned char> chunk(per * esize);
    for (int32_t e0 = 0; ok && e0 < count; e0 += static_cast<int32_t>(per)) {
        size_t n = std::min<size_t>(per, static_cast<size_t>(count - e0));
        for (size_t i = 0; i < n; ++i) {
            idxnode node;
            int32_t e = e0 + static_cast<int32_t>(i);
            node.next = next[static_cast<size_t>(e)];
            node.prev = prev[static_cast<size_t>(e)];
            node.recno = recnos[static_cast<size_t>(e)];
            std::memcpy(node.key, key(e), keylen);
            encode(node, chunk.data() + i * esize, keylen);
        }
        ok = out.write(entryoffset(e0, keylen), chunk.data(), n * esize);
    }
    ok = ok && out.seal(digest(header.data(), header.size()));
    if (!ok) *err = out.error();
    out.close();
    if (ok && std::rename(building.c_str(), indexpath) != 0) {
        *err = errno;
        ok = false;
    }
    if (!ok) {
        std::remove(building.c_str());
        return false;
    }
    syncfolder(indexpath);
    if (keys != nullptr) *keys = count;
    return true;
}

}  // namespace storage
