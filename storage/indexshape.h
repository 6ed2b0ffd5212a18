// The numbers an index file holds, checked against the file before anything uses them: the
// slot count against the file's length, the key count against the slots, every directory
// slot and link against the entries the file holds, and the header's own bytes. The ordered
// view's load, the store's checks (the start-up's and the checker's) and the repair all
// decide with these, so a number read from the file that names no entry is never used to
// reach one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace storage {

// The whole entries after the header of a file of `size` bytes with keys of keylen bytes
// (none when the file is shorter than the header), and the bytes after the last whole one.
struct entryspan {
    int32_t held = 0;
    int64_t over = 0;
};
entryspan entriesin(int64_t size, size_t keylen);

// Whether the file holds exactly `slots` entries, as the header's slot count says.
bool slotsfit(int32_t slots, int64_t size, size_t keylen);

// Whether entry number e is one of the `held` entries of the file.
inline bool inentries(int32_t e, int32_t held) {
    return e >= 0 && e < held;
}
// Whether a link or a directory slot is none (-1) or one of the `held` entries.
inline bool linkfits(int32_t link, int32_t held) {
    return link == -1 || inentries(link, held);
}

// The first entry of the list: the head of the lowest bucket that names one (whatever it
// names); -1 when every bucket is empty.
int32_t listhead(const int32_t heads[256]);

// The header's bytes that are not numbers, the format byte (1) and the end byte ('Z'): what
// is wrong with them, one text each ("format byte 02h"); none when both are right.
std::vector<std::string> headerbytefaults(const unsigned char* header);

}  // namespace storage
