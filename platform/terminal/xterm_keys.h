// The keys as xterm sends them, made known to ncurses where the terminal description lacks
// them (screen, tmux and linux descriptions have no modified keys, so "\e[1;5A" would arrive
// as loose characters): each sequence is bound to the PC key it means.
#pragma once

#include "platform/terminal/key_decoder.h"

namespace pc::term {

// Call with the screen started and keypad on.
void bind_xterm_keys(key_decoder& keys);

}  // namespace pc::term
