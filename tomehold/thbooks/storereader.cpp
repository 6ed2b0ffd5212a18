#include "tomehold/thbooks/storereader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "storage/dbtable.h"
#include "storage/statustext.h"
#include "tomehold/store/bookstore.h"
#include "tomehold/store/booktable.h"
#include "tomehold/store/storefile.h"
#include "tomehold/store/storeprograms.h"

namespace {

// Records a batch copies out under one hold of the lock: a few megabytes, read in well
// under a millisecond.
constexpr size_t kBatch = 8192;

}  // namespace

storereader::~storereader() {
    endfirst();
}

// The store held against changes; the line to say when it cannot be.
bool storereader::hold() {
    switch (lock_.take(kTableFile, kLockWaitMs)) {
        case storage::lockresult::ok:
            return true;
        case storage::lockresult::busy:
            error_ = "thbooks: another " + holdername(lock_.holder()) +
                     " has been changing the books in this folder for " +
                     std::to_string(kLockWaitMs / 1000) + " seconds; try again";
            return false;
        case storage::lockresult::missing:
            error_ = std::string("thbooks: no books in this folder (") + kTableFile + ": " +
                     std::strerror(ENOENT) + ")";
            return false;
        default:
            error_ =
                std::string("thbooks: ") + kTableFile + ": " + storage::errortext(lock_.error());
            return false;
    }
}

bool storereader::open(unsigned which) {
    error_.clear();
    if (!hold()) return false;
    storefile file = lookat(kTableFile, false);
    if (file.error != 0) {
        error_ = std::string("thbooks: ") + kTableFile + ": " + reason(file);
        return false;
    }
    {
        dbtable table(kTableName, 0, 8192, true);
        char why[100];
        booktablefault(file, table, why, sizeof why);
        if (why[0] != '\0') {
            error_ = std::string("thbooks: ") + kTableFile + " is not a book table: " + why;
            return false;
        }
    }
    if (!reopen()) return false;
    records_ = present();
    if ((which & byisbn) != 0 && !openindex(isbn_, kIsbnIndexName, kIsbnKeyLen)) return false;
    if ((which & bytitle) != 0 && !openindex(title_, kTitleIndexName, kTitleKeyLen)) return false;
    return true;
}

// An index the command needs must be whole: one that is missing or damaged is built again
// by tomehold's start or by thcheck --repair, which write; this reader does not. A name that
// is no file (a FIFO, a folder) is only said: neither builds over it.
bool storereader::openindex(std::unique_ptr<keyindex>& index, const char* name, uint8_t keylen) {
    index = std::make_unique<keyindex>(name, keylen, true);
    std::string why;
    if (index->getstatus() == keyindex::kStatusNoFile) {
        const int err = index->syserror() != 0 ? index->syserror() : ENOENT;
        if (err == storage::kNotRegularFile || err == EISDIR) {
            error_ = std::string("thbooks: ") + name + ": " + storage::errortext(err);
            index.reset();
            return false;
        }
        why = storage::errortext(err);
    } else if (index->getstatus() != keyindex::kStatusOk) {
        why = storage::statustext(*index);
    } else if (!index->viewed()) {
        why = "its entries are not a whole index";
    } else {
        return true;
    }
    error_ = std::string("thbooks: ") + name + ": " + why + "; tomehold builds it again from " +
             kTableFile + " when it starts, as `thcheck --repair` does";
    index.reset();
    return false;
}

void storereader::endfirst() {
    isbn_.reset();
    title_.reset();
    lock_.release();
}

// With the lock held: the table file open as it is now. The same file, no shorter than it
// was, stays open (its mapping shows every write); another is opened and must have the
// same layout.
bool storereader::reopen() {
    struct stat st;
    if (stat(kTableFile, &st) != 0) {
        error_ = std::string("thbooks: ") + kTableFile + ": " + std::strerror(errno);
        return false;
    }
    if (table_.isopen() && st.st_dev == dev_ && st.st_ino == ino_ && st.st_size >= size_) {
        if (storage::dbf::readlayout(table_, &layout_) == storage::dbf::readresult::ok) return true;
    }
    const storage::dbf::layout before = layout_;
    const bool first = !table_.isopen();
    if (!table_.open(kTableFile, false) ||
        storage::dbf::readlayout(table_, &layout_) != storage::dbf::readresult::ok) {
        error_ = std::string("thbooks: ") + kTableFile + ": " +
                 (table_.error() != 0 ? storage::errortext(table_.error()) : "cannot be read");
        return false;
    }
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    size_ = table_.size();
    if (layout_.reclen() != kBookTableRecLen ||
        (!first && (layout_.headerlen() != before.headerlen() ||
                    layout_.fields.size() != before.fields.size()))) {
        error_ = std::string("thbooks: ") + kTableFile + " was replaced by another table meanwhile";
        return false;
    }
    return true;
}

// The records the header counts that the open file holds whole.
int32_t storereader::present() const {
    const int64_t room = layout_.recordsin(table_.size());
    return int32_t(std::clamp<int64_t>(std::min<int64_t>(layout_.count(), room), 0, INT32_MAX));
}

// Record recno, read through the mapping (a copy where there is none), with the byte behind
// it; live unless its flag is dBASE's '*', or it is an append a power cut left torn, which
// the next writer's start cuts (storage/tablefile.h T5).
bool storereader::fetch(int32_t recno, bookrecord& rec, bool* live) {
    *live = false;
    if (recno < 0 || recno >= present()) return true;
    const int64_t at = layout_.recoffset(recno);
    const size_t n =
        at + kBookTableRecLen < table_.size() ? kBookTableRecLen + 1 : kBookTableRecLen;
    unsigned char buf[kBookTableRecLen + 1];
    const unsigned char* p = table_.bytes(at, n);
    if (p == nullptr) {
        if (!table_.read(at, buf, n)) {
            error_ = std::string("thbooks: ") + kTableFile + ": " +
                     (table_.error() != 0 ? storage::errortext(table_.error()) : "cut short");
            return false;
        }
        p = buf;
    }
    std::memcpy(rec.bytes, p + 1, kBookRecordLen);
    const int next = n > kBookTableRecLen ? p[kBookTableRecLen] : -1;
    *live =
        p[0] != storage::dbf::kDeleted && !storage::dbf::tornrecord(at, p, kBookTableRecLen, next);
    return true;
}

// Batches of books: each read under the lock by next(recno) until it gives false, then
// handed to fn with the lock given up.
template <typename Next>
bool storereader::batches(Next next, const bookfn& fn) {
    std::vector<std::pair<int32_t, bookrecord>> batch;
    batch.reserve(kBatch);
    for (bool more = true; more;) {
        batch.clear();
        if (!hold() || !reopen()) return false;
        int32_t recno = 0;
        while (batch.size() < kBatch && (more = next(&recno))) {
            bookrecord rec;
            bool live = false;
            if (!fetch(recno, rec, &live)) {
                lock_.release();
                return false;
            }
            if (live) batch.emplace_back(recno, rec);
        }
        lock_.release();
        for (const auto& [n, rec] : batch)
            if (!fn(n, rec)) return true;
    }
    return true;
}

bool storereader::each(const std::vector<int32_t>& recnos, const bookfn& fn) {
    size_t i = 0;
    return batches(
        [&](int32_t* recno) {
            if (i == recnos.size()) return false;
            *recno = recnos[i++];
            return true;
        },
        fn);
}

bool storereader::each(const bookfn& fn) {
    int32_t next = 0;
    return batches(
        [&](int32_t* recno) {
            if (next >= records_) return false;
            *recno = next++;
            return true;
        },
        fn);
}
