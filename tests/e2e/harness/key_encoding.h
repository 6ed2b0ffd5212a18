// Key names to the bytes a terminal sends, through the emulator's own keyboard encoder
// (which follows the modes the program set, as xterm does).
#pragma once

#include <vterm.h>

#include <string>

namespace e2e {

// Appends to `out` what the terminal sends for key `name` (see pty_session::key); `out`
// must be the buffer the emulator's output callback appends to. Throws
// std::invalid_argument for a name that is no key.
void encode_key(VTerm* vt, const std::string& name, std::string& out);

}  // namespace e2e
