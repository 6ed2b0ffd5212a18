// memofile: the memo file beside a table, which holds the texts of its memo (M) fields in
// blocks. A memo field holds the number of the text's first block; storage::dbf::record
// reads and writes memo fields through this class. dBASE III's memo file (.dbt, blocks of
// 512 bytes) is read and written; dBASE IV's (.dbt) and FoxPro's (.fpt) are read only
// (storage/dbase4.h, storage/foxpro.h), as the tables they belong to.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "storage/datafile.h"
#include "storage/dbformat.h"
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
    // Opens the memo file beside table, of the layout its kind uses (storage/dbformat.h):
    // its path with the extension replaced by ".dbt" (".fpt" for FoxPro's), in the case of
    // the table's extension (".DBT" beside "STOCK.DBF"), else in the other case. For reading
    // and writing where the table can write (dbtable::canwrite), else for reading only.
    explicit memofile(const dbtable& table);
    // Opens the memo file at path exactly as given, of the layout format; readingonly opens
    // it for reading only (as does a file that may not be written, or a layout this library
    // only reads): every write is then refused with readonly.
    memofile(exactpath_t, const char* path, memoformat format = memoformat::dbase3,
             bool readingonly = false);
    //@{
    // Not copied: the object owns its open file.
    memofile(const memofile&) = delete;
    memofile& operator=(const memofile&) = delete;
    //@}

    // The memo file's path beside a table's (whether or not it exists), of dBASE III's
    // layout (".dbt").
    static std::string besidetable(const char* tablepath);
    // The same for a memo file of the layout format (".fpt" for FoxPro's).
    static std::string besidetable(const char* tablepath, memoformat format);

    // Creates (or empties) the file at path() as a dBASE III memo file without texts; false
    // when that failed, or the object writes nothing (opened for reading only).
    bool create();
    // Creates the memo file beside table, as create(), and marks the table as one with memo
    // fields (version byte 83h, dbtable::setversion); false when either failed, and, with
    // nothing created, when the table writes nothing (dbtable::canwrite).
    bool create(dbtable& table);

    // Whether a memo file is open.
    bool isopen() const { return file_.isopen(); }
    // Whether appends can change the file: it is open for writing, of dBASE III's layout.
    bool canwrite() const {
        return file_.isopen() && file_.writable() && format_ == memoformat::dbase3;
    }
    // The layout of the file (storage/dbformat.h).
    memoformat format() const { return format_; }
    // The size of its blocks in bytes (kBlockSize for dBASE III's; dBASE IV's and FoxPro's
    // header says).
    int blocksize() const { return blocksize_; }
    // The path opened or to be created.
    const std::string& path() const { return path_; }
    // The block the next text is appended at: the header's, or the first past the end of
    // the file when that is further.
    int32_t nextblock() const;
    // The system's error number (errno) of the last failure; 0 for a file too short.
    int syserror() const { return syserr_; }

    // The text that starts at block: up to its end mark in dBASE III's layout, of its told
    // length in the others.
    valuestatus read(int32_t block, std::string* out) const;
    // Appends text at the next free block and gives that block's number; readonly, nothing
    // written, when the file cannot be written here (canwrite).
    valuestatus append(std::string_view text, int32_t* block);

  private:
    bool open(bool readingonly);
    bool loadheader();

    std::string path_;
    datafile file_;
    memoformat format_ = memoformat::dbase3;
    int blocksize_ = kBlockSize;
    bool readingonly_ = false;
    int32_t next_ = 0;
    mutable int syserr_ = 0;
};

}  // namespace storage::dbf
