// A character typed at a keyboard as the PC's keys: what a host posts for a character a
// terminal sends. It needs no host, so a host's decoder and its tests link it alone.
#pragma once

#include <vector>

#include "platform/host.h"

namespace pc {

// The key events of character c typed at a keyboard (a host's decoding of what a terminal
// sends): its code page 437 byte; for a letter the code page lacks, a key of each of its
// nearest letters (cp437_nearest), each naming c; for any other character the keyboard cannot
// type (one the code page lacks, a glyph of a control code), one event without bytes naming c:
// the character refused, never dropped without a word. A control code or a value that is no
// character gives nothing.
void typed_events(char32_t c, std::vector<input_event>& out);

}  // namespace pc
