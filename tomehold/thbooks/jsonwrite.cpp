/*
 * Appends JSON strings and member names to a caller's string, the caller's flag deciding where
 * commas go.
 */
#include "tomehold/thbooks/jsonwrite.h"

#include <fmt/format.h>

#include <iterator>

void jsonstring(std::string& out, std::string_view s) {
    out += '"';
    for (char c : s) {
        // Plain char may be signed: UTF-8 bytes from 0x80 up would then compare below 0x20 and be
        // escaped.
        const auto b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (b < 0x20 || b == 0x7F) {
            fmt::format_to(std::back_inserter(out), "\\u{:04x}", unsigned(b));
        } else {
            out += c;
        }
    }
    out += '"';
}

void jsonname(std::string& out, bool& first, std::string_view name) {
    if (!first) out += ',';
    first = false;
    jsonstring(out, name);
    out += ':';
}
