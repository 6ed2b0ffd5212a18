#include "storage/datafile.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace storage {

namespace {

iohook* g_hook = nullptr;

constexpr size_t kMinMap = size_t(1) << 20;

size_t pageround(size_t n) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return (n + page - 1) / page * page;
}

// A mapping twice as long as the file leaves room to grow before it is moved.
size_t maplength(int64_t size) {
    size_t want = static_cast<size_t>(size) * 2;
    return pageround(want < kMinMap ? kMinMap : want);
}

// Whether a store into a mapped page of a file here can never fail once the page's blocks
// are on the disk: a file system that writes a block in place (ext2, ext3, ext4, tmpfs). One
// that copies a block on each write (btrfs, ZFS, XFS's shared extents) takes new room at every
// store, and a store through a mapping that finds none kills the program (SIGBUS).
bool overwritesinplace(int fd) {
    struct statfs fs;
    return fstatfs(fd, &fs) == 0 && (fs.f_type == EXT4_SUPER_MAGIC || fs.f_type == TMPFS_MAGIC);
}

// The nanoseconds that seal a file of this length with this digest: 1 to 999999999, so a
// file system that keeps whole seconds never shows a seal.
long sealnsec(uint64_t d, int64_t size) {
    d = digest(&size, sizeof size, d);
    return static_cast<long>(1 + d % 999999999ull);
}

}  // namespace

void setiohook(iohook* hook) {
    g_hook = hook;
}

iohook* activehook() {
    return g_hook;
}

const char* errortext(int err) {
    return err == kNotRegularFile ? "not a regular file" : std::strerror(err);
}

bool cannotwrite(int err) {
    return err == EACCES || err == EROFS || err == EPERM;
}

int openfile(const char* path, bool writable, int* err) {
    const int flags = (writable ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = ::open(path, flags | (writable ? 0 : O_NOATIME));
    if (fd < 0 && !writable && errno == EPERM) fd = ::open(path, flags);
    if (fd >= 0) return fd;
    *err = errno;
    struct stat st;
    if (*err == ENXIO && ::stat(path, &st) == 0 && !S_ISREG(st.st_mode)) *err = kNotRegularFile;
    errno = *err == kNotRegularFile ? ENXIO : *err;
    return -1;
}

void syncfolder(const char* path) {
    std::string dir(path);
    size_t slash = dir.rfind('/');
    dir = slash == std::string::npos ? "." : dir.substr(0, slash == 0 ? 1 : slash);
    if (g_hook != nullptr) g_hook->onsyncfolder(path);
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    ::close(fd);
}

bool removefile(const char* path, int* err) {
    if (g_hook != nullptr && !g_hook->onremove(path)) {
        *err = errno;
        return false;
    }
    if (::unlink(path) != 0 && errno != ENOENT) {
        *err = errno;
        return false;
    }
    syncfolder(path);
    return true;
}

uint64_t digest(const void* data, size_t n, uint64_t h) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return h;
}

datafile::~datafile() {
    close();
}

bool datafile::fail() const {
    err_ = errno;
    return false;
}

// O_NONBLOCK (openfile): opening a FIFO for reading would wait for a writer; attach then
// refuses it.
bool datafile::open(const char* path, bool writable) {
    close();
    int err = 0;
    int fd = openfile(path, writable, &err);
    if (fd < 0) {
        err_ = err;
        return false;
    }
    return attach(fd, path, writable);
}

bool datafile::create(const char* path) {
    close();
    if (g_hook != nullptr && !g_hook->ontruncate(path, 0)) return fail();
    int fd = ::open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return fail();
    return attach(fd, path, true);
}

bool datafile::createnew(const char* path) {
    close();
    if (g_hook != nullptr && !g_hook->ontruncate(path, 0)) return fail();
    if (::unlink(path) != 0 && errno != ENOENT) return fail();
    int fd = ::open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return fail();
    return attach(fd, path, true);
}

bool datafile::attach(int fd, const char* path, bool writable) {
    struct stat st;
    errno = 0;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        err_ = errno;
        if (err_ == 0) err_ = S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile;
        ::close(fd);
        return false;
    }
    // Reads and writes of a regular file never wait anyway; the flag only kept open() from it.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    fd_ = fd;
    writable_ = writable;
    path_ = path;
    size_ = st.st_size;
    mtime_nsec_ = st.st_mtim.tv_nsec;
    synced_ = false;
    // A file that existed may carry a seal; a new one cannot.
    unsealed_ = st.st_size == 0;
    err_ = 0;
    map();
    return true;
}

// The file is mapped twice over the same pages: for reading only, the mapping bytes() hands
// out, so that no pointer a reader holds can change the file; and, when the file is open for
// writing, for write() alone. A file open for reading only is mapped at its length (it does not
// grow here). Under a limit of the address space (ulimit -v) nothing is mapped: a mapping of
// a large file would take the room the program's memory needs, and reads and writes work as
// well without one.
void datafile::map() {
    rlimit as;
    if (getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY) return;
    if (g_hook != nullptr && !g_hook->onmap(path_)) return;
    const size_t len = writable_ ? maplength(size_) : pageround(static_cast<size_t>(size_));
    if (len == 0) return;
    void* p = mmap(nullptr, len, PROT_READ, MAP_SHARED, fd_, 0);
    if (p == MAP_FAILED) return;
    view_ = static_cast<const unsigned char*>(p);
    maplen_ = len;
    advise(access_);
    if (!writable_ || !overwritesinplace(fd_)) return;
    p = mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    if (p == MAP_FAILED) return;
    madvise(p, len, MADV_RANDOM);
    wmap_ = static_cast<unsigned char*>(p);
    // Only the part before the first hole takes stores through the mapping.
    const off_t hole = ::lseek(fd_, 0, SEEK_HOLE);
    solid_ = hole < 0 ? 0 : std::min<int64_t>(hole, size_);
}

// Random: reads through the mapping land anywhere (a key here and there, a header), each
// mapping the one page it touches, not its neighbours too. Sequential: the system reads
// ahead of the reads, through the mapping and through pread alike.
void datafile::advise(access how) {
    access_ = how;
    if (view_ != nullptr)
        madvise(const_cast<unsigned char*>(view_), maplen_,
                how == access::sequential ? MADV_SEQUENTIAL : MADV_RANDOM);
    if (fd_ >= 0)
        posix_fadvise(fd_, 0, 0,
                      how == access::sequential ? POSIX_FADV_SEQUENTIAL : POSIX_FADV_NORMAL);
}

// No mapping: every later read is a pread and every write a pwrite.
void datafile::unmap() {
    if (view_ != nullptr) munmap(const_cast<unsigned char*>(view_), maplen_);
    if (wmap_ != nullptr) munmap(wmap_, maplen_);
    view_ = nullptr;
    wmap_ = nullptr;
    maplen_ = 0;
}

void datafile::close() {
    unmap();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    writable_ = false;
    size_ = 0;
    access_ = access::random;
    solid_ = 0;
}

bool datafile::read(int64_t at, void* data, size_t n) const {
    auto* p = static_cast<unsigned char*>(data);
    if (fd_ < 0 || at < 0) {
        err_ = EBADF;
        return false;
    }
    while (n > 0) {
        ssize_t got = ::pread(fd_, p, n, at);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return fail();
        if (got == 0) {
            err_ = 0;
            return false;
        }
        p += got;
        at += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

int64_t datafile::dataafter(int64_t at) const {
    if (fd_ < 0 || at >= size_) return at;
    off_t d = ::lseek(fd_, at, SEEK_DATA);
    if (d < 0) return errno == ENXIO ? size_ : at;
    return d;
}

bool datafile::unseal() {
    if (unsealed_) return true;
    const timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
    if (futimens(fd_, times) != 0 || fsync(fd_) != 0) return fail();
    unsealed_ = true;
    return true;
}

bool datafile::write(int64_t at, const void* data, size_t n) {
    if (fd_ < 0 || !writable_ || at < 0) {
        err_ = EBADF;
        return false;
    }
    if (n == 0) return true;
    if (g_hook != nullptr && !g_hook->onwrite(path_, at, data, n)) return fail();
    if (!unseal()) return false;
    if (wmap_ != nullptr && !synced_ && at + static_cast<int64_t>(n) <= solid_) {
        std::memcpy(wmap_ + at, data, n);
        // The next write is issued after this one, never merged into or moved before it.
        std::atomic_signal_fence(std::memory_order_seq_cst);
        return true;
    }
    const auto* p = static_cast<const unsigned char*>(data);
    while (n > 0) {
        ssize_t put = ::pwrite(fd_, p, n, at);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            if (put == 0) errno = ENOSPC;
            return fail();
        }
        // The bytes written hold no hole now.
        if (at <= solid_) solid_ = std::max<int64_t>(solid_, at + put);
        p += put;
        at += put;
        n -= static_cast<size_t>(put);
        if (at > size_ && !grow(at)) return false;
    }
    return true;
}

// The file is now length bytes long; the mappings are moved to longer ones when they must.
// Where one cannot be, reads go through pread, or writes through pwrite.
bool datafile::grow(int64_t length) {
    size_ = length;
    if (view_ == nullptr || static_cast<size_t>(length) <= maplen_) return true;
    const size_t len = maplength(length);
    void* p = mremap(const_cast<unsigned char*>(view_), maplen_, len, MREMAP_MAYMOVE);
    if (p == MAP_FAILED) {
        unmap();
        return true;
    }
    view_ = static_cast<const unsigned char*>(p);
    if (wmap_ != nullptr) {
        void* w = mremap(wmap_, maplen_, len, MREMAP_MAYMOVE);
        if (w == MAP_FAILED) munmap(wmap_, maplen_);
        wmap_ = w == MAP_FAILED ? nullptr : static_cast<unsigned char*>(w);
    }
    maplen_ = len;
    return true;
}

bool datafile::refresh() {
    if (fd_ < 0) {
        err_ = EBADF;
        return false;
    }
    struct stat st;
    if (fstat(fd_, &st) != 0) return fail();
    if (st.st_size == size_) return true;
    if (st.st_size > size_) return grow(st.st_size);
    // Shorter (a record cut by a repair): mapped anew at its length.
    const bool mapped = view_ != nullptr;
    unmap();
    size_ = st.st_size;
    if (mapped) map();
    return true;
}

bool datafile::truncate(int64_t length) {
    if (fd_ < 0 || !writable_ || length < 0) {
        err_ = EBADF;
        return false;
    }
    if (g_hook != nullptr && !g_hook->ontruncate(path_, length)) return fail();
    if (!unseal()) return false;
    if (ftruncate(fd_, length) != 0) return fail();
    // A file made longer gets a hole there.
    solid_ = std::min(solid_, length);
    return grow(length);
}

bool datafile::sync() {
    if (fd_ < 0) {
        err_ = EBADF;
        return false;
    }
    if (g_hook != nullptr && !g_hook->onsync(path_)) return fail();
    if (fdatasync(fd_) != 0) return fail();
    synced_ = true;
    return true;
}

const unsigned char* datafile::bytes(int64_t at, size_t n) const {
    if (view_ == nullptr || at < 0 || at + static_cast<int64_t>(n) > size_) return nullptr;
    return view_ + at;
}

bool datafile::sealed(uint64_t d) const {
    return fd_ >= 0 && mtime_nsec_ == sealnsec(d, size_);
}

bool datafile::seal(uint64_t d) {
    if (fd_ < 0 || !writable_ || !sync()) return false;
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    const timespec times[2] = {{0, UTIME_OMIT}, {now.tv_sec, sealnsec(d, size_)}};
    if (futimens(fd_, times) != 0) return fail();
    mtime_nsec_ = times[1].tv_nsec;
    unsealed_ = false;
    return true;
}

}  // namespace storage
