// dbtable: one dBASE III table file (version byte 3) on a buffered stdio stream.
//
// The table keeps the header and every field descriptor in memory; each record is reached
// with one seek computed from its number. Every operation that sets the status word leaves
// its result there (getstatus):
//
//   0  success
//   1  open: byte 0 of the header is not 3
//      create: the file could not be created
//      addfield: the table already holds records, or already has 254 fields; nothing written
//      updaterec: the record is flagged deleted; nothing written
//      readrec, getfield: the record is flagged deleted; its data is delivered all the same
//   2  open: byte 14 is 1, a guarded write was interrupted
//   3  open: byte 28 (the index byte) is 1
//   4  open: the file does not exist or cannot be opened for update; the object has no
//      stream. Any later operation but create on such an object does nothing and leaves 4.
//   5  open: the file is damaged: the header is short, declares more than 254 fields or a
//      header length below 33, or the byte after the last descriptor is not 0x0D
//   6  a read, write, seek or flush of the file failed (set by every operation, also by
//      those that otherwise leave the status alone: appendrec, deleterec, recallrec,
//      isdeleted)
//
// After status 1, 2, 3 or 5 at open the file stays open and the descriptors that could be
// read are loaded; the caller decides whether to use it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

class dbtable {
  public:
    static constexpr int kMaxFields = 254;
    static constexpr int kStatusIo = 6;

    // Opens name, upper-cased, cut at its first '.' or else to 8 characters, with ".DBF"
    // appended. flush != 0 flushes the stream after every write of the transaction byte.
    // bufsize below 512 gives a buffer of 1024 bytes.
    dbtable(const char* name, int16_t flush, int16_t bufsize);
    ~dbtable();
    dbtable(const dbtable&) = delete;
    dbtable& operator=(const dbtable&) = delete;

    // Creates (or truncates) the file as an empty table without fields.
    void create();
    // Adds one field descriptor; only while the table holds no records.
    void addfield(const char* name, char type, uint8_t length, uint8_t decimals, uint8_t workarea);

    // Appends a record of reclen() - 1 bytes; returns its number, or -1 when it was not
    // written (status 4 or 6).
    int32_t appendrec(const char* data);
    void readrec(int32_t recno, char* buffer);
    void updaterec(const char* data, int32_t recno);
    void deleterec(int32_t recno);
    void recallrec(int32_t recno);
    int16_t isdeleted(int32_t recno);

    // The stored bytes of one field and a NUL, newly allocated with new[]; the caller frees
    // it with delete[]. Null for a record or field number out of range, or a failed read.
    char* getfield(int32_t recno, int32_t fieldno);
    // The field's name (at most 10 characters and a NUL), newly allocated with new[]; the
    // caller frees it with delete[]. Null for a field number out of range.
    char* fieldname(int16_t n);

    uint16_t fieldcount() const;
    int32_t reccount() const;
    uint16_t headerlen() const;
    uint16_t reclen() const;
    uint8_t fieldlen(int16_t n) const;
    int16_t getstatus() const { return status_; }
    // The system's error number (errno) of the last failed open, read, write, seek or flush;
    // 0 when the last failure was a file shorter than expected, or nothing failed yet.
    int syserror() const { return syserr_; }

    // The file name formed by the constructor.
    const char* filename() const { return name_; }
    // Size of the stream buffer in use.
    int bufsize() const { return bufsize_; }

  private:
    bool seek(long offset, int whence);
    bool write(const void* data, size_t n);
    bool read(void* data, size_t n);
    void stampdate();
    bool settrans(unsigned char value);
    bool finish();
    void grown(long end);
    void overlay(long at, const void* data, size_t n);
    bool setflag(int32_t recno, unsigned char flag);
    int16_t deleted(int32_t recno, bool* ok);
    long recoffset(int32_t recno) const;
    int32_t recnoat(long offset) const;
    size_t datalen() const;
    bool usable();
    void failed();
    void closefile();

    std::FILE* file_ = nullptr;
    int16_t flush_;
    int bufsize_;
    std::unique_ptr<char[]> buffer_;
    int16_t status_ = 0;
    int syserr_ = 0;
    unsigned char header_[32] = {};
    // Bytes 0-14 of the file as this object read or last wrote them: the header image's,
    // except for a count or lengths that a failed appendrec or addfield wrote and took back
    // from the image, and for record or descriptor bytes written over a damaged header.
    unsigned char written_[15] = {};
    // The file's length while this object knows it (it learns it at the first append), or
    // -1; any failed seek or write forgets it.
    long end_ = -1;
    unsigned char fields_[kMaxFields][32] = {};
    int nloaded_ = 0;  // descriptors held in fields_
    unsigned char work_[32] = {};
    char name_[64] = {};
};
