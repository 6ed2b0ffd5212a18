// memofile: the dBASE III memo file (.dbt) beside a table, which holds the texts of its memo
// (M) fields in blocks of 512 bytes. A memo field holds the number of the text's first
// block; storage::dbf::record reads and writes memo fields through this class.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "storage/datafile.h"
#include "storage/dbvalue.h"
#include "storage/exactpath.h"

class dbtable;

namespace storage::dbf {

// The memo file of one table (see above).
class memofile {
  public:
    // The size of a block; block 0 is the file's header.
    static constexpr int kBlockSize = 512;

    // No file: every read and write gives nomemofile.
    memofile() = default;
    // Opens the memo file beside table: its path with the extension replaced by ".dbt", in
    // the case of the table's extension (".DBT" beside "STOCK.DBF"), else in the other case.
    // For reading and writing, or reading only where the file may not be written.
    explicit memofile(const dbtable& table);
    // Opens the memo file at path exactly as given.
    memofile(exactpath_t, const char* path);
    memofile(const memofile&) = delete;
    memofile& operator=(const memofile&) = delete;

    // The memo file's path beside a table's (whether or not it exists).
    static std::string besidetable(const char* tablepath);

    // Creates (or empties) the file at path() as a memo file without texts; false when
    // that failed.
    bool create();
    // Creates the memo file beside table, as create(), and marks the table as one with memo
    // fields (version byte 83h, dbtable::setversion); false when either failed.
    bool create(dbtable& table);

    // Whether a memo file is open.
    bool isopen() const { return file_.isopen(); }
    // The path opened or to be created.
    const std::string& path() const { return path_; }
    // The block the next text is appended at: the header's, or the first past the end of
    // the file when that is further.
    int32_t nextblock() const;
    // The system's error number (errno) of the last failure; 0 for a file too short.
    int syserror() const { return syserr_; }

    // The text that starts at block, up to its end mark.
    valuestatus read(int32_t block, std::string* out) const;
    // Appends text at the next free block and gives that block's number.
    valuestatus append(std::string_view text, int32_t* block);

  private:
    bool loadheader();

    std::string path_;
    datafile file_;
    int32_t next_ = 0;
    mutable int syserr_ = 0;
};

}  // namespace storage::dbf
