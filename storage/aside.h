// Keeping aside what a repair takes out of the store, so that nothing is ever gone: bytes of
// a table a repair must cut or overwrite, copied first into a file of their own beside it,
// and a file that cannot be read as an index, moved out of the way under a name of its own.
// Neither ever replaces an existing file: each takes the first free name of its series.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "storage/datafile.h"

namespace storage {

// The bytes of one file that a repair is about to change, collected piece by piece and then
// written whole to a new file beside it, named <file>.cut-<date>-<n> ("TH.DBF.cut-20261221-1",
// the first n free). The file is synced, and its name in the folder too, before save returns,
// so a repair changes the table only when what it changes is safely kept.
//
// Format of the kept file: one line that names the file and the time, then each piece as a
// line "at OFFSET, N bytes:" ("1 byte:") followed by the N bytes as they were at that offset of the file,
// and a newline. Long runs of zero bytes are left as holes, so a cut sparse tail costs no
// disk.
class keptbytes {
  public:
    explicit keptbytes(const datafile& file) : file_(file) {}
    // The n bytes of the file at offset at (they are read when saved).
    void add(int64_t at, int64_t n);
    bool empty() const { return pieces_.empty(); }
    // Writes the kept file; its name, or empty with the system's reason in err.
    std::string save(int* err) const;

  private:
    struct piece {
        int64_t at, n;
    };
    const datafile& file_;
    std::vector<piece> pieces_;
};

// Moves path out of the way, to path + ".bad" or, when that is taken, path + ".bad-2" and on:
// never over an existing file. The new name, or empty with the system's reason in err.
std::string moveaside(const std::string& path, int* err);

}  // namespace storage
