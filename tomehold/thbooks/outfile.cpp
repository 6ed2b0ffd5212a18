#include "tomehold/thbooks/outfile.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "storage/datafile.h"

namespace {

constexpr size_t kFlushAt = size_t(1) << 20;
// Links followed at most, as the system follows them.
constexpr int kMostLinks = 40;

// What a name given leads to.
struct destination {
    enum { fresh, regular, stream, ownfd, failed } kind = failed;
    std::string path;  // the file itself: no link left to follow
    int fd = -1;       // ownfd: the process's open file
    struct stat st = {};
    int err = 0;  // failed: errno
};

std::string folderof(const std::string& p) {
    const size_t slash = p.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : p.substr(0, slash);
}

// The number N of a link in this process's own fd folder (/proc/PID/fd/N, also through
// /proc/self, /dev/fd or /proc/thread-self), or -1.
int ownfdof(const std::string& link) {
    char* dir = realpath(folderof(link).c_str(), nullptr);
    if (dir == nullptr) return -1;
    const std::string d = dir;
    std::free(dir);
    const std::string pid = "/proc/" + std::to_string(getpid());
    if (d != pid + "/fd" && d != pid + "/task/" + std::to_string(gettid()) + "/fd") return -1;
    const std::string n = link.substr(link.rfind('/') + 1);
    if (n.empty() || n.find_first_not_of("0123456789") != std::string::npos || n.size() > 9)
        return -1;
    return std::atoi(n.c_str());
}

// Follows the links of a name given, one at a time, to what it names.
destination follow(std::string p) {
    destination d;
    for (int hops = 0; hops <= kMostLinks; ++hops) {
        struct stat ls;
        if (lstat(p.c_str(), &ls) != 0) {
            d.err = errno;
            if (errno == ENOENT) {
                d.kind = destination::fresh;
                d.path = p;
            }
            return d;
        }
        if (!S_ISLNK(ls.st_mode)) {
            d.kind = S_ISREG(ls.st_mode) ? destination::regular : destination::stream;
            d.path = p;
            d.st = ls;
            return d;
        }
        // A link of the system's process files names an open file, not a path to replace.
        struct statfs fs;
        if (statfs(folderof(p).c_str(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC) {
            d.path = p;
            d.fd = ownfdof(p);
            d.kind = d.fd >= 0 ? destination::ownfd : destination::stream;
            return d;
        }
        std::string to(size_t(ls.st_size > 0 ? ls.st_size : 255) + 1, '\0');
        const ssize_t n = readlink(p.c_str(), to.data(), to.size());
        if (n < 0 || size_t(n) >= to.size()) {
            d.err = n < 0 ? errno : ENAMETOOLONG;
            return d;
        }
        to.resize(size_t(n));
        p = to[0] == '/' ? to : folderof(p) + "/" + to;
    }
    d.err = ELOOP;
    return d;
}

}  // namespace

outfile::~outfile() {
    abandon();
}

void outfile::keep() {
    abandon();
    kept_ = true;
}

void outfile::abandon() {
    if (kept_) return;
    if (temp_.empty()) {
        flush(true);
        if (own_) ::close(fd_);
        own_ = false;
        fd_ = -1;
        return;
    }
    ::close(fd_);
    ::unlink(temp_.c_str());
    temp_.clear();
    own_ = false;
    fd_ = -1;
    buf_.clear();
}

bool outfile::create(const std::string& path, std::string* why) {
    const auto fail = [&](int err) {
        *why = path + ": " + std::strerror(err);
        return false;
    };
    const destination d = follow(path);
    path_ = path;
    switch (d.kind) {
        case destination::failed:
            return fail(d.err);
        case destination::ownfd:
            fd_ = fcntl(d.fd, F_DUPFD_CLOEXEC, 3);
            if (fd_ < 0) return fail(errno);
            own_ = true;
            return true;
        case destination::stream:
            fd_ = ::open(d.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
            if (fd_ < 0) return fail(errno);
            own_ = true;
            return true;
        case destination::regular:
            // A file this user may not write is not replaced either.
            if (access(d.path.c_str(), W_OK) != 0) return fail(errno);
            break;
        case destination::fresh:
            break;
    }
    // The file itself, in place: a rename would part a hard link's names.
    const auto inplace = [&] {
        fd_ = ::open(d.path.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0) return fail(errno);
        own_ = syncs_ = true;
        return true;
    };
    if (d.kind == destination::regular && d.st.st_nlink > 1) return inplace();
    std::string temp = d.path + ".thbooks-XXXXXX";
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        // A folder that takes no new file: the file there is written as the shell would.
        if (d.kind == destination::regular && (errno == EACCES || errno == EPERM)) return inplace();
        return fail(errno);
    }
    if (d.kind == destination::regular) {
        // The owner first: a change of owner clears the set-id bits the mode then puts back.
        if (fchown(fd, d.st.st_uid, d.st.st_gid) != 0 && fchown(fd, uid_t(-1), d.st.st_gid) != 0) {
            // Not this process's to give: the new file stays its own.
        }
        fchmod(fd, d.st.st_mode & 07777);
    } else {
        // A new file gets the permissions the user's mask gives, as the shell's > would.
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
    fd_ = fd;
    own_ = true;
    target_ = d.path;
    temp_ = temp;
    return true;
}

void outfile::write(std::string_view text) {
    buf_ += text;
    flush();
}

void outfile::flush(bool always) {
    if (kept_ || buf_.empty() || (!always && buf_.size() < kFlushAt)) return;
    const char* p = buf_.data();
    size_t n = buf_.size();
    while (n > 0 && err_ == 0) {
        ssize_t put = ::write(fd_, p, n);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            err_ = put < 0 ? errno : ENOSPC;
            break;
        }
        p += put;
        n -= size_t(put);
    }
    buf_.clear();
}

bool outfile::finish(std::string* why) {
    if (kept_) return true;
    flush(true);
    const std::string name = own_ ? path_ : "standard output";
    if (err_ == 0 && syncs_ && fsync(fd_) != 0) err_ = errno;
    if (!temp_.empty()) {
        if (err_ == 0 && fsync(fd_) != 0) err_ = errno;
        if (::close(fd_) != 0 && err_ == 0) err_ = errno;
        if (err_ == 0 && std::rename(temp_.c_str(), target_.c_str()) != 0) err_ = errno;
        if (err_ == 0) {
            storage::syncfolder(target_.c_str());
        } else {
            ::unlink(temp_.c_str());
        }
        temp_.clear();
    } else if (own_ && ::close(fd_) != 0 && err_ == 0) {
        err_ = errno;
    }
    own_ = false;
    fd_ = -1;
    if (err_ == 0) return true;
    *why = name + ": " + std::strerror(err_);
    return false;
}

bool outfile::terminal() const {
    return fd_ >= 0 && isatty(fd_) == 1;
}

int outfile::width() const {
    if (!terminal()) return 0;
    struct winsize ws = {};
    if (ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
    if (const char* c = std::getenv("COLUMNS")) {
        int n = std::atoi(c);
        if (n > 0) return n;
    }
    return 80;
}
