#include "storage/dbtable.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

#include "storage/bytes.h"
#include "storage/dbformat.h"

// The file's format and the order of its writes: storage/tablefile.h.

namespace {

using namespace storage::dbf;

constexpr unsigned char kEof = kEndMarker;
constexpr int kDescSize = kDescriptorSize;
constexpr int kNameChars = 59;

// Today's date as the header stores it; the system date is read once a second at most.
void today(unsigned char out[3]) {
    static std::time_t last = -1;
    static unsigned char date[3];
    std::time_t now = std::time(nullptr);
    if (now != last) {
        std::tm tm;
        localtime_r(&now, &tm);
        date[0] = static_cast<unsigned char>(tm.tm_year);
        date[1] = static_cast<unsigned char>(tm.tm_mon + 1);
        date[2] = static_cast<unsigned char>(tm.tm_mday);
        last = now;
    }
    std::memcpy(out, date, 3);
}

}  // namespace

using storage::cannotwrite;
using storage::get16;
using storage::get32;
using storage::put16;
using storage::put32;

// The PC's file name: upper case, cut at the first '.' or else to 8 characters, ".DBF".
std::string dbtable::pcname(const char* name) {
    const char* dot = std::strchr(name, '.');
    size_t n = dot != nullptr ? static_cast<size_t>(dot - name) : std::strlen(name);
    if (dot == nullptr && n > 8) n = 8;
    if (n > kNameChars) n = kNameChars;
    std::string out(n, '\0');
    for (size_t i = 0; i < n; ++i) {
        out[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
    }
    return out + ".DBF";
}

dbtable::dbtable(const char* name, int16_t flush, int16_t bufsize, bool readingonly)
    : dbtable(storage::exactpath, pcname(name).c_str(), flush, bufsize, readingonly) {}

// The flush switch has nothing to do: every write is in the file at once.
dbtable::dbtable(storage::exactpath_t, const char* path, int16_t /*flush*/, int16_t bufsize,
                 bool readingonly)
    : readingonly_(readingonly), name_(path) {
    bufsize_ = bufsize < 512 ? 1024 : bufsize;
    buffer_ = std::make_unique<unsigned char[]>(static_cast<size_t>(bufsize_));

    // A file that may not be written is still read.
    bool opened = !readingonly && file_.open(name_.c_str(), true);
    if (!opened && (readingonly || cannotwrite(file_.error())))
        opened = file_.open(name_.c_str(), false);
    if (!opened) {
        syserr_ = file_.error();
        status_ = kStatusNoFile;
        return;
    }
    status_ = kStatusOk;
    readresult read = readlayout(file_, &layout_);
    if (read == readresult::unreadable) syserr_ = file_.error();
    if (read == readresult::shortheader || read == readresult::unreadable) {
        status_ = kStatusDamaged;
        return;
    }
    if (header_[kVersion] != 3) {
        status_ = kStatusNotDbase3;
        // A kind read here but never written is opened for reading only.
        const tableformat f = formatof(header_[kVersion]);
        if (readsformat(f) && !writesformat(f)) {
            foreign_ = true;
            if (file_.writable()) {
                file_.close();
                if (!file_.open(name_.c_str(), false)) {
                    syserr_ = file_.error();
                    status_ = kStatusNoFile;
                    layout_ = storage::dbf::layout{};
                    return;
                }
            }
        }
    } else if (header_[kTransaction] == 1) {
        status_ = kStatusInterrupted;
    } else if (header_[kIndexByte] == 1) {
        status_ = kStatusIndexByte;
    }
    if (read != readresult::ok) {
        status_ = kStatusDamaged;
        return;
    }
    if (status_ != kStatusOk && status_ != kStatusIndexByte) return;
    // A cut file says so however it was opened; readonly() tells the rest.
    if (file_.size() < recoffset(reccount())) {
        status_ = kStatusShort;
    } else if (readonly()) {
        status_ = kStatusReadOnly;
    }
}

dbtable::~dbtable() {
    // A table left consistent is sealed, so that the next open can trust it without a scan.
    if (file_.isopen() && file_.writable() && consistent()) {
        file_.seal(tableseal(header_, sealdeleted_));
    }
}

// Byte 14 at 0, the descriptors whole, and exactly the counted records and the 0x1A.
bool dbtable::consistent() const {
    if (header_[kVersion] != 3 || header_[kTransaction] != 0 || headerlen() < kHeaderSize + 1) {
        return false;
    }
    if (fieldcount() != (headerlen() - kHeaderSize - 1) / kDescSize) return false;
    const int64_t end = recoffset(reccount());
    if (file_.size() != end + 1) return false;
    const unsigned char* last = file_.bytes(end, 1);
    return last != nullptr && *last == kEof;
}

bool dbtable::sealed(int32_t deleted) const {
    return file_.isopen() && file_.sealed(tableseal(header_, deleted));
}

bool dbtable::failed() {
    status_ = kStatusIo;
    syserr_ = file_.error();
    return false;
}

bool dbtable::put(int64_t at, const void* data, size_t n) {
    cached_len_ = 0;
    return file_.write(at, data, n) || failed();
}

// Reads through the buffer: a run of small reads (record after record) costs one read of
// the file per buffer.
bool dbtable::get(int64_t at, void* data, size_t n) {
    if (n == 0) return true;
    if (n > static_cast<size_t>(bufsize_)) return file_.read(at, data, n) || failed();
    if (at < cached_at_ || at + static_cast<int64_t>(n) > cached_at_ + int64_t(cached_len_)) {
        int64_t avail = std::max<int64_t>(0, std::min<int64_t>(bufsize_, file_.size() - at));
        cached_len_ = 0;
        if (avail > 0 && !file_.read(at, buffer_.get(), static_cast<size_t>(avail))) {
            return failed();
        }
        cached_at_ = at;
        cached_len_ = static_cast<size_t>(avail);
        if (static_cast<size_t>(avail) < n) {
            std::memcpy(data, buffer_.get(), cached_len_);
            status_ = kStatusIo;
            syserr_ = 0;
            return false;
        }
    }
    std::memcpy(data, buffer_.get() + (at - cached_at_), n);
    return true;
}

bool dbtable::usable() {
    if (file_.isopen()) return true;
    status_ = kStatusNoFile;
    return false;
}

bool dbtable::writable() {
    if (!usable()) return false;
    if (foreign_) {
        status_ = kStatusFormatReadOnly;
        syserr_ = EACCES;
        return false;
    }
    if (file_.writable()) return true;
    status_ = kStatusReadOnly;
    syserr_ = EACCES;
    return false;
}

size_t dbtable::datalen() const {
    uint16_t len = reclen();
    return len == 0 ? 0 : static_cast<size_t>(len - 1);
}

int64_t dbtable::recoffset(int32_t recno) const {
    return layout_.recoffset(recno);
}

void dbtable::create() {
    // An object that writes nothing leaves the file, whatever it is, as it is.
    if (readingonly()) {
        status_ = foreign_ ? kStatusFormatReadOnly : kStatusReadOnly;
        syserr_ = EACCES;
        return;
    }
    layout_.fields.clear();
    cached_len_ = 0;
    if (!file_.create(name_.c_str())) {
        syserr_ = file_.error();
        status_ = kStatusCreateFailed;
        return;
    }
    status_ = kStatusOk;
    std::memset(header_, 0, kHeaderSize);
    header_[kVersion] = 3;
    today(header_ + kDate);
    put32(header_ + kCount, 0);
    put16(header_ + kHeaderLength, kHeaderSize + 1);
    put16(header_ + kRecordLength, 1);
    unsigned char file[kHeaderSize + 2];
    std::memcpy(file, header_, kHeaderSize);
    file[kHeaderSize] = kTerminator;
    file[kHeaderSize + 1] = kEof;
    put(0, file, sizeof file);
}

void dbtable::addfield(const char* name, char type, uint8_t length, uint8_t decimals,
                       uint8_t workarea) {
    if (!writable()) return;
    const int64_t hlen = headerlen();
    if (reccount() != 0 || hlen < kHeaderSize + 1 || hlen + kDescSize > 0xFFFF ||
        reclen() + length > 0xFFFF) {
        status_ = kStatusRefused;
        return;
    }
    std::memset(work_, 0, sizeof work_);
    std::strncpy(reinterpret_cast<char*>(work_ + kFieldName), name, kFieldNameSize);
    work_[kFieldType] = static_cast<unsigned char>(type);
    work_[kFieldLength] = length;
    work_[kFieldDecimals] = decimals;
    work_[kFieldWorkArea] = workarea;

    // The descriptor replaces the 0x0D 0x1A that end a table without records.
    unsigned char add[kDescSize + 2];
    std::memcpy(add, work_, kDescSize);
    add[kDescSize] = kTerminator;
    add[kDescSize + 1] = kEof;
    const int64_t at = hlen - 1, oldsize = file_.size();
    std::vector<unsigned char> old(static_cast<size_t>(std::clamp<int64_t>(oldsize - at, 0, 34)));
    if (!get(at, old.data(), old.size())) return;
    unsigned char lengths[4];
    put16(lengths, static_cast<uint16_t>(hlen + kDescSize));
    put16(lengths + 2, static_cast<uint16_t>(reclen() + length));
    if (!put(at, add, sizeof add) || !put(kHeaderLength, lengths, 4)) {
        keptfailure kept(*this);
        restore(at, old, oldsize);
        put(kHeaderLength, header_ + kHeaderLength, 4);
        return;
    }
    std::memcpy(header_ + kHeaderLength, lengths, 4);
    // The object that created the table can look its fields up at once.
    storage::dbf::descriptor desc;
    std::memcpy(desc.data(), work_, kDescSize);
    layout_.fields.push_back(desc);
    status_ = kStatusOk;
}

void dbtable::stampdate() {
    today(header_ + kDate);
}

// The transaction byte, then the date of the change (W1 and W4 of the write order).
bool dbtable::settrans(unsigned char value) {
    if (!put(kTransaction, &value, 1)) return false;
    header_[kTransaction] = value;
    stampdate();
    return put(kDate, header_ + kDate, 3);
}

// A guarded write begins: the date and byte 14 as they are are kept for untrans, then byte
// 14 is set.
bool dbtable::begintrans() {
    std::memcpy(guarded_, header_ + kDate, 3);
    guarded_[3] = header_[kTransaction];
    return settrans(1);
}

// A guarded write failed and its other bytes are back: the date and byte 14 as begintrans
// found them, byte 14 last, so the file looks untouched only once it is. Status and reason
// stay those of the failure.
void dbtable::untrans() {
    keptfailure kept(*this);
    std::memcpy(header_ + kDate, guarded_, 3);
    if (put(kDate, guarded_, 3) && put(kTransaction, guarded_ + 3, 1)) {
        header_[kTransaction] = guarded_[3];
    }
}

bool dbtable::setcount(int32_t count) {
    unsigned char b[4];
    put32(b, count);
    if (!put(kCount, b, 4)) return false;
    std::memcpy(header_ + kCount, b, 4);
    return true;
}

// Puts back the bytes a failed write may have changed from offset at, and the file's
// length (T3). It sets no status: the caller keeps the failure's (keptfailure).
bool dbtable::restore(int64_t at, const std::vector<unsigned char>& old, int64_t size) {
    bool ok = (old.empty() || file_.write(at, old.data(), old.size())) &&
              (file_.size() <= size || file_.truncate(size));
    cached_len_ = 0;
    return ok;
}

int32_t dbtable::appendrec(const char* data) {
    if (!writable()) return -1;
    const int32_t count = reccount();
    const int64_t at = recoffset(count), oldsize = file_.size();
    if (oldsize < at || count == INT32_MAX) {
        status_ = kStatusShort;
        return -1;
    }
    const size_t n = datalen();
    std::vector<unsigned char> rec(n + 2);
    rec[0] = kLive;
    std::memcpy(rec.data() + 1, data, n);
    rec[n + 1] = kEof;
    // What the record will cover (the 0x1A, or bytes another program left), to put back.
    std::vector<unsigned char> old(
        static_cast<size_t>(std::min<int64_t>(oldsize - at, static_cast<int64_t>(rec.size()))));
    if (const unsigned char* p = file_.bytes(at, old.size())) {
        std::copy(p, p + old.size(), old.begin());
    } else if (!get(at, old.data(), old.size())) {
        return -1;
    }
    if (!begintrans()) {
        untrans();
        return -1;
    }
    if (put(at, rec.data(), rec.size()) && setcount(count + 1) && settrans(0)) return count;

    keptfailure kept(*this);
    if (restore(at, old, oldsize) && setcount(count)) untrans();
    return -1;
}

void dbtable::droplast() {
    if (!writable()) return;
    const int32_t count = reccount();
    status_ = kStatusOk;
    if (count <= 0) return;
    const int64_t at = recoffset(count - 1);
    const unsigned char eof = kEof;
    if (!settrans(1) || !put(at, &eof, 1)) return;
    if (!file_.truncate(at + 1)) {
        failed();
        return;
    }
    if (setcount(count - 1)) settrans(0);
}

void dbtable::setlanguage(uint8_t id) {
    if (!writable()) return;
    status_ = kStatusOk;
    if (put(kLanguage, &id, 1)) header_[kLanguage] = id;
}

void dbtable::setversion(uint8_t version) {
    if (!writable()) return;
    status_ = kStatusOk;
    if (put(kVersion, &version, 1)) header_[kVersion] = version;
}

void dbtable::sync() {
    if (!usable()) return;
    status_ = kStatusOk;
    if (!file_.sync()) failed();
}

int16_t dbtable::deleted(int32_t recno, bool* ok) {
    unsigned char flag = 0;
    *ok = get(recoffset(recno), &flag, 1);
    return flag == kDeleted ? 1 : 0;
}

int16_t dbtable::isdeleted(int32_t recno) {
    if (!usable()) return 0;
    bool ok;
    return deleted(recno, &ok);
}

// Only records inside the file are written: a number past its end changes nothing.
bool dbtable::setflag(int32_t recno, unsigned char flag) {
    if (!writable()) return false;
    const int64_t at = recoffset(recno);
    std::vector<unsigned char> old(1);
    if (at < 0 || !get(at, old.data(), 1)) return false;
    if (!begintrans()) {
        untrans();
        return false;
    }
    if (put(at, &flag, 1) && settrans(0)) return true;
    keptfailure kept(*this);
    if (restore(at, old, file_.size())) untrans();
    return false;
}

void dbtable::deleterec(int32_t recno) {
    setflag(recno, kDeleted);
}

void dbtable::recallrec(int32_t recno) {
    setflag(recno, kLive);
}

void dbtable::updaterec(const char* data, int32_t recno) {
    if (!writable()) return;
    bool ok;
    int16_t del = deleted(recno, &ok);
    if (!ok) return;
    if (del) {
        status_ = kStatusDeleted;
        return;
    }
    const int64_t at = recoffset(recno) + 1;
    std::vector<unsigned char> old(datalen());
    if (!get(at, old.data(), old.size())) return;
    if (!begintrans()) {
        untrans();
        return;
    }
    if (put(at, data, datalen()) && settrans(0)) {
        status_ = kStatusOk;
        return;
    }
    keptfailure kept(*this);
    if (restore(at, old, file_.size())) untrans();
}

void dbtable::readrec(int32_t recno, char* buffer) {
    if (!usable()) return;
    bool ok;
    int16_t del = deleted(recno, &ok);
    if (!ok) return;
    status_ = del;
    get(recoffset(recno) + 1, buffer, datalen());
}

char* dbtable::getfield(int32_t recno, int32_t fieldno) {
    if (!file_.isopen() || recno < 0 || recno >= reccount() || fieldno < 1 ||
        fieldno > fieldcount()) {
        return nullptr;
    }
    size_t start = layout_.fieldoffset(fieldno);
    size_t len = layout_.fieldlength(fieldno);
    // A damaged header may give a record length shorter than its fields.
    if (start + len > datalen()) return nullptr;

    std::unique_ptr<char[]> scratch = std::make_unique<char[]>(reclen());
    readrec(recno, scratch.get());
    if (status_ == kStatusIo) return nullptr;
    char* result = new char[len + 2];
    std::memcpy(result, scratch.get() + start, len);
    result[len] = '\0';
    return result;
}

char* dbtable::fieldname(int16_t n) {
    const unsigned char* d = descriptor(n);
    if (d == nullptr) return nullptr;
    char* result = new char[11];
    std::strncpy(result, reinterpret_cast<const char*>(d + kFieldName), 10);
    result[10] = '\0';
    return result;
}

const unsigned char* dbtable::descriptor(int16_t n) const {
    if (n < 1 || n > fieldcount()) return nullptr;
    return layout_.fields[static_cast<size_t>(n - 1)].data();
}

uint16_t dbtable::fieldcount() const {
    return static_cast<uint16_t>(layout_.fields.size());
}

int32_t dbtable::reccount() const {
    return layout_.count();
}

uint16_t dbtable::headerlen() const {
    return layout_.headerlen();
}

uint16_t dbtable::reclen() const {
    return layout_.reclen();
}

uint8_t dbtable::fieldlen(int16_t n) const {
    const unsigned char* d = descriptor(n);
    return d == nullptr ? 0 : d[kFieldLength];
}
