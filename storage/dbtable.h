// dbtable: one dBASE III table file (version byte 3).
//
// The table keeps the header and every field descriptor in memory; each record is reached
// with one offset computed from its number. Every operation that sets the status word leaves
// its result there (getstatus):
//
//   0  success
//   1  open: byte 0 of the header is not 3
//      create: the file could not be created
//      addfield: the table already holds records; nothing written
//      updaterec: the record is flagged deleted; nothing written
//      readrec, getfield: the record is flagged deleted; its data is delivered all the same
//   2  open: byte 14 is 1, a guarded write was interrupted
//   3  open: byte 28 (the index byte) is 1
//   4  open: the file does not exist or cannot be opened; the object has no file. Any later
//      operation but create on such an object does nothing and leaves 4.
//   5  open: the file is damaged: shorter than its header, a header length below 33, or no
//      0x0D ending the descriptors within the header
//   6  a read, write or sync of the file failed (set by every operation, also by those that
//      otherwise leave the status alone: appendrec, deleterec, recallrec, isdeleted)
//   7  open: the file can only be read (its permissions, a read-only medium); every write
//      is then refused with 7 and changes nothing
//   8  open: the file holds fewer records than its header counts (an interrupted append, a
//      cut file); the records present can be read, appendrec is refused with 8. Said
//      whether the file is open for writing or for reading only (readonly() tells which).
//   9  a write to a table of a kind this library reads but does not write (dBASE IV, FoxPro,
//      Visual FoxPro: storage/dbformat.h), which the open found (status 1) and opened for
//      reading only: every write is refused with 9 and changes nothing
//
// The open reports 1, 2, 3 or 5 from the header as read; 7 and 8 only when the header gave
// 0 or 3. After any open status but 4 the file stays open and the descriptors are loaded;
// the caller decides whether to use it. An object that writes nothing (opened for reading
// only, status 7, or a kind it does not write) refuses create too: it changes no file.
//
// Every write goes to the file at once (storage/datafile.h): what an operation wrote is in
// the file when it returns, whatever the flush switch says. The file's format, the order of
// a guarded write's writes and what follows from it: storage/tablefile.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "storage/datafile.h"
#include "storage/exactpath.h"
#include "storage/tablefile.h"

class dbtable {
  public:
    // The status words above, by name.
    static constexpr int16_t kStatusOk = 0;
    static constexpr int16_t kStatusNotDbase3 = 1;       // open
    static constexpr int16_t kStatusCreateFailed = 1;    // create
    static constexpr int16_t kStatusRefused = 1;         // addfield
    static constexpr int16_t kStatusDeleted = 1;         // readrec, getfield, updaterec
    static constexpr int16_t kStatusInterrupted = 2;     // open
    static constexpr int16_t kStatusIndexByte = 3;       // open
    static constexpr int16_t kStatusNoFile = 4;          // open
    static constexpr int16_t kStatusDamaged = 5;         // open
    static constexpr int16_t kStatusIo = 6;              // any call
    static constexpr int16_t kStatusReadOnly = 7;        // open, writes
    static constexpr int16_t kStatusShort = 8;           // open, appendrec
    static constexpr int16_t kStatusFormatReadOnly = 9;  // writes to a kind only read here

    // Opens name, upper-cased, cut at its first '.' or else to 8 characters, with ".DBF"
    // appended. bufsize (below 512: 1024) is the size of the buffer that serves reads.
    // readingonly opens the file for reading only, as if it could not be written (status 7):
    // the object then changes no byte and no time of it (a checker's look).
    dbtable(const char* name, int16_t flush, int16_t bufsize, bool readingonly = false);
    // Opens the file at path exactly as given (any case, any folder, no ".DBF" added); flush,
    // bufsize and readingonly as above.
    dbtable(storage::exactpath_t, const char* path, int16_t flush = 0, int16_t bufsize = 8192,
            bool readingonly = false);
    // Closes the file; a table left consistent is sealed (storage/datafile.h) and nothing
    // else is written.
    ~dbtable();
    //@{
    // Not copied: the object owns its open file and the header image.
    dbtable(const dbtable&) = delete;
    dbtable& operator=(const dbtable&) = delete;
    //@}

    // Creates (or truncates) the file as an empty table without fields.
    void create();
    // Adds one field descriptor; only while the table holds no records.
    void addfield(const char* name, char type, uint8_t length, uint8_t decimals, uint8_t workarea);

    // Appends a record of reclen() - 1 bytes right after the last record the header counts;
    // returns its number, or -1 when it was not stored (status 4, 6, 7 or 8), in which case
    // the file is as it was before.
    int32_t appendrec(const char* data);
    // Reads the data of record recno (reclen() - 1 bytes, without the flag) into buffer; status 1
    // when the record is flagged deleted.
    void readrec(int32_t recno, char* buffer);
    // Writes data over record recno; status 1, and nothing written, when it is flagged deleted.
    void updaterec(const char* data, int32_t recno);
    // Flags record recno deleted ('*'); the record stays in the file.
    void deleterec(int32_t recno);
    // Clears the deletion flag of record recno.
    void recallrec(int32_t recno);
    // 1 when record recno is flagged deleted, else 0.
    int16_t isdeleted(int32_t recno);

    // Takes the last record out of the file again, as if it had never been appended: for a
    // caller whose own step after an append failed. Status 0, or 6 (the file keeps its
    // transaction byte at 1), 7, 4.
    void droplast();
    // Puts everything written on the disk. Status 0, or 6.
    void sync();
    // Sets header byte 29, which later dBASE versions read as the code page of the text
    // (storage::dbf::kCodePage437); this class leaves it 0 unless told. Status 0, or 6, 7, 4.
    void setlanguage(uint8_t id);
    // Sets header byte 0, the version (storage::dbf::kVersionMemo, 83h, marks a table with
    // memo fields, whose texts other programs then read from its .dbt). Status 0, or 6, 7, 4.
    void setversion(uint8_t version);
    // Header byte 0, the version, as read at open or set since.
    uint8_t version() const { return header_[storage::dbf::kVersion]; }

    // The stored bytes of one field and a NUL, newly allocated with new[]; the caller frees
    // it with delete[]. Null for a record or field number out of range, or a failed read.
    char* getfield(int32_t recno, int32_t fieldno);
    // The field's name (at most 10 characters and a NUL), newly allocated with new[]; the
    // caller frees it with delete[]. Null for a field number out of range.
    char* fieldname(int16_t n);

    // The number of field descriptors loaded (those before the 0x0D that ends them).
    uint16_t fieldcount() const;
    // The record count of the header.
    int32_t reccount() const;
    // The header's length in bytes, where the records begin.
    uint16_t headerlen() const;
    // The length of one record: its flag byte and its fields.
    uint16_t reclen() const;
    // The length of field n (from 1); 0 for no such field.
    uint8_t fieldlen(int16_t n) const;
    // The descriptor of field n (32 bytes, as in the file), or null.
    const unsigned char* descriptor(int16_t n) const;
    // The header and the descriptors as read at open and kept since.
    const storage::dbf::layout& layout() const { return layout_; }
    // The result of the last call that sets it (the status words above).
    int16_t getstatus() const { return status_; }
    // The system's error number (errno) of the last failed open, read, write or sync; 0 when
    // the last failure was a file shorter than expected, or nothing failed yet.
    int syserror() const { return syserr_; }

    // The file name formed by the constructor.
    const char* filename() const { return name_.c_str(); }
    // Size of the read buffer in use.
    int bufsize() const { return bufsize_; }
    // Whether the file is open for reading only.
    bool readonly() const { return file_.isopen() && !file_.writable(); }
    // Whether the calls that write can change the file: it is open for writing, and its kind
    // is one this library writes (storage/dbformat.h).
    bool canwrite() const { return file_.isopen() && file_.writable() && !foreign_; }
    // Whether the object writes nothing, whatever is called: opened for reading only (asked
    // for, or a file that cannot be written), or a kind this library only reads. create is
    // refused too.
    bool readingonly() const { return readingonly_ || foreign_ || readonly(); }
    // Whether the file is exactly as this program left it at a clean close (datafile.h),
    // with this number of records flagged deleted (tablefile.h T4).
    bool sealed(int32_t deleted = 0) const;
    // The number of records flagged deleted, as the caller that keeps the table knows it:
    // the seal of a clean close covers it (T4). Unless told, the seal says none.
    void sealdeleted(int32_t n) { sealdeleted_ = n; }

  private:
    static std::string pcname(const char* name);
    bool usable();
    bool writable();
    bool failed();
    bool put(int64_t at, const void* data, size_t n);
    bool get(int64_t at, void* data, size_t n);
    void stampdate();
    bool settrans(unsigned char value);
    bool begintrans();
    void untrans();
    bool setcount(int32_t count);
    bool restore(int64_t at, const std::vector<unsigned char>& old, int64_t size);
    // Keeps the status and the system's reason of a failure while the failed call puts back
    // what it wrote: they stay the failure's, whatever the putting back sets.
    struct keptfailure {
        dbtable& table;
        int16_t status;
        int err;
        explicit keptfailure(dbtable& t) : table(t), status(t.status_), err(t.syserr_) {}
        ~keptfailure() {
            table.status_ = status;
            table.syserr_ = err;
        }
        keptfailure(const keptfailure&) = delete;
        keptfailure& operator=(const keptfailure&) = delete;
    };
    bool setflag(int32_t recno, unsigned char flag);
    int16_t deleted(int32_t recno, bool* ok);
    int64_t recoffset(int32_t recno) const;
    size_t datalen() const;
    bool consistent() const;

    storage::datafile file_;
    int bufsize_;
    // The read buffer: bytes of the file from offset cached_at_, cached_len_ of them.
    std::unique_ptr<unsigned char[]> buffer_;
    int64_t cached_at_ = 0;
    size_t cached_len_ = 0;
    int16_t status_ = 0;
    int syserr_ = 0;
    // The header image and the descriptors: read at open, kept current by every write.
    storage::dbf::layout layout_;
    unsigned char* const header_ = layout_.header;
    unsigned char work_[storage::dbf::kDescriptorSize] = {};
    // The date and byte 14 before the guarded write under way, for untrans.
    unsigned char guarded_[4] = {};
    int32_t sealdeleted_ = 0;
    // Asked to write nothing (readingonly), or found a kind this library only reads.
    bool readingonly_ = false;
    bool foreign_ = false;
    std::string name_;
};
