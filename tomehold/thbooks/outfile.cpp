/*
 * Buffers output for a descriptor: standard output, or a temporary file that finish renames to the
 * name asked for. A non-empty temp_ marks a temporary file still waiting, which abandon, also run
 * by the destructor, removes. The first write error stays in err_; from then on flush drops its
 * text, and finish reports the error.
 */
#include "tomehold/thbooks/outfile.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "storage/datafile.h"

namespace {

constexpr size_t kFlushAt = size_t(1) << 20;

}  // namespace

outfile::~outfile() {
    abandon();
}

void outfile::abandon() {
    if (temp_.empty()) {
        flush(true);
        return;
    }
    ::close(fd_);
    ::unlink(temp_.c_str());
    temp_.clear();
    fd_ = -1;
    buf_.clear();
}

bool outfile::create(const std::string& path, std::string* why) {
    // Beside the target, thus in the same folder, because rename cannot move a file between file
    // systems.
    std::string temp = path + ".thbooks-XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) {
        *why = path + ": " + std::strerror(errno);
        return false;
    }
    // A new file gets the permissions the user's mask gives, as the shell's > would.
    const mode_t mask = umask(0);
    // umask tells the mask only by setting another, so the old one goes back at once.
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    fd_ = fd;
    path_ = path;
    temp_ = temp;
    return true;
}

void outfile::write(std::string_view text) {
    buf_ += text;
    flush();
}

void outfile::flush(bool always) {
    if (buf_.empty() || (!always && buf_.size() < kFlushAt)) return;
    const char* p = buf_.data();
    size_t n = buf_.size();
    while (n > 0 && err_ == 0) {
        ssize_t put = ::write(fd_, p, n);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            // A write that takes nothing sets no errno; counting it as a full disk ends the loop.
            err_ = put < 0 ? errno : ENOSPC;
            break;
        }
        p += put;
        n -= size_t(put);
    }
    buf_.clear();
}

bool outfile::finish(std::string* why) {
    flush(true);
    const std::string name = temp_.empty() ? "standard output" : path_;
    // After a failed write this is skipped and temp_ stays set, so abandon still closes and
    // removes the file.
    if (err_ == 0 && !temp_.empty()) {
        // Synced before the rename, so that a crash does not leave the name on a file whose
        // contents never reached the disk.
        if (fsync(fd_) != 0) err_ = errno;
        if (::close(fd_) != 0 && err_ == 0) err_ = errno;
        fd_ = -1;
        if (err_ == 0 && std::rename(temp_.c_str(), path_.c_str()) != 0) err_ = errno;
        if (err_ == 0) {
            temp_.clear();
            storage::syncfolder(path_.c_str());
        } else {
            ::unlink(temp_.c_str());
            temp_.clear();
        }
    }
    if (err_ == 0) return true;
    *why = name + ": " + std::strerror(err_);
    return false;
}

bool outfile::terminal() const {
    return isatty(fd_) == 1;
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
