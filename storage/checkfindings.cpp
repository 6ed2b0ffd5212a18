/*
 * Collects the findings of a check, with a limit on how many of one kind are listed for one file,
 * and shapes their text. add counts each finding under its kind and full path, but lists it by
 * base name and only up to the limit. take hands the list over in the order found and empties it;
 * shows and any answer from the counts and the list.
 */
#include "storage/checkfindings.h"

#include <cstdio>
#include <cstring>

namespace storage::check {

std::string format(const char* fmt, long long a, long long b, long long c) {
    char buf[200];
    std::snprintf(buf, sizeof buf, fmt, a, b, c);
    return buf;
}

std::string basename(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string keytext(const char* key, size_t keylen) {
    // The key need not end in a zero byte, so keylen bounds the scan.
    std::string s(key, strnlen(key, keylen));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return "\"" + s + "\"";
}

void findings::add(kind k, const std::string& file, int64_t where, std::string text) {
    int& n = seen_[{static_cast<int>(k), file}];
    if (++n <= kShownPerKind) list_.push_back({k, basename(file), where, std::move(text)});
}

std::vector<finding> findings::take() {
    std::vector<finding> out;
    for (size_t i = 0; i < list_.size(); ++i) {
        out.push_back(std::move(list_[i]));
        const finding& f = out.back();
        bool last = true;
        for (size_t j = i + 1; j < list_.size() && last; ++j) {
            // Compares with f, as the finding has already been moved out of list_[i].
            last = !(list_[j].what == f.what && list_[j].file == f.file);
        }
        if (!last) continue;
        for (const auto& [key, n] : seen_) {
            if (n > kShownPerKind && static_cast<kind>(key.first) == f.what &&
                basename(key.second) == f.file) {
                out.push_back(
                    {f.what, f.file, -1, format("%lld more of the kind above", n - kShownPerKind)});
            }
        }
    }
    list_.clear();
    return out;
}

bool findings::shows(kind k, const std::string& file) const {
    auto at = seen_.find({static_cast<int>(k), file});
    // The same limit as in add, asked before the count goes up.
    return at == seen_.end() || at->second < kShownPerKind;
}

bool findings::any(const std::string& file) const {
    for (const finding& f : list_)
        if (f.file == basename(file)) return true;
    return false;
}

}  // namespace storage::check
