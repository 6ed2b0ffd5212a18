#include "storage/storeseal.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "storage/bytes.h"
#include "storage/datafile.h"

namespace storage {

namespace {

constexpr char kMagic[8] = {'S', 'T', 'O', 'R', 'E', 'S', 'L', '1'};
constexpr size_t kDigest = 8;

void put64(std::string& out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out += static_cast<char>(v >> (8 * i));
}
void put32s(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i));
}

// One file as the seal records it: absent, or its identity and times.
// What record writes of a present file: device, inode and length, then the modification
// and the change time, each as seconds and nanoseconds.
constexpr size_t kPresentBytes = 3 * 8 + 2 * (8 + 4);

std::string record(const std::string& path) {
    std::string out;
    const uint16_t n = static_cast<uint16_t>(path.size());
    out += static_cast<char>(n & 0xFF);
    out += static_cast<char>(n >> 8);
    out += path;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        out += '\0';
        return out;
    }
    out += '\1';
    put64(out, uint64_t(st.st_dev));
    put64(out, uint64_t(st.st_ino));
    put64(out, uint64_t(st.st_size));
    put64(out, uint64_t(st.st_mtim.tv_sec));
    put32s(out, uint32_t(st.st_mtim.tv_nsec));
    put64(out, uint64_t(st.st_ctim.tv_sec));
    put32s(out, uint32_t(st.st_ctim.tv_nsec));
    return out;
}

// The seal's bytes for the files as they are now, the digest last.
std::string sealbytes(const storedesc& store) {
    const std::vector<std::string> files = sealedfiles(store);
    std::string out(kMagic, sizeof kMagic);
    put32s(out, uint32_t(files.size()));
    for (const std::string& f : files) out += record(f);
    put64(out, digest(out.data(), out.size()));
    return out;
}

std::string readall(const std::string& path) {
    datafile f;
    if (!f.open(path.c_str(), false) || f.size() > (int64_t(1) << 20)) return {};
    std::string s(static_cast<size_t>(f.size()), '\0');
    if (!f.read(0, s.data(), s.size())) return {};
    return s;
}

}  // namespace

std::vector<std::string> sealedfiles(const storedesc& store) {
    std::vector<std::string> files{store.table};
    for (const indexdesc& d : store.indexes) files.push_back(d.path);
    if (!store.journal.empty()) files.push_back(store.journal);
    files.insert(files.end(), store.tables.begin(), store.tables.end());
    files.insert(files.end(), store.sealed.begin(), store.sealed.end());
    return files;
}

bool sealstore(const storedesc& store, int* err) {
    if (store.seal.empty()) return true;
    const std::string bytes = sealbytes(store);
    const std::string temp = store.seal + "~";
    datafile f;
    if (f.createnew(temp.c_str()) && f.write(0, bytes.data(), bytes.size()) && f.sync()) {
        f.close();
        if (std::rename(temp.c_str(), store.seal.c_str()) == 0) {
            syncfolder(store.seal.c_str());
            return true;
        }
        *err = errno;
    } else {
        *err = f.error();
        f.close();
    }
    int ignored = 0;
    removefile(temp.c_str(), &ignored);
    return false;
}

bool storesealed(const storedesc& store) {
    if (store.seal.empty()) return false;
    const std::string held = readall(store.seal);
    if (held.size() < sizeof kMagic + kDigest) return false;
    // The files as they are now give the same bytes, digest and all, only when each is the
    // one recorded.
    return held == sealbytes(store);
}

bool filesealed(const storedesc& store, const std::string& path) {
    if (store.seal.empty()) return false;
    const std::string held = readall(store.seal);
    if (held.size() < sizeof kMagic + 4 + kDigest ||
        std::memcmp(held.data(), kMagic, sizeof kMagic) != 0) {
        return false;
    }
    const size_t body = held.size() - kDigest;
    uint64_t d = 0;
    for (size_t i = 0; i < kDigest; ++i) d |= uint64_t(uint8_t(held[body + i])) << (8 * i);
    if (d != digest(held.data(), body)) return false;
    const std::string want = record(path);
    // The records follow the magic and the count; each is its name's length, its name, its
    // presence byte and, for a present file, kPresentBytes.
    for (size_t at = sizeof kMagic + 4; at + 3 <= body;) {
        const size_t n = size_t(uint8_t(held[at])) | size_t(uint8_t(held[at + 1])) << 8;
        if (at + 2 + n + 1 > body) return false;
        const size_t len = 2 + n + 1 + (held[at + 2 + n] != 0 ? kPresentBytes : 0);
        if (at + len > body) return false;
        if (held.compare(at + 2, n, path) == 0 && n == path.size()) {
            return held.compare(at, len, want) == 0;
        }
        at += len;
    }
    return false;
}

bool breakseal(const storedesc& store) {
    if (store.seal.empty()) return true;
    int err = 0;
    return removefile(store.seal.c_str(), &err);
}

}  // namespace storage
