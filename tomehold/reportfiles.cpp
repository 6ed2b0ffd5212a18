#include "tomehold/reportfiles.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "storage/datafile.h"

namespace {

// The names tried: -2 up to this, then the saving gives up.
constexpr int kMostTries = 999;

// Bytes into a new file of its own beside the names (never a link's target), synced; its
// name in temp, or the reason in why.
bool writeaside(std::string_view bytes, std::string* temp, std::string* why) {
    std::string name = ".tomehold-report-XXXXXX";
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        *why = std::strerror(errno);
        return false;
    }
    // The user's mask gives the permissions, as for a file the shell makes.
    const mode_t mask = umask(0);
    umask(mask);
    int err = fchmod(fd, 0666 & ~mask) == 0 ? 0 : errno;
    for (size_t done = 0; err == 0 && done < bytes.size();) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            err = put < 0 ? errno : ENOSPC;
            break;
        }
        done += size_t(put);
    }
    if (err == 0 && fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err != 0) {
        ::unlink(name.c_str());
        *why = std::strerror(err);
        return false;
    }
    *temp = name;
    return true;
}

// The file temp given the name, which must be new: 0, or the system's reason (EEXIST when
// the name is taken). A rename that refuses to replace where the file system has one, else a
// link, which never replaces either.
int placenew(const std::string& temp, const std::string& name) {
    if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
    if (::link(temp.c_str(), name.c_str()) != 0) return errno;
    ::unlink(temp.c_str());
    return 0;
}

bool exists(const std::string& name) {
    struct stat st;
    return lstat(name.c_str(), &st) == 0 || errno != ENOENT;
}

}  // namespace

int32_t todaydate() {
    const std::time_t now = std::time(nullptr);
    std::tm tm = {};
    localtime_r(&now, &tm);
    return (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
}

savedreport savereport(const std::string& stem, int32_t date, std::string_view text,
                       std::string_view csv) {
    savedreport r;
    char day[16];
    std::snprintf(day, sizeof day, "%04d-%02d-%02d", int(date / 10000), int(date / 100 % 100),
                  int(date % 100));
    const std::string base = stem + "-" + day;
    std::string temptext, tempcsv;
    if (!writeaside(text, &temptext, &r.why) || !writeaside(csv, &tempcsv, &r.why)) {
        if (!temptext.empty()) ::unlink(temptext.c_str());
        r.why = base + ": " + r.why;
        return r;
    }
    for (int n = 1; n <= kMostTries && !r.ok; ++n) {
        const std::string name = n == 1 ? base : base + "-" + std::to_string(n);
        const std::string t = name + ".txt", c = name + ".csv";
        if (exists(t) || exists(c)) continue;
        // Never over a name that exists: another program that took one of the two meanwhile
        // sends the report on to the next pair.
        int err = placenew(temptext, t);
        if (err == EEXIST) continue;
        if (err != 0) {
            r.why = t + ": " + std::strerror(err);
            break;
        }
        err = placenew(tempcsv, c);
        if (err != 0) {
            // The text goes back to its own name, to be tried under the next one.
            if (placenew(t, temptext) != 0) ::unlink(t.c_str());
            if (err == EEXIST) continue;
            r.why = c + ": " + std::strerror(err);
            break;
        }
        r.ok = true;
        r.text = t;
        r.csv = c;
    }
    if (!r.ok) {
        ::unlink(temptext.c_str());
        ::unlink(tempcsv.c_str());
    }
    if (r.ok) {
        storage::syncfolder(r.text.c_str());
    } else if (r.why.empty()) {
        r.why = base + ": every name up to -" + std::to_string(kMostTries) + " is taken";
    }
    return r;
}
