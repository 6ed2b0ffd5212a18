#include "storage/aside.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>

#include "storage/indexbuild.h"

namespace storage {

namespace {

constexpr int kTries = 10000;  // names tried in a series before giving up
constexpr int64_t kBlock = 64 * 1024;

// A new file of this name, made here and nowhere else: never an existing file, never
// through a link.
int createnew(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

// The writes and the sync of the kept file go by the storage layer's hook, as a datafile's.
bool writeall(const std::string& path, int fd, const void* data, size_t n, int64_t at) {
    if (iohook* h = activehook(); h != nullptr && !h->onwrite(path, at, data, n)) return false;
    const auto* p = static_cast<const unsigned char*>(data);
    while (n > 0) {
        ssize_t put = ::pwrite(fd, p, n, at);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            if (put == 0) errno = ENOSPC;
            return false;
        }
        p += put;
        at += put;
        n -= static_cast<size_t>(put);
    }
    return true;
}

bool allzero(const unsigned char* p, size_t n) {
    return std::all_of(p, p + n, [](unsigned char c) { return c == 0; });
}

}  // namespace

void keptbytes::add(int64_t at, int64_t n) {
    if (n > 0) pieces_.push_back({at, n});
}

std::string keptbytes::save(int* err) const {
    *err = 0;
    std::time_t now = std::time(nullptr);
    std::tm tm;
    localtime_r(&now, &tm);
    char date[40], stamp[40];
    std::strftime(date, sizeof date, "%Y%m%d", &tm);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
    std::string name;
    int fd = -1;
    for (int n = 1; n <= kTries && fd < 0; ++n) {
        name = file_.path() + ".cut-" + date + "-" + std::to_string(n);
        fd = createnew(name);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        *err = errno;
        return "";
    }
    bool ok = true;
    int64_t at = 0;
    auto text = [&](const std::string& s) {
        ok = ok && writeall(name, fd, s.data(), s.size(), at);
        at += static_cast<int64_t>(s.size());
    };
    text("bytes of " + file_.path() + " kept by a repair on " + stamp +
         ", before it changed them\n");
    std::vector<unsigned char> block(static_cast<size_t>(kBlock));
    for (const piece& p : pieces_) {
        char head[80];
        std::snprintf(head, sizeof head, "at %lld, %lld byte%s:\n", static_cast<long long>(p.at),
                      static_cast<long long>(p.n), p.n == 1 ? "" : "s");
        text(head);
        for (int64_t done = 0; ok && done < p.n;) {
            const size_t n = static_cast<size_t>(std::min(kBlock, p.n - done));
            // A hole of a sparse file stays a hole here, unread.
            if (file_.dataafter(p.at + done) >= p.at + done + static_cast<int64_t>(n)) {
                at += static_cast<int64_t>(n);
                done += static_cast<int64_t>(n);
                continue;
            }
            if (!file_.read(p.at + done, block.data(), n)) {
                errno = file_.error() != 0 ? file_.error() : EIO;
                ok = false;
                break;
            }
            if (!allzero(block.data(), n)) ok = writeall(name, fd, block.data(), n, at);
            at += static_cast<int64_t>(n);
            done += static_cast<int64_t>(n);
        }
        text("\n");
    }
    iohook* h = activehook();
    ok = ok && (h == nullptr || h->ontruncate(name, at)) && ftruncate(fd, at) == 0 &&
         (h == nullptr || h->onsync(name)) && fsync(fd) == 0;
    if (!ok) *err = errno;
    ::close(fd);
    if (!ok) {
        ::unlink(name.c_str());
        return "";
    }
    syncfolder(name.c_str());
    return name;
}

std::string moveaside(const std::string& path, int* err) {
    *err = 0;
    for (int n = 1; n <= kTries; ++n) {
        std::string to = path + ".bad" + (n == 1 ? "" : "-" + std::to_string(n));
        // A rename that refuses a taken name; where the file system has none, a hard link
        // under the new name (which refuses it too), then the old name goes.
        bool moved =
            ::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
        // When link fails its errno replaces that of the rename, so a taken name still reaches the
        // EEXIST test below.
        if (!moved && (errno == EINVAL || errno == ENOSYS) &&
            ::link(path.c_str(), to.c_str()) == 0) {
            moved = ::unlink(path.c_str()) == 0;
            if (!moved) {
                *err = errno;
                ::unlink(to.c_str());
                return "";
            }
        }
        if (moved) {
            syncfolder(to.c_str());
            return to;
        }
        if (errno != EEXIST) break;
    }
    *err = errno;
    return "";
}

}  // namespace storage
