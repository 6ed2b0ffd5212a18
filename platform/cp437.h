// Code page 437, the PC's character set, and its Unicode glyphs: one table for the whole
// project (the terminal host draws with it, tests read the display through it).
#pragma once

#include <cstdint>
#include <string>

namespace pc {

// The Unicode character shown for a CP437 byte; byte 0 shows as a space.
char32_t cp437_to_unicode(uint8_t b);
// The CP437 byte that shows `c`, or -1 when code page 437 has no such character.
int cp437_from_unicode(char32_t c);
// Appends the UTF-8 form of `c`.
void append_utf8(std::string& out, char32_t c);

}  // namespace pc
