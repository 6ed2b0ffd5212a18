// jsonwrite: values as JSON text (RFC 8259): strings in UTF-8 with the quote, the backslash
// and control characters escaped; numbers as JSON numbers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Appends a string value.
void jsonstring(std::string& out, std::string_view utf8);
// Appends a member's name and its colon, after a comma unless it is the object's first.
void jsonname(std::string& out, bool& first, std::string_view name);
