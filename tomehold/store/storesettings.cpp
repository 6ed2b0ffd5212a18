/*
 * Reads and writes the small settings text. readstoresettings splits the file into lines and
 * checks each in turn; the first thing wrong ends the reading through damaged, whose result keeps
 * ok false. A missing file gives the defaults with ok set. writestoresettings puts the text of
 * storesettingstext in a new file beside the target and renames it into place, so a reader meets a
 * whole file.
 */
#include "tomehold/store/storesettings.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "storage/datafile.h"

namespace {

// Longer than any settings file this program writes by far: a file of that size is no
// settings file.
constexpr int64_t kMostBytes = 4096;

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    // A '\r' goes from the end only, so lines ending in CR LF read like the others.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

// Printable ASCII and tabs only: anything else is no text this program wrote.
bool plaintext(std::string_view s) {
    for (char c : s) {
        const auto b = static_cast<unsigned char>(c);
        if ((b < 0x20 && b != '\t' && b != '\r') || b >= 0x7F) return false;
    }
    return true;
}

// A line of 0 means the whole file is meant, and no line number is said.
storesettingsread damaged(const char* path, long line, const std::string& what) {
    storesettingsread r;
    r.present = true;
    r.why = std::string(path) + (line > 0 ? ": line " + std::to_string(line) : "") + ": " + what;
    return r;
}

// The file a path names: settings kept elsewhere through a symbolic link are written where
// they live, and the link stays.
std::string target(const char* path) {
    char resolved[PATH_MAX];
    // A path that does not resolve, such as a file not there yet, is used as given.
    return realpath(path, resolved) != nullptr ? std::string(resolved) : std::string(path);
}

}  // namespace

storesettingsread readstoresettings(const char* path) {
    storage::datafile f;
    if (!f.open(path, false)) {
        if (f.error() == ENOENT) {
            storesettingsread r;
            r.ok = true;
            return r;
        }
        return damaged(path, 0, storage::errortext(f.error()));
    }
    // Checked before the text is allocated, so a huge file costs no memory.
    if (f.size() > kMostBytes)
        return damaged(path, 0,
                       std::to_string(f.size()) + " bytes, more than a settings file holds");
    std::string text(size_t(f.size()), '\0');
    if (!f.read(0, text.data(), text.size()))
        return damaged(path, 0, f.error() != 0 ? storage::errortext(f.error()) : "cut short");

    storesettingsread r;
    r.present = true;
    bool seen = false;
    long line = 0;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string_view raw(text.data() + at, end - at);
        at = end + 1;
        ++line;
        const std::string_view s = trimmed(raw);
        // The raw line is tested before comments are skipped, so a stray byte in a comment is
        // refused too.
        if (!plaintext(raw)) return damaged(path, line, "holds bytes that are not text");
        if (s.empty() || s.front() == ';' || s.front() == '#') continue;
        // Split at the first '=': "editions = on = off" has the value "on = off" and is refused.
        const size_t eq = s.find('=');
        if (eq == std::string_view::npos) return damaged(path, line, "not NAME = VALUE");
        const std::string name = lower(trimmed(s.substr(0, eq)));
        const std::string value = lower(trimmed(s.substr(eq + 1)));
        if (name != "editions")
            return damaged(path, line, "no setting \"" + name + "\" (the settings are editions)");
        if (seen) return damaged(path, line, "editions is set a second time");
        if (value != "on" && value != "off")
            return damaged(path, line, "editions is on or off, not \"" + value + "\"");
        seen = true;
        r.settings.editions = value == "on";
    }
    // An empty file or one of comments alone ends here, unlike a missing one.
    if (!seen) return damaged(path, 0, "editions is not set");
    r.ok = true;
    return r;
}

std::string storesettingstext(const storesettings& s) {
    return "; The settings of the books in this folder, read by tomehold, thbooks and thcheck;\n"
           "; thbooks setting changes them.\n"
           "editions = " +
           std::string(s.editions ? "on" : "off") + "\n";
}

bool writestoresettings(const storesettings& s, std::string* why, const char* path) {
    const std::string at = target(path);
    // The new file lies in the folder of the resolved file, so the rename need not cross file
    // systems.
    const std::string building = at + "~";
    const std::string text = storesettingstext(s);
    storage::datafile f;
    bool ok = f.createnew(building.c_str()) && f.write(0, text.data(), text.size()) && f.sync();
    int err = f.error();
    f.close();
    if (ok && std::rename(building.c_str(), at.c_str()) != 0) {
        err = errno;
        ok = false;
    }
    if (!ok) {
        std::remove(building.c_str());
        *why = std::string(path) + " could not be written (" + storage::errortext(err) + ")";
        return false;
    }
    // Comes after the rename, as it is the folder's changed entry that has to reach the disk.
    storage::syncfolder(at.c_str());
    return true;
}
