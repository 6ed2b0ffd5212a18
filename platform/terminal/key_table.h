// The keys a terminal description names in forms the key decoder does not read by itself
// (rxvt's modified keys, say), so that the host can read the terminal in large blocks
// instead of a byte at a time through ncurses, and still get every key the description has.
//
// Each entry is a key capability's sequence and ncurses' code for it. Left out are the
// sequences the decoder reads as the same key from their bytes (xterm's CSI and SS3 keys,
// single bytes), the mouse prefix (the decoder reads the reports), and any sequence of the
// form of a cursor position report (CSI digits ; digits R), which is never taken for a key.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/terminal/key_decoder.h"

namespace pc::term {

class key_table {
  public:
    struct entry {
        std::string bytes;
        int code;
    };

    key_table() = default;
    // `named`: every (sequence, code) of the description; `decoder` makes a decoder as the
    // host's is, to compare what it reads from the bytes with what the code means.
    key_table(const std::vector<entry>& named, const std::function<key_decoder()>& decoder);

    // The description's sequences and codes, from ncurses' key bindings of the screen set up.
    static std::vector<entry> from_terminal();

    enum class found { none, partial, whole };
    // Looks at the bytes at `p` (n of them, n > 0): `whole` when they begin with an entry
    // (the longest; its code and length set), `partial` when they are all the beginning of
    // a longer entry (more may follow), else `none`.
    found match(const unsigned char* p, std::size_t n, int& code, std::size_t& length) const;
    bool empty() const { return entries_.empty(); }
    const std::vector<entry>& entries() const { return entries_; }

  private:
    std::vector<entry> entries_;
};

}  // namespace pc::term
