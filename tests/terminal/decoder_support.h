// Feeding the key decoder as the terminal host does, and its events as one line of text:
// a key as its library code (byte, or 300 + scan code), the mouse as "down0@9,4" (button,
// then the 0-based cell), "up0@9,4", "move@9,4" and "wheel-1@9,4" (steps away from the user,
// "wheel+1@9,4" toward), separated by spaces.
#pragma once

#include <string>
#include <vector>

#include "platform/terminal/key_decoder.h"

namespace decoder_test {

// Bytes as getch values, one per byte.
std::vector<int> bytes(const std::string& s);

// Feeds the values as one read, then says nothing more is waiting; an open sequence
// expires unless `keep_open`.
std::string decode(pc::term::key_decoder& d, const std::vector<int>& values,
                   bool keep_open = false);

std::string text_of(const std::vector<pc::input_event>& events);

// A decoder for a UTF-8 terminal whose mouse prefix is the SGR form.
pc::term::key_decoder utf8_decoder();

}  // namespace decoder_test
