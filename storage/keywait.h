// Waiting for one key press without echo, for the diagnostic listings of the storage
// files. Storage needs nothing of the screen library, so the key comes from standard input.
#pragma once

namespace storage {

// Waits until a byte is available on standard input and reads it. When standard input is a
// terminal, it is switched to non-canonical mode without echo for that one read and restored
// afterwards. End of input also ends the wait.
void waitkey();

}  // namespace storage
