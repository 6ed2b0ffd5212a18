// storereader: the book store read beside the program that writes it (a tomehold adding
// books at another terminal), every file opened for reading only, nothing written.
//
// A command's answer is one state of the store. Its read holds the store's reader lock
// (storage/storelock.h): it waits for a change under way to end (an add is in all three
// files, or in none), and no change begins until the read is done. The read opens the
// table, checks that it is a book table, takes its record count, and opens the indexes a
// command asks for; the command finds in them the books it wants, by record number, and the
// books themselves are copied out under the same hold. Only then is the lock given up and
// the books handed to the command, so that a command writing into a full pipe never keeps
// tomehold from storing a book: a writer waits only while the records are copied (measured
// by bench/thbooks's BM_WriterWaitBehindListing).
//
// An index is answered from only while it covers the table: when the store's seal holds
// (storage/storeseal.h), or one of the store's writers holds it (and keeps its files in
// step) and the index holds the table's last books, or, failing those, once the index is
// found to hold every live record with its key.
// An index that does not (another program appended or changed a book) is not used: the
// books are found by reading the table, and the reader says so once (note()), with how the
// indexes are built again.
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
    // The books whose key of field f (kIsbnField, kTitleField, an index asked for at open) is
    // at or after from (every book when from is empty), in key order; from the index when it
    // covers the table, else from the table's records.
    std::vector<int32_t> keyorder(int f, const std::string& from);
    // The books whose key of field f is text (whole, padded as the store pads it) or begins
    // with it, in key order.
    std::vector<int32_t> keymatches(int f, const std::string& text, bool whole);
    // The books of a typed ISBN, in any written form of it or of its other form (isbn.h
    // findisbn; from the table, sameisbn, when the index does not cover it).
    std::vector<int32_t> isbnmatches(const std::string& typed);
    // The indexes are done with; the hold lasts until the books are copied out.
    void endfirst();
    // Gives the store up.
    void release();
    // The line said when an index asked for did not cover the table, or empty.
    const std::string& note() const { return note_; }

    // The number of records the table held at the first read.
    int32_t records() const { return records_; }

    // The live books of these record numbers, in this order (a number out of range or of a
    // deleted record is skipped), copied out under the read's one hold, then handed to fn
    // with the store given up; false, with error, when a read could not be made. A second
    // call reads under a hold of its own.
    bool each(const std::vector<int32_t>& recnos, const bookfn& fn);
    // Every live book in record order.
    bool each(const bookfn& fn);
    // Every live book in record order handed to take while the store is held, then the store
    // given up: the command keeps of each book only what it needs (a report's few fields),
    // so its memory is what it keeps, not a copy of the table. take must write no output (a
    // writer waits meanwhile); false from it stops the reading.
    bool scan(const bookfn& take);

    const std::string& error() const { return error_; }

  private:
    bool hold();
    bool openindex(std::unique_ptr<keyindex>& index, int i, bool ordered);
    void recordcheck(unsigned which);
    bool covers(std::unique_ptr<keyindex>& index, size_t x);
    keyindex* indexof(int f);
    std::vector<std::pair<std::string, int32_t>> tablekeys(int f);
    bool reopen();
    int32_t present() const;
    bool fetch(int32_t recno, bookrecord& rec, bool* live);
    bool copyout(const std::vector<int32_t>* recnos, const bookfn& fn);

    storage::readerlock lock_;
    storage::datafile table_;
    storage::dbf::layout layout_;
    // The table file open: its device, inode and length when it was opened.
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    int64_t size_ = 0;
    int32_t records_ = 0;
    std::unique_ptr<keyindex> isbn_, title_;
    bool held_ = false;       // the read's hold, from open until the books are copied out
    bool fromtable_ = false;  // an index asked for did not cover the table
    std::string error_, note_;
};
