#include "tomehold/thbooks/storereader.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "storage/dbtable.h"
#include "storage/indexfile.h"
#include "storage/statustext.h"
#include "storage/storecheck.h"
#include "storage/storeseal.h"
#include "tomehold/store/bookstore.h"
#include "tomehold/store/booktable.h"
#include "tomehold/store/isbn.h"
#include "tomehold/store/storefile.h"
#include "tomehold/store/storeprograms.h"
#include "tomehold/thbooks/indexwalk.h"

namespace {

// The memory a listing copies the table's records into, in huge pages where the system has
// them: a million books are 84,000 small pages to fault in while a writer waits, 170 huge ones.
class copybuffer {
  public:
    copybuffer() = default;
    ~copybuffer() {
        if (p_ != nullptr) munmap(p_, n_);
    }
    copybuffer(const copybuffer&) = delete;
    copybuffer& operator=(const copybuffer&) = delete;
    bool allocate(size_t n) {
        void* p = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) return false;
        madvise(p, n, MADV_HUGEPAGE);
        p_ = static_cast<unsigned char*>(p);
        n_ = n;
        return true;
    }
    unsigned char* get() const { return p_; }

  private:
    unsigned char* p_ = nullptr;
    size_t n_ = 0;
};

}  // namespace

storereader::~storereader() {
    endfirst();
    release();
}

// The store held against changes; the line to say when it cannot be.
bool storereader::hold() {
    switch (lock_.take(kTableFile, kLockWaitMs)) {
        case storage::lockresult::ok:
            held_ = true;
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
    const storage::storedesc desc = bookstoredesc();
    // A store as its writer's clean close left it, or as a reader that checked it whole
    // found it: every index holds every live book, and its order is the one kept beside it
    // (read where a search needs it, not the whole index). Beside a writer that holds the
    // store, the order kept beside it is the index's too, for the slots it covers.
    const bool sealed = which != none && storage::storesealed(desc);
    const bool checked = which != none && !sealed && storage::storesealed(bookstorecheckdesc());
    const bool ordered = sealed || checked || lock_.writer();
    if ((which & byisbn) != 0 && !openindex(isbn_, 0, ordered)) return false;
    if ((which & bytitle) != 0 && !openindex(title_, 1, ordered)) return false;
    // A store not as one of its programs left it, and not held by one that keeps it in step:
    // each index asked for must hold every live book before it is answered from.
    // A store one of its writers holds is kept in step by it: there the last books, which
    // another program's appends would be, are looked up, and only when one is missing is
    // every book.
    if (which == none || sealed || checked) return true;
    if (lock_.writer() && (!isbn_ || storage::indexholdslast(desc, 0, *isbn_)) &&
        (!title_ || storage::indexholdslast(desc, 1, *title_))) {
        return true;
    }
    std::string behind;
    if (isbn_ && !covers(isbn_, 0)) behind = kIsbnIndexName;
    if (title_ && !covers(title_, 1)) {
        behind += std::string(behind.empty() ? "" : " and ") + kTitleIndexName;
    }
    if (behind.empty()) {
        recordcheck(which);
    } else {
        note_ = "thbooks: " + behind +
                (behind.find(" and ") == std::string::npos ? " does" : " do") +
                " not hold every book of " + kTableFile +
                " (another program changed it); the books are found by reading the table. "
                "tomehold's start, or `thcheck --repair`, builds the indexes again";
        std::fprintf(stderr, "%s\n", note_.c_str());
    }
    return true;
}

// Whether index x of the store (open as index) holds every live book with its key; one
// that does not is closed, and the books are found in the table instead.
bool storereader::covers(std::unique_ptr<keyindex>& index, size_t x) {
    if (storage::indexcovers(bookstoredesc(), x, *index)) return true;
    index.reset();
    fromtable_ = true;
    return false;
}

keyindex* storereader::indexof(int f) {
    return f == kIsbnField ? isbn_.get() : f == kTitleField ? title_.get() : nullptr;
}

// The key of field f of every live book, as an index holds it, with its record number, in
// key order (of equal keys the later record first, as an index lists them).
std::vector<std::pair<std::string, int32_t>> storereader::tablekeys(int f) {
    std::vector<std::pair<std::string, int32_t>> keys;
    const size_t keylen = size_t(bookfields[f].width);
    for (int32_t r = 0; r < present(); ++r) {
        bookrecord rec;
        bool live = false;
        if (!fetch(r, rec, &live)) break;
        if (!live) continue;
        std::string key(keylen, '\0');
        storage::fieldkey(reinterpret_cast<const unsigned char*>(rec.bytes) + bookfields[f].offset,
                          keylen, keylen, key.data());
        keys.emplace_back(std::move(key), r);
    }
    std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second > b.second;
    });
    return keys;
}

std::vector<int32_t> storereader::keyorder(int f, const std::string& from) {
    if (keyindex* k = indexof(f)) return ::keyorder(*k, from);
    std::vector<int32_t> recnos;
    for (const auto& [key, r] : tablekeys(f)) {
        if (from.empty() || storage::keycmp(key.data(), key.size(), from.data(), from.size()) >= 0)
            recnos.push_back(r);
    }
    return recnos;
}

std::vector<int32_t> storereader::isbnmatches(const std::string& typed) {
    std::vector<int32_t> recnos;
    if (keyindex* k = indexof(kIsbnField)) {
        for (const indexentry& e : findisbn(*k, typed, kIsbnKeyLen)) recnos.push_back(e.node.recno);
        return recnos;
    }
    for (const auto& [key, r] : tablekeys(kIsbnField)) {
        if (sameisbn(key, typed)) recnos.push_back(r);
    }
    return recnos;
}

std::vector<int32_t> storereader::keymatches(int f, const std::string& text, bool whole) {
    const int keylen = bookfields[f].width;
    if (keyindex* k = indexof(f)) return ::keymatches(*k, text, whole, keylen);
    std::vector<int32_t> recnos;
    std::string want = text;
    if (whole) {
        if (int(want.size()) > keylen) return recnos;
        want.resize(size_t(keylen), ' ');
    }
    for (const auto& [key, r] : tablekeys(f)) {
        if (key.compare(0, want.size(), want) == 0) recnos.push_back(r);
    }
    return recnos;
}

// Both indexes found whole and holding every live book of a store not sealed: the check is
// recorded beside the store (each index's key order, then the files as they are now, in
// kCheckedFile), so that the next reader trusts the store as long as no file changes. Only
// derived files are written, never a byte or a time of the store's own; where they cannot
// be written, the next reader checks again.
void storereader::recordcheck(unsigned which) {
    if (which != both || lock_.writer()) return;
    for (int i = 0; i < kBookIndexes; ++i) {
        keyindex& k = i == 0 ? *isbn_ : *title_;
        // A file whose own seal was copied with it was loaded without comparing its keys.
        if (k.sealed() && !k.keysascend()) return;
        int err = 0;
        if (k.unordered() > 0 && !k.writeorder(bookindexes[i].order, &err)) return;
    }
    int err = 0;
    storage::sealstore(bookstorecheckdesc(), &err);
}

// An index the command needs must be whole: one that is missing or damaged is built again
// by tomehold's start or by thcheck --repair, which write; this reader does not. ordered:
// the store is trusted, and the index's order may be taken from its order file. A name that
// is no file (a FIFO, a folder) is only said: neither builds over it.
bool storereader::openindex(std::unique_ptr<keyindex>& index, int i, bool ordered) {
    const char* name = bookindexes[i].file;
    index = std::make_unique<keyindex>(name, bookindexes[i].keylen, true,
                                       ordered ? bookindexes[i].order : nullptr);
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
}

void storereader::release() {
    lock_.release();
    held_ = false;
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

// The books of these record numbers (or, with all, every record in order), copied out under
// one hold (the read's, or one of their own), then handed to fn with the store given up: the
// answer is one state. Many books are copied as the table's records whole, in one piece (a
// writer waits only for that copy); a few, record by record.
bool storereader::copyout(const std::vector<int32_t>* recnos, const bookfn& fn) {
    if (!held_ && (!hold() || !reopen())) return false;
    const int32_t n = std::min(present(), records_);
    const size_t wanted = recnos ? recnos->size() : size_t(n);
    const bool whole = wanted * 8 > size_t(n);
    copybuffer table;
    std::vector<std::pair<int32_t, bookrecord>> books;
    // The byte behind the last record too, which tells an add a power cut left torn (T5).
    const int64_t at = layout_.recoffset(0);
    const bool behind = n > 0 && layout_.recoffset(n) < table_.size();
    if (whole && n > 0) {
        const size_t bytes = size_t(n) * kBookTableRecLen + (behind ? 1 : 0);
        if (!table.allocate(bytes)) {
            error_ = std::string("thbooks: ") + kTableFile + ": " + std::strerror(ENOMEM);
            release();
            return false;
        }
        // The whole table in order: read ahead at the disk's pace, not a page a fault.
        table_.advise(storage::datafile::access::sequential);
        if (const unsigned char* p = table_.bytes(at, bytes)) {
            std::memcpy(table.get(), p, bytes);
        } else if (!table_.read(at, table.get(), bytes)) {
            error_ = std::string("thbooks: ") + kTableFile + ": " +
                     (table_.error() != 0 ? storage::errortext(table_.error()) : "cut short");
            release();
            return false;
        }
        table_.advise(storage::datafile::access::random);
    } else if (!whole) {
        books.reserve(wanted);
        for (int32_t r : *recnos) {
            bookrecord rec;
            bool live = false;
            if (!fetch(r, rec, &live)) {
                release();
                return false;
            }
            if (live) books.emplace_back(r, rec);
        }
    }
    release();
    if (!whole) {
        for (const auto& [r, rec] : books)
            if (!fn(r, rec)) return true;
        return true;
    }
    auto give = [&](int32_t r) {
        if (r < 0 || r >= n) return true;
        const unsigned char* rec = table.get() + size_t(r) * kBookTableRecLen;
        const int next = r + 1 < n || behind ? rec[kBookTableRecLen] : -1;
        if (rec[0] == storage::dbf::kDeleted ||
            storage::dbf::tornrecord(layout_.recoffset(r), rec, kBookTableRecLen, next)) {
            return true;
        }
        bookrecord book;
        std::memcpy(book.bytes, rec + 1, kBookRecordLen);
        return fn(r, book);
    };
    if (recnos) {
        for (int32_t r : *recnos)
            if (!give(r)) return true;
    } else {
        for (int32_t r = 0; r < n; ++r)
            if (!give(r)) return true;
    }
    return true;
}

bool storereader::each(const std::vector<int32_t>& recnos, const bookfn& fn) {
    return copyout(&recnos, fn);
}

bool storereader::each(const bookfn& fn) {
    return copyout(nullptr, fn);
}

bool storereader::scan(const bookfn& take) {
    if (!held_ && (!hold() || !reopen())) return false;
    const int32_t n = std::min(present(), records_);
    // The table in order: read ahead at the disk's pace, not a page a fault.
    table_.advise(storage::datafile::access::sequential);
    bool ok = true;
    for (int32_t r = 0; r < n; ++r) {
        bookrecord rec;
        bool live = false;
        if (!fetch(r, rec, &live)) {
            ok = false;
            break;
        }
        if (live && !take(r, rec)) break;
    }
    table_.advise(storage::datafile::access::random);
    release();
    return ok;
}
