/*
 * Keeps the 32-byte counter record, by path (readcount, writecount) or through a descriptor held
 * open (changecounter). Both ways use one layout, with the digest taken over the first 24 bytes,
 * and a read that fails any test returns the default changecount, whose known is false. In
 * changecounter, read and write first go through current, which makes sure that the descriptor is
 * still the file at the path and opens it again if not.
 */
#include "storage/changecount.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "storage/bytes.h"
#include "storage/datafile.h"

namespace storage {

namespace {

constexpr char kMagic[8] = {'T', 'H', 'C', 'O', 'U', 'N', 'T', '1'};
constexpr size_t kCountSize = 32;

void put64(unsigned char* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

uint64_t get64(const unsigned char* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

}  // namespace

std::string countpath(const std::string& table) {
    // Beside the table itself, where a link leads: the programs that reach one store through
    // several folders count its changes in one file.
    char real[PATH_MAX];
    // When realpath fails, as for a table that does not exist, the name is used as given.
    const std::string tablepath = realpath(table.c_str(), real) != nullptr ? real : table;
    const size_t slash = tablepath.rfind('/');
    const size_t dot = tablepath.rfind('.');
    // A dot counts only after the last slash: "/a.b/TH" has no extension and gives "/a.b/TH.CNT",
    // not "/a.CNT".
    const bool ext = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (ext ? tablepath.substr(0, dot) : tablepath) + ".CNT";
}

changecount readcount(const std::string& path) {
    changecount c;
    // Linux refuses O_NOATIME with EPERM to a process that does not own the file, so only that
    // error leads to a second open without it. O_NONBLOCK keeps a FIFO at the name from holding up
    // the open.
    const int fd =
        ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOATIME);
    const int fd2 =
        fd >= 0 || errno != EPERM
            ? fd
            : ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd2 < 0) return c;
    unsigned char b[kCountSize];
    const ssize_t n = pread(fd2, b, sizeof b, 0);
    ::close(fd2);
    if (n != static_cast<ssize_t>(sizeof b) || std::memcmp(b, kMagic, sizeof kMagic) != 0 ||
        get64(b + 24) != digest(b, 24)) {
        return c;
    }
    c.begun = get64(b + 8);
    c.ended = get64(b + 16);
    // A writer raises begun first, so begun 8 with ended 7 is known but not at rest, while ended 8
    // with begun 7 is not believed even if the digest holds.
    c.known = c.ended <= c.begun;
    return c;
}

bool writecount(const std::string& path, uint64_t begun, uint64_t ended, int* err) {
    unsigned char b[kCountSize];
    std::memcpy(b, kMagic, sizeof kMagic);
    put64(b + 8, begun);
    put64(b + 16, ended);
    put64(b + 24, digest(b, 24));
    const int fd = ::open(
        path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        *err = errno;
        return false;
    }
    // Only a plain file is written: a device or a FIFO at the name is left alone.
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *err = kNotRegularFile;
        ::close(fd);
        return false;
    }
    const bool ok = pwrite(fd, b, sizeof b, 0) == static_cast<ssize_t>(sizeof b);
    *err = ok ? 0 : errno;
    ::close(fd);
    return ok;
}

// Only the path is noted here; the file is opened by the first read or write, through current.
void changecounter::open(const std::string& path) {
    close();
    path_ = path;
}

void changecounter::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// The file open is the one at the name (a plain file; made when missing, for a write).
bool changecounter::current(bool make) {
    struct stat st;
    // Device and inode are compared because a file removed or replaced at the name leaves the old
    // descriptor working: counts written there would be seen by nobody who opens the path.
    if (fd_ >= 0 && stat(path_.c_str(), &st) == 0 && uint64_t(st.st_dev) == dev_ &&
        uint64_t(st.st_ino) == ino_)
        return true;
    close();
    if (path_.empty()) return false;
    fd_ = ::open(path_.c_str(),
                 O_RDWR | (make ? O_CREAT : 0) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                 0666);
    if (fd_ < 0) return false;
    if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        close();
        return false;
    }
    dev_ = uint64_t(st.st_dev);
    ino_ = uint64_t(st.st_ino);
    return true;
}

changecount changecounter::read() {
    changecount c;
    unsigned char b[kCountSize];
    if (!current(false) || pread(fd_, b, sizeof b, 0) != static_cast<ssize_t>(sizeof b) ||
        std::memcmp(b, kMagic, sizeof kMagic) != 0 || get64(b + 24) != digest(b, 24)) {
        return c;
    }
    c.begun = get64(b + 8);
    c.ended = get64(b + 16);
    c.known = c.ended <= c.begun;
    return c;
}

// The file is made here when missing, whereas read passes false to current and leaves a missing
// file missing.
bool changecounter::write(uint64_t begun, uint64_t ended) {
    unsigned char b[kCountSize];
    std::memcpy(b, kMagic, sizeof kMagic);
    put64(b + 8, begun);
    put64(b + 16, ended);
    put64(b + 24, digest(b, 24));
    return current(true) && pwrite(fd_, b, sizeof b, 0) == static_cast<ssize_t>(sizeof b);
}

}  // namespace storage
