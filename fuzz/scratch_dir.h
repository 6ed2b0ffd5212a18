// The folder a fuzz target works in: made new under $TMPDIR (or /tmp) and entered, and
// removed with what it holds when the process ends normally.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace fuzzscratch {

inline std::string& folder() {
    static std::string path;
    return path;
}

inline void removefolder() {
    std::error_code ec;
    if (!folder().empty()) std::filesystem::remove_all(folder(), ec);
}

// Makes and enters the folder once per process; aborts when it cannot.
inline void enter(const char* name) {
    if (!folder().empty()) return;
    const char* tmp = getenv("TMPDIR");
    std::string tmpl =
        std::string(tmp != nullptr && *tmp == '/' ? tmp : "/tmp") + "/" + name + "-XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr || chdir(tmpl.c_str()) != 0) std::abort();
    folder() = tmpl;
    std::atexit(removefolder);
}

}  // namespace fuzzscratch
