// What a terminal draws for a code page 437 byte: its Unicode glyph where the locale is UTF-8,
// else the terminal's line-drawing set or an ASCII look-alike.
#pragma once

#include <cstdint>

namespace pc::term {

struct narrow_glyph {
    bool line_drawing;  // ch is a VT100 line-drawing letter (the ACS_ names), else plain ASCII
    char ch;
};

// The stand-in for byte `b` on a terminal that cannot show Unicode.
narrow_glyph narrow_glyph_for(uint8_t b);

}  // namespace pc::term
