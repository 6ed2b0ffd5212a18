/*
 * Collects the -C folders from the command line, then changes into them in turn, or into
 * TOMEHOLD_DIR when there are none. The starting folder is noted before the first chdir, since
 * afterwards getcwd would give another.
 */
#include "cli/folder.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace cli {

bool folder::take(int argc, char** argv, int& i) {
    const std::string_view a = argv[i];
    if (a.size() < 2 || a.substr(0, 2) != "-C") return false;
    if (a.size() > 2) {
        dirs_.emplace_back(a.substr(2));
    } else if (i + 1 < argc) {
        // Leaves i on the folder itself, so the caller's loop still has to step on.
        dirs_.emplace_back(argv[++i]);
    } else {
        missing_ = true;
    }
    return true;
}

bool folder::enter(std::string* why) {
    char* here = getcwd(nullptr, 0);
    start_ = here != nullptr ? here : ".";
    std::free(here);
    std::vector<std::string> dirs = dirs_;
    if (dirs.empty()) {
        const char* env = std::getenv("TOMEHOLD_DIR");
        if (env != nullptr && env[0] != '\0') {
            dirs.emplace_back(env);
            fromenv_ = true;
        }
    }
    for (const std::string& d : dirs) {
        if (d.empty()) continue;
        // Relative to the folder just entered, so a failure partway leaves the program in the
        // earlier one.
        if (chdir(d.c_str()) != 0) {
            *why = (fromenv_ ? "TOMEHOLD_DIR " : "") + d + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

std::string fromfolder(const std::string& dir, const std::string& name) {
    if (name.empty() || name == "-" || name[0] == '/') return name;
    return dir + (dir.empty() || dir.back() == '/' ? "" : "/") + name;
}

}  // namespace cli
