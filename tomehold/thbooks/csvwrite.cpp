/*
 * Builds CSV text by appending to the caller's string; csvrow passes each field through csvfield,
 * which decides on quoting.
 */
#include "tomehold/thbooks/csvwrite.h"

void csvfield(std::string& out, std::string_view text) {
    const bool quote = text.find_first_of(",\"\r\n") != std::string_view::npos ||
                       (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!quote) {
        out += text;
        return;
    }
    out += '"';
    for (char c : text) {
        // The field a"b,c comes out as "a""b,c".
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

void csvrow(std::string& out, const std::vector<std::string>& fields) {
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out += ',';
        csvfield(out, fields[i]);
    }
    out += "\r\n";
}
