/*
 * Matches a name typed by a user or read from a header row against bookfields, and lists the names
 * for messages.
 */
#include "tomehold/thbooks/fieldnames.h"

#include "tomehold/store/bookrecord.h"

// The result views the caller's characters, so it lasts no longer than they do.
std::string_view spacesaround(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

namespace {

// Equal but for the case of ASCII letters.
bool samename(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        // Only a to z are folded; other bytes must be equal.
        if (x >= 'a' && x <= 'z') x = char(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = char(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

int fieldbyname(std::string_view name, bool labels) {
    name = spacesaround(name);
    for (int f = 0; f < kBookFields; ++f) {
        // The first match in bookfields order wins, a field's table name being tried before its
        // label.
        if (samename(name, bookfields[f].name)) return f;
        if (labels && samename(name, bookfields[f].label)) return f;
    }
    return -1;
}

std::string tablefieldnames() {
    std::string s;
    for (const bookfield& f : bookfields) s += (s.empty() ? "" : ", ") + std::string(f.name);
    return s;
}

std::string labelnames() {
    std::string s;
    for (const bookfield& f : bookfields) s += (s.empty() ? "" : ", ") + std::string(f.label);
    return s;
}
