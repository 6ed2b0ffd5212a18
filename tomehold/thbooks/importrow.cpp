#include "tomehold/thbooks/importrow.h"

#include <cstring>
#include <string_view>

#include "tomehold/thbooks/booktext.h"
#include "tomehold/thbooks/fieldnames.h"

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
        const int f = fieldbyname(c.text, false);
        if (f < 0) {
            *why = "unknown column \"" + std::string(spacesaround(c.text)) +
                   "\" (the columns are " + tablefieldnames() + ")";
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
               tablefieldnames() + ")";
        return false;
    }
    return true;
}

bool importcolumns::blank(const csvrecord& r) {
    for (const csvfield& c : r.fields)
        if (c.length > 0) return false;
    return r.fault == nullptr;
}

bool importcolumns::record(const csvrecord& r, bookrecord& rec, std::string* why, bool nearest,
                           int* near) const {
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
        if (!settext(rec, fields_[c], r.fields[c].text, why, nearest, near)) return false;
    }
    char text[160];
    if (bookfault(rec, text, sizeof text) != bookfaultkind::none) {
        *why = text;
        return false;
    }
    return true;
}
