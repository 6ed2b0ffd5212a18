#include "tomehold/thbooks/importrow.h"

#include <cstring>
#include <string_view>

#include "tomehold/thbooks/booktext.h"

namespace {

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

bool samename(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = char(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = char(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

std::string fieldnames() {
    std::string s;
    for (const bookfield& f : bookfields) s += (s.empty() ? "" : ", ") + std::string(f.name);
    return s;
}

}  // namespace

bool importcolumns::header(const csvrecord& r, std::string* why) {
    fields_.clear();
    if (r.fault != nullptr) {
        *why = std::string("the header row: ") + r.fault;
        return false;
    }
    if (r.count > r.fields.size()) {
        *why = "the header row has " + std::to_string(r.count) + " columns";
        return false;
    }
    bool seen[kBookFields] = {};
    for (const csvfield& c : r.fields) {
        std::string_view name = trimmed(c.text);
        int f = 0;
        while (f < kBookFields && !samename(name, bookfields[f].name)) ++f;
        if (f == kBookFields) {
            *why = "unknown column \"" + std::string(name) + "\" (the columns are " + fieldnames() +
                   ")";
            return false;
        }
        if (seen[f]) {
            *why = std::string("the column ") + bookfields[f].name + " is there twice";
            return false;
        }
        seen[f] = true;
        fields_.push_back(f);
    }
    for (int f : {kIsbnField, kTitleField}) {
        if (seen[f]) continue;
        *why = std::string("no ") + bookfields[f].name + " column (the columns are " +
               fieldnames() + ")";
        return false;
    }
    return true;
}

bool importcolumns::blank(const csvrecord& r) {
    for (const csvfield& c : r.fields)
        if (c.length > 0) return false;
    return r.fault == nullptr;
}

bool importcolumns::record(const csvrecord& r, bookrecord& rec, std::string* why) const {
    rec = bookrecord{};
    if (r.fault != nullptr) {
        *why = r.fault;
        return false;
    }
    if (r.count != fields_.size()) {
        *why = "has " + std::to_string(r.count) + " fields, the header " +
               std::to_string(fields_.size());
        return false;
    }
    for (size_t c = 0; c < fields_.size(); ++c) {
        const bookfield& d = bookfields[fields_[c]];
        const std::string width = std::to_string(d.width);
        if (r.fields[c].length > csvreader::kFieldKept) {
            *why = std::string(d.label) + " is too long: " + std::to_string(r.fields[c].length) +
                   " bytes, at most " + width + " characters fit";
            return false;
        }
        textin t = fromutf8(r.fields[c].text);
        if (t.fault != textfault::none) {
            *why = std::string(d.label) + " " + faultwords(t);
            return false;
        }
        trimpadding(t.bytes);
        if (t.bytes.size() > size_t(d.width)) {
            *why = std::string(d.label) + " is too long: " + std::to_string(t.bytes.size()) +
                   " characters, at most " + width + " fit";
            return false;
        }
        std::memcpy(rec.bytes + d.offset, t.bytes.data(), t.bytes.size());
    }
    char text[160];
    if (bookfault(rec, text, sizeof text) != bookfaultkind::none) {
        *why = text;
        return false;
    }
    return true;
}
