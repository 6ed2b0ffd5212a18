#include "storage/storelock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "storage/datafile.h"

namespace storage {

namespace {

constexpr off_t kNamesLength = off_t(kLockPrograms) << kPidBits;

bool setlock(int fd, short type, off_t at, off_t len = 1) {
    struct flock fl = {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = at;
    fl.l_len = len;
    return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

bool isbusy(int err) {
    return err == EAGAIN || err == EACCES;
}

long long nowms() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Takes the lock, trying again after short pauses until the deadline. False with errno
// EAGAIN when another kept it that long, or with the reason the lock could not be taken.
bool waitlock(int fd, short type, off_t at, long long deadline) {
    for (long pause = 200'000;; pause = pause * 2 > 20'000'000 ? 20'000'000 : pause * 2) {
        if (setlock(fd, type, at)) return true;
        if (!isbusy(errno)) return false;
        if (nowms() + pause / 1'000'000 > deadline) {
            errno = EAGAIN;
            return false;
        }
        const timespec t = {0, pause};
        nanosleep(&t, nullptr);
    }
}

// The writer named by the lock on its name byte, as a lock test from fd sees it.
lockholder whoholds(int fd) {
    lockholder h;
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kNamesStart;
    fl.l_len = kNamesLength;
    if (fcntl(fd, F_OFD_GETLK, &fl) != 0 || fl.l_type == F_UNLCK) return h;
    const off_t at = fl.l_start - kNamesStart;
    if (at < 0 || at >= kNamesLength) return h;
    h.program = static_cast<int>(at >> kPidBits);
    h.pid = static_cast<long>(at & ((off_t(1) << kPidBits) - 1));
    return h;
}

// Opens a regular file without waiting on anything else (a FIFO, a device); -1 with errno
// (kNotRegularFile, EISDIR) otherwise.
int openregular(const char* path, int flags) {
    int fd = ::open(path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        int err = S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile;
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

// Whether path still names the file open as fd (the name itself, when nofollow).
bool stillat(int fd, const char* path, bool nofollow) {
    struct stat a, b;
    if (fstat(fd, &a) != 0 || (nofollow ? lstat(path, &b) : stat(path, &b)) != 0) return false;
    return a.st_nlink > 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool danglinglink(const char* path) {
    struct stat st;
    return lstat(path, &st) == 0 && S_ISLNK(st.st_mode) && stat(path, &st) != 0 && errno == ENOENT;
}

// Whether a writer holds the file open as fd.
bool writerheld(int fd) {
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kWriterByte;
    fl.l_len = 1;
    return fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
}

// How long a new table's file may be seen before its writer holds it.
constexpr long long kFreshMs = 200;

// Removes the file at path unless a writer holds it (false, errno EAGAIN, and who names the
// writer); a link, or what is not a plain file, is removed as a name. The file is removed
// while this process holds its writer byte, so no writer can take it meanwhile: one that
// tries finds it held, or, later, finds its name gone, and makes its own.
bool removestale(const char* path, lockholder* who) {
    int fd = ::open(path, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && errno != ENOENT && errno != ELOOP)
        fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return true;
        // A link (ELOOP), or a name this process may not open: the name goes.
        return ::unlink(path) == 0 || errno == ENOENT;
    }
    struct stat st;
    const bool plain = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // A file that a start has just made is held a moment later: it is given that moment
    // before it is taken for one left by a start that ended. (Where the file may not be
    // written, only a look at the lock is possible.)
    bool held = plain && writerheld(fd);
    for (long long until = nowms() + kFreshMs; plain && !held && nowms() < until;) {
        const timespec t = {0, 1'000'000};
        nanosleep(&t, nullptr);
        held = writerheld(fd);
    }
    if (plain && !held && !setlock(fd, F_WRLCK, kWriterByte)) held = isbusy(errno);
    if (held) {
        if (who != nullptr) *who = whoholds(fd);
        ::close(fd);
        errno = EAGAIN;
        return false;
    }
    bool removed = !stillat(fd, path, true) || ::unlink(path) == 0 || errno == ENOENT;
    int err = errno;
    ::close(fd);
    errno = err;
    return removed;
}

constexpr int kTries = 5;

}  // namespace

// renameat2 where the file system has it, else a hard link and the old name removed, else (a
// file system without either) a rename after a look that nothing is there.
bool movenew(const char* from, const char* to) {
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
    if (link(from, to) == 0) {
        unlink(from);
        return true;
    }
    if (errno != EPERM && errno != ENOTSUP && errno != ENOSYS) return false;
    struct stat st;
    if (lstat(to, &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return std::rename(from, to) == 0;
}

lockresult writerlock::hold(int fd, int program) {
    holder_ = {};
    const off_t name = kNamesStart + (off_t(program & (kLockPrograms - 1)) << kPidBits) +
                       (off_t(getpid()) & ((off_t(1) << kPidBits) - 1));
    if (setlock(fd, F_WRLCK, name) && setlock(fd, F_WRLCK, kWriterByte)) return lockresult::ok;
    err_ = errno;
    if (!isbusy(err_)) return lockresult::failed;
    holder_ = whoholds(fd);
    setlock(fd, F_UNLCK, name);
    return lockresult::busy;
}

lockresult writerlock::take(const char* path, int program) {
    release();
    for (int tries = 0; tries < kTries; ++tries) {
        int fd = openregular(path, O_RDWR);
        if (fd < 0) {
            err_ = errno;
            return err_ == ENOENT ? lockresult::missing : lockresult::failed;
        }
        lockresult r = hold(fd, program);
        // A table put in place meanwhile by a writer that then ended: the lock is taken on
        // the file the name leads to now.
        if (r == lockresult::ok && !stillat(fd, path, false)) {
            ::close(fd);
            continue;
        }
        if (r != lockresult::ok) {
            ::close(fd);
            return r;
        }
        fd_ = fd;
        return r;
    }
    err_ = EAGAIN;
    return lockresult::busy;
}

lockresult writerlock::takenew(const char* temppath, int program) {
    release();
    lockresult r = lockresult::busy;
    err_ = EAGAIN;
    for (int tries = 0; tries < kTries; ++tries) {
        int fd = ::open(temppath, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            err_ = errno;
            if (err_ != EEXIST) return lockresult::failed;
            // Left by a start that ended, or the new table of a writer at work.
            lockholder who;
            if (!removestale(temppath, &who)) {
                err_ = errno;
                if (err_ != EAGAIN) return lockresult::failed;
                holder_ = who;
                return lockresult::busy;
            }
            continue;
        }
        r = hold(fd, program);
        // Another start judged the file stale before it was held, and removes it: again.
        if (r == lockresult::ok && !stillat(fd, temppath, true)) r = lockresult::busy;
        if (r != lockresult::ok) {
            ::close(fd);
            if (r == lockresult::failed) return r;
            continue;
        }
        fd_ = fd;
        newpath_ = temppath;
        return r;
    }
    return r;
}

bool writerlock::place(const char* path) {
    if (fd_ < 0 || newpath_.empty() || !stillat(fd_, newpath_.c_str(), true)) {
        err_ = fd_ < 0 || newpath_.empty() ? EBADF : ENOENT;
        return false;
    }
    bool moved = movenew(newpath_.c_str(), path);
    // A link to a table that is not there is replaced, as a rename always did.
    if (!moved && errno == EEXIST && danglinglink(path))
        moved = std::rename(newpath_.c_str(), path) == 0;
    if (!moved) {
        err_ = errno;
        return false;
    }
    newpath_.clear();
    syncfolder(path);
    return true;
}

void writerlock::release() {
    if (fd_ >= 0 && !newpath_.empty() && stillat(fd_, newpath_.c_str(), true))
        ::unlink(newpath_.c_str());
    newpath_.clear();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool writerlock::beginchange(int waitms) {
    if (fd_ < 0) {
        err_ = EBADF;
        return false;
    }
    const long long deadline = nowms() + waitms;
    // Holding the turn byte, the writer keeps readers from starting a read while it waits
    // for those under way.
    if (!waitlock(fd_, F_WRLCK, kTurnByte, deadline)) {
        err_ = errno;
        return false;
    }
    bool ok = waitlock(fd_, F_WRLCK, kChangeByte, deadline);
    err_ = ok ? 0 : errno;
    setlock(fd_, F_UNLCK, kTurnByte);
    return ok;
}

void writerlock::endchange() {
    if (fd_ >= 0) setlock(fd_, F_UNLCK, kChangeByte);
}

lockresult readerlock::take(const char* path, int waitms) {
    release();
    holder_ = {};
    int fd = openregular(path, O_RDONLY);
    if (fd < 0) {
        err_ = errno;
        return err_ == ENOENT ? lockresult::missing : lockresult::failed;
    }
    const long long deadline = nowms() + waitms;
    // The turn byte held while waiting keeps the writer from beginning its next change
    // before this read.
    bool ok =
        waitlock(fd, F_RDLCK, kTurnByte, deadline) && waitlock(fd, F_RDLCK, kChangeByte, deadline);
    err_ = ok ? 0 : errno;
    setlock(fd, F_UNLCK, kTurnByte);
    if (ok) {
        fd_ = fd;
        writer_ = writerheld(fd);
        return lockresult::ok;
    }
    if (isbusy(err_)) holder_ = whoholds(fd);
    ::close(fd);
    return isbusy(err_) ? lockresult::busy : lockresult::failed;
}

void readerlock::release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool removeunheld(const char* path) {
    return removestale(path, nullptr);
}

}  // namespace storage
