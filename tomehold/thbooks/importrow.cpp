/*
 * Turns parsed CSV records into book records by way of a column map. findseparator chooses the
 * separator to read with, header() fills fields_ with one entry a column, and record() stores each
 * row's texts by that map, so header() must have succeeded first.
 */
#include "tomehold/thbooks/importrow.h"

#include <cstring>
#include <string_view>

#include "tomehold/thbooks/booktext.h"
#include "tomehold/thbooks/fieldnames.h"

char findseparator(const std::string& headline) {
    char best = ',';
    int most = -1;
    size_t widest = 0;
    for (char sep : {',', ';', '\t'}) {
        textsource text(headline);
        csvreader reader(text, sep);
        csvrecord r;
        if (!reader.next(r)) return best;
        int named = 0;
        for (const csvfield& c : r.fields) named += fieldbyname(c.text, true) >= 0;
        // More named fields win, then more columns; a full tie keeps the earlier separator.
        // "ISBN;TITLE" names 0 fields by comma and 2 by semicolon, while a lone "ISBN" scores the
        // same each time and stays with the comma.
        if (named > most || (named == most && r.count > widest)) {
            best = sep;
            most = named;
            widest = r.count;
        }
    }
    return best;
}

bool importcolumns::header(const csvrecord& r, std::string* why, bool isbnonly) {
    fields_.clear();
    leftout_.clear();
    if (r.fault != nullptr) {
        *why = std::string("the header row: ") + r.fault;
        return false;
    }
    // The reader keeps at most 256 fields, so columns past those could not be mapped.
    if (r.count > r.fields.size()) {
        *why = "the header row has " + std::to_string(r.count) + " columns";
        return false;
    }
    bool seen[kBookFields] = {};
    for (const csvfield& c : r.fields) {
        const int f = fieldbyname(c.text, true);
        if (f < 0) {
            leftout_.emplace_back(spacesaround(c.text));
        } else if (seen[f]) {
            *why = std::string("the column ") + bookfields[f].name + " is there twice";
            return false;
        } else {
            seen[f] = true;
        }
        // A left-out column is entered too, as -1, which keeps positions in fields_ equal to
        // positions in a row.
        fields_.push_back(f);
    }
    for (int f : {kIsbnField, kTitleField}) {
        if (seen[f] || (isbnonly && f == kTitleField)) continue;
        *why = std::string("no ") + bookfields[f].name + " column (the columns are " +
               tablefieldnames() + ")";
        return false;
    }
    return true;
}

bool importcolumns::has(int f) const {
    for (int c : fields_)
        if (c == f) return true;
    return false;
}

bool importcolumns::blank(const csvrecord& r) {
    for (const csvfield& c : r.fields)
        if (c.length > 0) return false;
    // An unclosed quote at the end of the file can leave one empty field; such a row is not blank.
    return r.fault == nullptr;
}

bool importcolumns::record(const csvrecord& r, bookrecord& rec, std::string* why,
                           bool (*given)[kBookFields], bool whole) const {
    near_ = 0;
    rec = bookrecord{};
    if (given != nullptr) std::memset(*given, 0, sizeof *given);
    if (r.fault != nullptr) {
        *why = r.fault;
        return false;
    }
    // Equal counts also keep r.fields[c] in range below, since header() accepted no more columns
    // than the reader keeps.
    if (r.count != fields_.size()) {
        *why = "has " + std::to_string(r.count) + " fields, the header " +
               std::to_string(fields_.size());
        return false;
    }
    for (size_t c = 0; c < fields_.size(); ++c) {
        if (fields_[c] < 0) continue;
        const bookfield& d = bookfields[fields_[c]];
        const std::string width = std::to_string(d.width);
        // Only the first 4096 bytes were kept, so this must come before settext, which would see a
        // cut text.
        if (r.fields[c].length > csvreader::kFieldKept) {
            *why = std::string(d.label) + " is too long: " + std::to_string(r.fields[c].length) +
                   " bytes, at most " + width + " characters fit";
            return false;
        }
        if (!settext(rec, fields_[c], r.fields[c].text, why, nearest_, &near_)) return false;
        if (given != nullptr) (*given)[fields_[c]] = fieldtextlen(rec, fields_[c]) > 0;
    }
    char text[160];
    if (whole && bookfault(rec, text, sizeof text) != bookfaultkind::none) {
        *why = text;
        return false;
    }
    return true;
}
