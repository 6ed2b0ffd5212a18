// storereader: the book store read beside the program that writes it (a tomehold adding
// books at another terminal), every file opened for reading only, nothing written.
//
// Each read holds the store's reader lock (storage/storelock.h): it waits for a change under
// way to end (an add is in all three files, or in none), and no change begins until the
// read is done. The first read opens the table, checks that it is a book table, takes its
// record count, and opens the indexes a command asks for; while it lasts, the command
// finds in them the books it wants, by record number. Then the books themselves are read
// in batches, each batch under the lock and copied out, and handed to the command with the
// lock given up, so that a command writing into a full pipe never keeps tomehold from
// storing a book. The command sees the books stored when it began, each as a whole record;
// a book removed or changed since is seen as it is now (removed: skipped).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "storage/datafile.h"
#include "storage/keyindex.h"
#include "storage/storelock.h"
#include "storage/tablefile.h"
#include "tomehold/store/bookrecord.h"

class storereader {
  public:
    // Which indexes the first read opens.
    enum indexes : unsigned { none = 0, byisbn = 1, bytitle = 2, both = 3 };
    // Handed each book read; false stops the reading.
    using bookfn = std::function<bool(int32_t recno, const bookrecord& rec)>;

    storereader() = default;
    ~storereader();
    storereader(const storereader&) = delete;
    storereader& operator=(const storereader&) = delete;

    // The first read of the store in the current folder; false, with the line to say
    // (error), when the store cannot be read: no table, not a book table, a change that
    // went on for longer than a read waits, an index asked for that is missing or damaged.
    bool open(unsigned which);
    // While the first read lasts: the indexes asked for.
    keyindex& isbnindex() { return *isbn_; }
    keyindex& titleindex() { return *title_; }
    // The first read ends: the indexes are closed and the store is given up.
    void endfirst();

    // The number of records the table held at the first read.
    int32_t records() const { return records_; }

    // The live books of these record numbers, in this order (a number out of range or of a
    // deleted record is skipped); false, with error, when a read could not be made.
    bool each(const std::vector<int32_t>& recnos, const bookfn& fn);
    // Every live book in record order.
    bool each(const bookfn& fn);

    const std::string& error() const { return error_; }

  private:
    bool hold();
    bool openindex(std::unique_ptr<keyindex>& index, const char* name, uint8_t keylen);
    bool reopen();
    int32_t present() const;
    bool fetch(int32_t recno, bookrecord& rec, bool* live);
    template <typename Next>
    bool batches(Next next, const bookfn& fn);

    storage::readerlock lock_;
    storage::datafile table_;
    storage::dbf::layout layout_;
    // The table file open: its device, inode and length when it was opened.
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    int64_t size_ = 0;
    int32_t records_ = 0;
    std::unique_ptr<keyindex> isbn_, title_;
    std::string error_;
};
