/*
 * Finds, reads and writes the small text file that holds the user's screen size and colour scheme.
 * The path from settingspath goes to readsettings, which loads a bounded amount of text and lets
 * parse turn it into a usersettings or a reason for refusing it. That reason becomes the note
 * returned beside the defaults. In the other direction, writesettings puts the text from
 * settingstext into a temporary file and renames it into place. Nothing is cached between calls,
 * and failures come back as text for the caller to show.
 */
#include "tomehold/usersettings.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "tomehold/colours.h"

namespace {

// A settings file is a few lines; anything much larger is not one.
constexpr std::size_t kMaxBytes = 4096;
// How much of a line a note quotes.
constexpr std::size_t kQuoted = 40;

// HOME counts only as an absolute path; otherwise the password database is asked, under the same
// condition. An empty result means neither gave one.
std::string homefolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return home;
    // The strings in pw point into this buffer, so it must live until pw_dir has been copied into
    // the returned string.
    std::vector<char> buf(16384);
    passwd pw{}, *found = nullptr;
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr &&
        pw.pw_dir != nullptr && pw.pw_dir[0] == '/')
        return pw.pw_dir;
    return "";
}

// A piece of the file as a note may show it: printable ASCII, anything else a `?`, cut short.
std::string quoted(std::string_view s) {
    std::string out = "\"";
    for (std::size_t i = 0; i < s.size() && i < kQuoted; ++i)
        out += s[i] >= 0x20 && s[i] < 0x7F ? s[i] : '?';
    // A piece of 45 characters shows its first 40 and then the dots; one of exactly 40 shows no
    // dots.
    if (s.size() > kQuoted) out += "...";
    return out + "\"";
}

// The result is a view into the caller's text, so it is valid only as long as that text is.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The settings the text gives, or why it gives none (a fault and the line it is on).
std::optional<usersettings> parse(std::string_view text, std::string& why) {
    usersettings s;
    // These tell a repeated name from a first one, which the values in s cannot do because they
    // start as valid defaults.
    bool seen_screen = false, seen_colours = false;
    int lineno = 0;
    while (!text.empty()) {
        ++lineno;
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Takes the newline along with the line, so "a\nb" leaves "b". A last line without a
        // newline uses up the rest, which ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::string at = "line " + std::to_string(lineno) + ": ";
        // Bytes from 80h up pass whether char is signed or not, so UTF-8 is allowed in comments.
        // The check comes before comments are skipped, so a control character in one still refuses
        // the file.
        for (char c : line)
            if ((c >= 0 && c < 0x20 && c != '\t') || c == 0x7F) {
                why = at + "not text";
                return std::nullopt;
            }
        line = trimmed(line);
        if (line.empty() || line.front() == '#') continue;
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            why = at + quoted(line) + " is not a setting (name = value)";
            return std::nullopt;
        }
        // Only the first `=` splits the line: "screen = 25" is cut at index 7 into "screen" and
        // "25", while any later `=` stays in the value.
        std::string_view name = trimmed(line.substr(0, eq)), value = trimmed(line.substr(eq + 1));
        if (name == "screen") {
            if (seen_screen) {
                why = at + "\"screen\" is given twice";
                return std::nullopt;
            }
            seen_screen = true;
            if (value == "50/43") {
                s.tall = true;
            } else if (value == "25") {
                s.tall = false;
            } else {
                why = at + "the screen is 25 or 50/43, not " + quoted(value);
                return std::nullopt;
            }
        } else if (name == "colors") {
            if (seen_colours) {
                why = at + "\"colors\" is given twice";
                return std::nullopt;
            }
            seen_colours = true;
            // The view has no terminating zero, so a string copy supplies one. A negative result
            // means no scheme has that name.
            int i = colourbyname(std::string(value).c_str());
            if (i < 0) {
                why = at + "no colour scheme " + quoted(value);
                return std::nullopt;
            }
            s.colours = i;
        } else {
            why = at + "no setting " + quoted(name);
            return std::nullopt;
        }
    }
    return s;
}

std::string errtext(int e) {
    return std::strerror(e);
}

// Makes each missing folder of `dir` (an absolute path), readable by the user alone.
bool makefolders(const std::string& dir, int& err) {
    // Each prefix that ends at a slash or at the end of dir is made in turn, parents first: "/a/b"
    // gives "/a", then "/a/b". Starting at 1 skips the root.
    for (std::size_t p = 1; p <= dir.size(); ++p) {
        if (p < dir.size() && dir[p] != '/') continue;
        std::string part = dir.substr(0, p);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            err = errno;
            return false;
        }
    }
    return true;
}

// A write may take only part of the text, so the loop goes on from where it stopped. On false,
// errno holds the reason.
bool writeall(int fd, const std::string& text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of zero bytes sets no errno, so one is supplied for the caller's message.
            if (n == 0) errno = EIO;
            return false;
        }
        p += n;
        left -= std::size_t(n);
    }
    return true;
}

}  // namespace

std::string settingspath() {
    std::string base;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/') {
        base = xdg;
    } else {
        std::string home = homefolder();
        // The empty path is passed on as a signal: readsettings then gives the defaults and
        // writesettings refuses.
        if (home.empty()) return "";
        base = home + "/.config";
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base + "/tomehold/settings";
}

settingsread readsettings(const std::string& path) {
    settingsread r;
    if (path.empty()) return r;
    auto damaged = [&](const std::string& why) {
        r.settings = usersettings{};
        r.note = "tomehold: " + path + ": " + why + "; the default settings are used";
        return r;
    };
    // Not blocking: a FIFO put in the file's place must not hold up the start.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        // A missing folder on the way gives ENOENT too, so a first run stays quiet.
        if (errno == ENOENT) return r;
        return damaged("cannot be read (" + errtext(errno) + ")");
    }
    struct stat st {};
    std::string text;
    int err = 0;
    bool regular = true, large = false;
    if (::fstat(fd, &st) != 0) {
        err = errno;
    } else if (!S_ISREG(st.st_mode)) {
        regular = false;
    } else {
        // One byte more than the limit, so that a file of 4096 bytes is accepted and one of 4097
        // is seen to be too large without reading the rest.
        char buf[kMaxBytes + 1];
        for (;;) {
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) err = errno;
            if (n <= 0) break;
            text.append(buf, std::size_t(n));
            if (text.size() > kMaxBytes) {
                large = true;
                break;
            }
        }
    }
    ::close(fd);
    if (err != 0) return damaged("cannot be read (" + errtext(err) + ")");
    if (!regular) return damaged("not a plain file");
    if (large)
        return damaged("larger than a settings file (" + std::to_string(kMaxBytes) +
                       " bytes at most)");
    std::string why;
    std::optional<usersettings> s = parse(text, why);
    if (!s) return damaged(why);
    r.settings = *s;
    return r;
}

// The two setting lines must stay in the form parse accepts, and the `#` lines are skipped there.
// s.colours indexes colourschemes unchecked, so it must be a valid index.
std::string settingstext(const usersettings& s) {
    std::string names;
    for (const colourscheme& c : colourschemes)
        names += std::string(names.empty() ? "" : ", ") + c.name;
    return "# tomehold's settings, written by tomehold when they are changed in its Setup menu.\n"
           "# screen: 25 or 50/43 (the most rows the terminal has room for)\n"
           "# colors: " +
           names +
           "\n"
           "screen = " +
           (s.tall ? "50/43" : "25") +
           "\n"
           "colors = " +
           colourschemes[s.colours].name + "\n";
}

std::string writesettings(const std::string& path, const usersettings& s) {
    const std::string notsaved = "Settings not saved: ";
    if (path.empty()) return notsaved + "there is no home folder to keep them in";
    const std::string dir = path.substr(0, path.rfind('/'));
    int err = 0;
    if (!makefolders(dir, err)) return notsaved + dir + ": " + errtext(err);
    // mkostemp replaces the X's in place, so temp then names the real file. Being in the same
    // folder keeps the rename within one file system.
    std::string temp = dir + "/settings~XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return notsaved + dir + ": " + errtext(errno);
    bool ok = writeall(fd, settingstext(s)) && ::fsync(fd) == 0;
    // Saved before close can change errno; it has meaning only when ok is false.
    err = errno;
    // A failing close also counts as not saved, but it does not replace an earlier error.
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    // Only a fully written, synced and closed file gets this far, so until the rename succeeds the
    // old settings stay untouched.
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return notsaved + path + ": " + errtext(err);
    }
    // The rename is durable once the folder is synced.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The new settings are already in place here, so the result stays a success even if the folder
    // cannot be opened.
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return "";
}
