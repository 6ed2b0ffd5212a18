#include "storage/dbtable.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "storage/bytes.h"

/*
** Table file format (dBASE III, version byte 3). Numbers are little-endian.
**
** Header, 32 bytes at offset 0:
**    0   1  version byte, 3
**    1   3  date of the last change: year - 1900, month 1-12, day 1-31
**    4   4  record count
**    8   2  header length: 32 + 32 x number of fields + 1
**   10   2  record length: 1 + sum of the field lengths
**   12   2  reserved, 0
**   14   1  transaction byte: 1 while a guarded write is under way, else 0
**   15   1  encryption byte, 0
**   16  12  reserved, 0
**   28   1  index byte, 0 (a 1 is reported by the open as status 3)
**   29   3  reserved, 0
**
** Field descriptors, 32 bytes each from offset 32, in field order:
**    0  11  name, ASCII, zero-filled (11 characters fill it with no terminator)
**   11   1  type byte ('C' character, 'N' numeric, stored unchanged)
**   12   4  0
**   16   1  field length, unsigned
**   17   1  decimal count
**   18   2  0
**   20   1  work-area byte
**   21  11  0
**
** One byte 0x0D ends the descriptors, at offset header length - 1. Record n (from 0)
** starts at header length + n x record length: a flag byte, ' ' live or '*' deleted, then
** the fields' bytes in descriptor order, each exactly its length, no separators. One byte
** 0x1A follows the last record (or the 0x0D when there are none). A new table is 34 bytes:
** the header, 0x0D, 0x1A.
*/

namespace {

constexpr unsigned char kTerminator = 0x0D;
constexpr unsigned char kEof = 0x1A;
constexpr int kHeaderSize = 32;
constexpr int kDescSize = 32;
constexpr int kNameChars = 59;

}  // namespace

using storage::get16;
using storage::get32;
using storage::put16;
using storage::put32;

dbtable::dbtable(const char* name, int16_t flush, int16_t bufsize) : flush_(flush) {
    // The file name: upper case, cut at the first '.' or else to 8 characters, ".DBF".
    const char* dot = std::strchr(name, '.');
    size_t n = dot != nullptr ? static_cast<size_t>(dot - name) : std::strlen(name);
    if (dot == nullptr && n > 8) n = 8;
    if (n > kNameChars) n = kNameChars;
    for (size_t i = 0; i < n; ++i) {
        name_[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
    }
    name_[n] = '\0';
    std::strcat(name_, ".DBF");

    bufsize_ = bufsize < 512 ? 1024 : bufsize;
    buffer_ = std::make_unique<char[]>(static_cast<size_t>(bufsize_));

    file_ = std::fopen(name_, "rb+");
    if (file_ == nullptr) {
        syserr_ = errno;
        status_ = 4;
        return;
    }
    // The buffer is installed with its real size: setbuf would assume BUFSIZ bytes.
    std::setvbuf(file_, buffer_.get(), _IOFBF, static_cast<size_t>(bufsize_));
    status_ = 0;

    bool whole = read(header_, kHeaderSize);
    std::memcpy(written_, header_, sizeof written_);
    if (!whole) {
        status_ = 5;
        return;
    }
    if (header_[0] != 3) {
        status_ = 1;
    } else if (header_[14] == 1) {
        status_ = 2;
    } else if (header_[28] == 1) {
        status_ = 3;
    }

    // A header length below 33 or above that of 254 fields is a damaged file: no descriptor
    // is read past the table.
    uint16_t hlen = get16(header_ + 8);
    if (hlen < kHeaderSize + 1 || fieldcount() > kMaxFields) {
        status_ = 5;
        return;
    }
    int count = fieldcount();
    for (int i = 0; i < count; ++i) {
        if (!read(fields_[i], kDescSize)) {
            status_ = 5;
            return;
        }
        nloaded_ = i + 1;
    }
    unsigned char end = 0;
    if (!read(&end, 1) || end != kTerminator) status_ = 5;
}

dbtable::~dbtable() {
    closefile();
}

void dbtable::closefile() {
    if (file_ == nullptr) return;
    std::fflush(file_);
    std::fclose(file_);
    file_ = nullptr;
    end_ = -1;
}

// A stream operation failed: status 6, with the system's reason when it gave one (a short
// read at the end of the file gives none).
void dbtable::failed() {
    status_ = kStatusIo;
    syserr_ = std::ferror(file_) ? errno : 0;
    std::clearerr(file_);
}

bool dbtable::seek(long offset, int whence) {
    errno = 0;
    if (std::fseek(file_, offset, whence) == 0) return true;
    failed();
    syserr_ = errno;
    end_ = -1;
    return false;
}

bool dbtable::write(const void* data, size_t n) {
    errno = 0;
    if (n == 0 || std::fwrite(data, 1, n, file_) == n) return true;
    failed();
    end_ = -1;
    return false;
}

bool dbtable::read(void* data, size_t n) {
    errno = 0;
    if (n == 0 || std::fread(data, 1, n, file_) == n) return true;
    failed();
    return false;
}

bool dbtable::usable() {
    if (file_ != nullptr) return true;
    status_ = 4;
    return false;
}

size_t dbtable::datalen() const {
    uint16_t len = reclen();
    return len == 0 ? 0 : static_cast<size_t>(len - 1);
}

long dbtable::recoffset(int32_t recno) const {
    return static_cast<long>(headerlen()) + static_cast<long>(recno) * reclen();
}

int32_t dbtable::recnoat(long offset) const {
    long len = reclen();
    if (len == 0) return 0;
    return static_cast<int32_t>((offset - static_cast<long>(headerlen())) / len);
}

void dbtable::create() {
    // A stream left by an open that found a damaged file is closed first.
    closefile();
    file_ = std::fopen(name_, "wb+");
    if (file_ == nullptr) {
        syserr_ = errno;
        status_ = 1;
        return;
    }
    std::setvbuf(file_, buffer_.get(), _IOFBF, static_cast<size_t>(bufsize_));
    status_ = 0;

    std::memset(header_, 0, sizeof header_);
    header_[0] = 3;
    std::time_t now = std::time(nullptr);
    std::tm tm;
    localtime_r(&now, &tm);
    header_[1] = static_cast<unsigned char>(tm.tm_year);
    header_[2] = static_cast<unsigned char>(tm.tm_mon + 1);
    header_[3] = static_cast<unsigned char>(tm.tm_mday);
    put32(header_ + 4, 0);
    put16(header_ + 8, kHeaderSize + 1);
    put16(header_ + 10, 1);
    std::memcpy(written_, header_, sizeof written_);
    const unsigned char tail[2] = {kTerminator, kEof};
    if (!write(header_, kHeaderSize) || !write(tail, 2)) return;
    if (std::fflush(file_) != 0) failed();
}

void dbtable::addfield(const char* name, char type, uint8_t length, uint8_t decimals,
                       uint8_t workarea) {
    if (!usable()) return;
    if (reccount() != 0 || nloaded_ >= kMaxFields) {
        status_ = 1;
        return;
    }
    std::memset(work_, 0, sizeof work_);
    std::strncpy(reinterpret_cast<char*>(work_), name, 11);
    work_[11] = static_cast<unsigned char>(type);
    work_[16] = length;
    work_[17] = decimals;
    work_[20] = workarea;

    const unsigned char tail[2] = {kTerminator, kEof};
    end_ = -1;
    if (!seek(-2, SEEK_END)) return;
    long at = std::ftell(file_);
    if (at < 0) {
        status_ = kStatusIo;
        syserr_ = errno;
        return;
    }
    if (!write(work_, kDescSize) || !write(tail, 2)) return;
    overlay(at, work_, kDescSize);
    overlay(at + kDescSize, tail, 2);

    put16(header_ + 8, static_cast<uint16_t>(headerlen() + kDescSize));
    put16(header_ + 10, static_cast<uint16_t>(reclen() + length));
    if (!seek(8, SEEK_SET) || !write(header_ + 8, 4)) return;
    std::memcpy(written_ + 8, header_ + 8, 4);
    if (std::fflush(file_) != 0) {
        failed();
        return;
    }
    // The object that created the table can look its fields up at once.
    std::memcpy(fields_[nloaded_++], work_, kDescSize);
    status_ = 0;
}

// The date of the last change, in the header image; the next header write takes it to the
// file.
void dbtable::stampdate() {
    std::time_t now = std::time(nullptr);
    std::tm tm;
    localtime_r(&now, &tm);
    header_[1] = static_cast<unsigned char>(tm.tm_year);
    header_[2] = static_cast<unsigned char>(tm.tm_mon + 1);
    header_[3] = static_cast<unsigned char>(tm.tm_mday);
}

// The transaction byte brackets every write of record data: byte 14 reads 1 in the file
// before the first byte of the record is written and 0 only after the last. Each setting
// stamps the date and writes header bytes 0-14 from written_ in one write: the date, the
// record count, both lengths and the transaction byte lie there, and bytes 0 and 12-13 are
// the file's own, so the file gets the bytes separate writes of the date, the count and
// the byte would give it. Offset 0 is a block boundary: the stream seeks there without
// reading ahead. The next seek (to the record, or here again) writes the bytes out before
// the stream moves, so the header reaches the file before the record, the record before
// the header that ends the write; with the flush switch on they go at once.
bool dbtable::settrans(unsigned char value) {
    stampdate();
    std::memcpy(written_ + 1, header_ + 1, 3);
    written_[14] = value;
    if (!seek(0, SEEK_SET) || !write(written_, sizeof written_)) return false;
    header_[14] = value;
    if (flush_ != 0 && std::fflush(file_) != 0) {
        failed();
        return false;
    }
    return true;
}

// Ends a guarded write: everything written is in the file when the operation returns.
bool dbtable::finish() {
    if (std::fflush(file_) == 0) return true;
    failed();
    end_ = -1;
    return false;
}

// A write of n bytes at offset at over a damaged header (a header length below 15, a file
// shorter than its header): written_ keeps what the file now holds in bytes 0-14.
void dbtable::overlay(long at, const void* data, size_t n) {
    const long size = sizeof written_;
    if (at >= size || at + static_cast<long>(n) <= 0) return;
    long from = at < 0 ? -at : 0;
    long to = std::min(static_cast<long>(n), size - at);
    std::memcpy(written_ + at + from, static_cast<const unsigned char*>(data) + from,
                static_cast<size_t>(to - from));
}

// A write that ended at offset end may have made the file longer.
void dbtable::grown(long end) {
    if (end_ >= 0 && end > end_) end_ = end;
}

int32_t dbtable::appendrec(const char* data) {
    if (!usable()) return -1;
    // The count grows with the header write that sets the transaction byte to 1.
    int32_t count = reccount();
    put32(header_ + 4, storage::wrapadd(count, 1));
    std::memcpy(written_ + 4, header_ + 4, 4);
    if (!settrans(1)) {
        put32(header_ + 4, count);
        std::memcpy(written_ + 4, header_ + 4, 4);
        return -1;
    }
    // The record replaces the end-of-file byte, the file's last byte.
    long pos = end_ - 1;
    bool at = end_ >= 0 ? seek(pos, SEEK_SET) : seek(-1, SEEK_END);
    if (at && end_ < 0) {
        pos = std::ftell(file_);
        if (pos < 0) {
            status_ = kStatusIo;
            syserr_ = errno;
            at = false;
        }
    }
    const unsigned char flag = ' ';
    const unsigned char eof = kEof;
    if (!at || !write(&flag, 1) || !write(data, datalen()) || !write(&eof, 1)) {
        put32(header_ + 4, count);
        return -1;
    }
    overlay(pos, &flag, 1);
    overlay(pos + 1, data, datalen());
    overlay(pos + 1 + static_cast<long>(datalen()), &eof, 1);
    if (!settrans(0) || !finish()) {
        put32(header_ + 4, count);
        return -1;
    }
    end_ = pos + 1 + static_cast<long>(datalen()) + 1;
    return recnoat(pos);
}

int16_t dbtable::deleted(int32_t recno, bool* ok) {
    unsigned char flag = 0;
    *ok = seek(recoffset(recno), SEEK_SET) && read(&flag, 1);
    return flag == '*' ? 1 : 0;
}

int16_t dbtable::isdeleted(int32_t recno) {
    if (!usable()) return 0;
    bool ok;
    return deleted(recno, &ok);
}

bool dbtable::setflag(int32_t recno, unsigned char flag) {
    long at = recoffset(recno);
    if (!usable() || !settrans(1) || !seek(at, SEEK_SET) || !write(&flag, 1)) return false;
    overlay(at, &flag, 1);
    if (!settrans(0) || !finish()) return false;
    grown(at + 1);
    return true;
}

void dbtable::deleterec(int32_t recno) {
    setflag(recno, '*');
}

void dbtable::recallrec(int32_t recno) {
    setflag(recno, ' ');
}

void dbtable::updaterec(const char* data, int32_t recno) {
    if (!usable()) return;
    bool ok;
    int16_t del = deleted(recno, &ok);
    if (!ok) return;
    if (del) {
        status_ = 1;
        return;
    }
    long at = recoffset(recno) + 1;
    if (!settrans(1) || !seek(at, SEEK_SET) || !write(data, datalen())) return;
    overlay(at, data, datalen());
    if (!settrans(0) || !finish()) return;
    grown(at + static_cast<long>(datalen()));
    status_ = 0;
}

void dbtable::readrec(int32_t recno, char* buffer) {
    if (!usable()) return;
    bool ok;
    int16_t del = deleted(recno, &ok);
    if (!ok) return;
    status_ = del;
    read(buffer, datalen());
}

char* dbtable::getfield(int32_t recno, int32_t fieldno) {
    if (file_ == nullptr || recno < 0 || recno >= reccount() || fieldno < 1 || fieldno > nloaded_) {
        return nullptr;
    }
    size_t start = 0;
    for (int i = 0; i < fieldno - 1; ++i) start += fields_[i][16];
    size_t len = fields_[fieldno - 1][16];
    // A damaged header may give a record length shorter than its fields.
    if (start + len > datalen()) return nullptr;

    char* result = new char[len + 2];
    std::unique_ptr<char[]> scratch = std::make_unique<char[]>(reclen());
    readrec(recno, scratch.get());
    if (status_ == kStatusIo) {
        delete[] result;
        return nullptr;
    }
    std::memcpy(result, scratch.get() + start, len);
    result[len] = '\0';
    return result;
}

char* dbtable::fieldname(int16_t n) {
    if (n < 1 || n > nloaded_) return nullptr;
    char* result = new char[11];
    std::strncpy(result, reinterpret_cast<const char*>(fields_[n - 1]), 10);
    result[10] = '\0';
    return result;
}

uint16_t dbtable::fieldcount() const {
    return static_cast<uint16_t>(static_cast<uint16_t>(headerlen() - 33) / 32);
}

int32_t dbtable::reccount() const {
    return get32(header_ + 4);
}

uint16_t dbtable::headerlen() const {
    return get16(header_ + 8);
}

uint16_t dbtable::reclen() const {
    return get16(header_ + 10);
}

uint8_t dbtable::fieldlen(int16_t n) const {
    if (n < 1 || n > nloaded_) return 0;
    return fields_[n - 1][16];
}
