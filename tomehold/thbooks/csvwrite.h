// csvwrite: rows as CSV text (RFC 4180): fields separated by commas, each row ended by CR LF.
// A field is quoted when it holds a comma, a quote, a CR or a LF, or begins or ends with a
// space (so that no program trims a count's leading space); its quotes are doubled.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Appends one field, quoted when it needs it.
void csvfield(std::string& out, std::string_view text);
// Appends a row of fields and its CR LF.
void csvrow(std::string& out, const std::vector<std::string>& fields);
