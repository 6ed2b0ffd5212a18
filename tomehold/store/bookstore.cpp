// The book store's add, its look-ups and its take-back after a failed step; the open is
// bookstore_open.cpp's.
#include "tomehold/store/bookstore.h"

#include <csignal>
#include <cstdio>
#include <cstring>

#include "storage/indexbuild.h"
#include "storage/storeseal.h"
#include "tomehold/store/isbn.h"
#include "tomehold/store/storenotes.h"
#include "tomehold/store/storeprograms.h"

namespace {

// The field's bytes as a NUL-terminated key.
struct fieldkey {
    char text[256] = {};
    fieldkey(const bookrecord& rec, int f) {
        std::memcpy(text, rec.bytes + bookfields[f].offset, size_t(bookfields[f].width));
    }
};

// A whole-key search from the start; statuses 0 and 1 both mean an equal key was found.
bool holds(keyindex& index, const char* key, idxnode* found = nullptr) {
    idxnode n = index.find(key, idxnode{}, 0, 0);
    if (found) *found = n;
    return index.getstatus() == keyindex::kStatusOk || index.getstatus() == keyindex::kStatusEnd;
}

// "Duplicate ISBN found: # 1, 3": the index, the status of the search that found the other
// book and the index's last operation.
void duplicatetext(char* text, size_t n, const char* which, const indexentry& e,
                   const keyindex& index) {
    std::snprintf(text, n, "Duplicate %s found: # %d, %d", which, e.status, index.lastop());
}

}  // namespace

// The entries of index i that hold rec's book: for the ISBN every written form of it and of
// its other form (isbn.h), for the title the entries of its key.
std::vector<indexentry> bookstore::matches(int i, const bookrecord& rec) {
    const bookindex& x = bookindexes[i];
    keyindex& index = *indexes[i];
    bookrecord key = rec;
    completefield(key, x.field);
    const fieldkey k(key, x.field);
    if (x.field == kIsbnField)
        return findisbn(index, std::string_view(k.text, x.keylen), x.keylen, writtenforms());
    std::vector<indexentry> out;
    findkey(index, std::string_view(k.text, x.keylen), out);
    return out;
}

// Whether a book of another record than self holds rec's key in index i; the text then says
// so. Titles may be shared while the store's editions setting is on.
bool bookstore::duplicate(int i, const bookrecord& rec, int32_t self, char* text, size_t n) {
    if (bookindexes[i].field == kTitleField && settings_.editions) return false;
    for (const indexentry& e : matches(i, rec)) {
        if (e.node.recno == self) continue;
        duplicatetext(text, n, bookindexes[i].which, e, *indexes[i]);
        return true;
    }
    return false;
}

namespace {

// "Book not stored: TH.DBF could not be written (No space left on device)".
void notstored(bookstore::adding& r, const char* file, bool reading, int err) {
    std::snprintf(r.text, sizeof r.text, "Book not stored: %s could not be %s (%s)", file,
                  reading ? "read" : "written",
                  err != 0 ? std::strerror(err) : "the file is damaged");
}

}  // namespace

bookstore::~bookstore() {
    close();
}

// A store opened whole and left sound is sealed as one once every file is closed (and sealed
// by its own close), before the lock goes, by the last program to leave it: the next open
// trusts it only while every file is still the one this close left. A program that leaves
// others behind closes its files unsealed (they go on writing them).
void bookstore::close() {
    std::string why;
    bool durable = true;
    bool last = !lock.held();
    bool inside = false;
    if (lock.held()) {
        holdsignals held;
        // In a change: the view up to date, so the orders and seals are of the files as they
        // are, and the question of who is last asked of one program at a time.
        inside = isopen() && enterchange(&why);
        if (inside) {
            // The units made durable in their files first; the journal that stays when that
            // fails is finished by the next open, and the store is then not sealed.
            durable = checkpoint(&why);
            last = lock.last();
            if (!last) {
                for (auto& index : indexes) index->closeunsealed();
                booktable->closeunsealed();
                logtable->closeunsealed();
            }
        } else {
            durable = false;
        }
    }
    units.close();
    const bool seal = last && opened_ && !duplicates_ && isopen() && broken == nullptr && durable;
    if (seal) keeporders();
    closefiles();
    if (seal) {
        int err = 0;
        storage::sealstore(bookstoredesc(settings_), &err);
    }
    if (inside) {
        ++seen_;
        counter_.write(seen_, seen_);
    }
    counter_.close();
    opened_ = false;
    duplicates_ = false;
    depth_ = 0;
    kept_ = false;
    lock.release();
}

// Each index's key order written again when its open read more than a few slots that its
// order file does not cover (the whole index, when the order was missing or not made for it),
// or when the order lists entries the index no longer links (a book deleted, a title
// changed), before the seal records it: the next open reads that order, and the first list
// of every book by place (Edit Books) needs no pass over the index to find what it lacks. A
// failed write leaves the order as it was, which the next open does not take.
void bookstore::keeporders() {
    for (int i = 0; i < kBookIndexes; ++i) {
        keyindex& index = *indexes[i];
        if (index.unordered() <= kUnordered && index.unordered() < index.slotcount() &&
            !index.orderlistsunlinked())
            continue;
        int err = 0;
        if (!index.writeorder(bookindexes[i].order, &err)) std::remove(bookindexes[i].order);
    }
}

// In a change, an index whose view holds more than kUnordered entries its order file does
// not cover has its order written again and is opened through it: every program's open and
// every find beside the writers stay constant-time while they write. A failed write leaves
// no order, which the next open does not miss.
void bookstore::renewordersif() {
    for (int i = 0; i < kBookIndexes; ++i) {
        const bookindex& x = bookindexes[i];
        if (!indexes[i] || indexes[i]->unordered() <= kUnordered) continue;
        int err = 0;
        if (!indexes[i]->writeorder(x.order, &err)) {
            std::remove(x.order);
            continue;
        }
        indexes[i]->closeunsealed();
        indexes[i] = std::make_unique<keyindex>(x.file, x.keylen, false, x.order);
        if (indexes[i]->getstatus() != keyindex::kStatusOk || !indexes[i]->viewed())
            broken = x.file;
    }
}

// The indexes last first, then the table. The lock stays: the files are closed, sealed,
// before another program may open them. The table's seal covers its deleted records, the
// records its live books' index does not count (storage/tablefile.h T4).
void bookstore::closefiles() {
    // While other programs write the files, none is sealed here (the last to leave seals).
    if (lock.held() && !lock.alone() && lock.others()) {
        for (auto& index : indexes) {
            if (index) index->closeunsealed();
        }
        if (booktable) booktable->closeunsealed();
        if (logtable) logtable->closeunsealed();
    }
    if (grouped) {
        std::string why;
        commit(&why);
        grouped = false;
    }
    if (booktable && indexes[0] && broken == nullptr) {
        const int64_t deleted = int64_t(booktable->reccount()) - indexes[0]->keycount();
        if (deleted >= 0 && deleted <= INT32_MAX) booktable->sealdeleted(int32_t(deleted));
    }
    for (int i = kBookIndexes - 1; i >= 0; --i) indexes[i].reset();
    booktable.reset();
    logtable.reset();
}

bool bookstore::groupsyncs(bool on, std::string* why) {
    const bool ok = grouped && !on ? commit(why) : true;
    grouped = on;
    return ok;
}

bool bookstore::commit(std::string* why) {
    if (!booktable) return true;
    booktable->sync();
    if (booktable->getstatus() == dbtable::kStatusOk) return true;
    *why = std::string(kTableFile) + " could not be synced (" +
           std::strerror(booktable->syserror()) + ")";
    return false;
}

bool bookstore::isopen() const {
    bool open = booktable != nullptr && logtable != nullptr;
    for (const auto& index : indexes) open = open && index != nullptr;
    return open;
}

// The first index's key count, the ISBN's. Counts and record numbers are carried in 32 bits,
// as the files hold them.
int32_t bookstore::count() const {
    if (broken != nullptr) return lastcount;
    return indexes[0] ? indexes[0]->keycount() : 0;
}

bookstore::adding bookstore::add(bookrecord& rec) {
    adding r;
    if (!isopen()) {
        std::snprintf(r.text, sizeof r.text, "Book not stored: the store is not open");
        return r;
    }
    // A key of nothing but spaces is refused as an empty one, without a word; a count that is
    // not a number is said.
    if (bookfaultkind f = bookfault(rec, r.text, sizeof r.text); f != bookfaultkind::none) {
        if (f == bookfaultkind::emptykey) r.text[0] = '\0';
        return r;
    }
    // An ISBN is kept as its digits alone. The keys first, then a book whose ISBN and title
    // are both stored is told by its ISBN.
    storedisbnform(rec);
    for (const bookindex& x : bookindexes) completefield(rec, x.field);
    // The duplicate checks and the writes in one change: under the writer's lock, with
    // every change of another program before it in view. (A group's adds are each a change
    // of their own, synced together by commit.)
    inchange during(*this);
    if (!during.ok) {
        std::snprintf(r.text, sizeof r.text, "Book not stored: %s", during.why.c_str());
        return r;
    }
    for (int i = 0; i < kBookIndexes; ++i) {
        if (duplicate(i, rec, -1, r.text, sizeof r.text)) return r;
    }
    for (int f = 0; f < kBookFields; ++f) completefield(rec, f);
    noteisbn(rec);
    if (write(rec, r)) r.stored = 1;
    return r;
}

// The index of the description that holds field f, if any.
std::vector<int32_t> bookstore::findall(int f, const bookrecord& rec) {
    std::vector<int32_t> out;
    for (int i = 0; i < kBookIndexes; ++i) {
        if (bookindexes[i].field != f || !indexes[i] || !booktable) continue;
        for (const indexentry& e : matches(i, rec)) out.push_back(e.node.recno);
    }
    return out;
}

std::vector<indexentry> bookstore::isbnentries(std::string_view typed) {
    for (int i = 0; i < kBookIndexes; ++i) {
        if (bookindexes[i].field == kIsbnField && indexes[i] && booktable)
            return findisbn(*indexes[i], typed, bookindexes[i].keylen, writtenforms());
    }
    return {};
}

std::vector<int32_t> bookstore::findbyisbn(std::string_view typed) {
    std::vector<int32_t> out;
    for (const indexentry& e : isbnentries(typed)) out.push_back(e.node.recno);
    return out;
}

int32_t bookstore::find(int f, const bookrecord& rec) {
    const std::vector<int32_t> all = findall(f, rec);
    return all.empty() ? -1 : all.front();
}

bool bookstore::setsettings(const storesettings& s, std::string* why) {
    if (!isopen()) {
        *why = "the store is not open";
        return false;
    }
    inchange during(*this);
    if (!during.ok) {
        *why = during.why;
        return false;
    }
    if (!writestoresettings(s, why)) return false;
    // Titles books came to share while editions was on are a finding once it is off: the
    // store is left unsealed, so that the next start checks it whole and says them.
    if (settings_.editions && !s.editions && sharedtitles() > 0) duplicates_ = true;
    settings_ = s;
    return true;
}

// A key the store is about to hold that only the search of every written form finds by its
// digits keeps that search on for the session.
void bookstore::noteisbn(const bookrecord& rec) {
    const std::string_view key(rec.bytes + bookfields[kIsbnField].offset,
                               size_t(bookfields[kIsbnField].width));
    if (separatedisbn(key)) separated_ = notedseparated_ = true;
}

std::vector<std::string> bookstore::notes() {
    if (!isopen()) return {};
    if (!scanned_) scanisbnindex();
    return storenotes(notindigits_);
}

std::vector<namedrecord> bookstore::notindigits() {
    for (int i = 0; i < kBookIndexes; ++i)
        if (bookindexes[i].field == kIsbnField && indexes[i])
            return scanisbns(bookindexes[i].file, bookindexes[i].keylen).notindigits;
    return {};
}

int32_t bookstore::sharedtitles() {
    for (int i = 0; i < kBookIndexes; ++i)
        if (bookindexes[i].field == kTitleField && indexes[i]) return sharedkeycount(*indexes[i]);
    return 0;
}

bool bookstore::read(int32_t recno, bookrecord& rec) {
    if (!booktable || recno < 0 || recno >= booktable->reccount()) return false;
    booktable->readrec(recno, rec.bytes);
    return booktable->getstatus() == dbtable::kStatusOk;
}

holdsignals::holdsignals() {
    sigset_t held;
    sigemptyset(&held);
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) sigaddset(&held, sig);
    sigprocmask(SIG_BLOCK, &held, &before_);
}

holdsignals::~holdsignals() {
    sigprocmask(SIG_SETMASK, &before_, nullptr);
}

// The add's writes in the order bookstore.h numbers them (S1 to S4). The text names the
// file that failed and the system's reason, taken before anything is taken back.
bool bookstore::write(bookrecord& rec, adding& r) {
    if (broken != nullptr) {
        std::snprintf(r.text, sizeof r.text,
                      "Book not stored: %s is damaged; start tomehold again to repair it", broken);
        return false;
    }
    inchange during(*this);
    if (!during.ok) {
        std::snprintf(r.text, sizeof r.text, "Book not stored: %s", during.why.c_str());
        return false;
    }
    lastcount = count();
    int32_t recno = booktable->appendrec(rec.bytes);
    if (recno < 0 && booktable->getstatus() == dbtable::kStatusShort) {
        std::snprintf(r.text, sizeof r.text,
                      "Book not stored: %s holds fewer records than its header counts", kTableFile);
        return false;
    }
    if (recno < 0) {
        notstored(r, kTableFile, false, booktable->syserror());
        settle();
        return false;
    }
    if (!grouped) booktable->sync();
    if (booktable->getstatus() != dbtable::kStatusOk) {
        notstored(r, kTableFile, false, booktable->syserror());
        takeback();
        return false;
    }
    for (int i = 0; i < kBookIndexes; ++i) {
        keyindex& index = *indexes[i];
        index.insert(fieldkey(rec, bookindexes[i].field).text, recno);
        if (int st = index.getstatus(); st != keyindex::kStatusOk) {
            notstored(r, bookindexes[i].file, st == keyindex::kStatusShortRead, index.syserror());
            // The indexes that took the book give it up again.
            for (int j = i - 1; j >= 0; --j) {
                idxnode n;
                keyindex& took = *indexes[j];
                if (holds(took, fieldkey(rec, bookindexes[j].field).text, &n) && n.recno == recno)
                    took.remove(n);
                if (took.getstatus() != keyindex::kStatusOk) broken = bookindexes[j].file;
            }
            takeback();
            return false;
        }
    }
    r.recno = recno;
    return true;
}

// After a failed step of an add: the appended record out of the table again, and an index
// whose failed insertion could not be taken back rebuilt, the last first. What cannot be put
// back leaves the store broken until a start-up repairs it.
void bookstore::takeback() {
    booktable->droplast();
    if (booktable->getstatus() != dbtable::kStatusOk) broken = kTableFile;
    settle();
    for (int i = kBookIndexes - 1; i >= 0; --i) {
        if (indexes[i]->marker() != ' ') rebuild(i);
    }
}

// A record taken back is off the disk before another append takes its place: until then a
// power cut could leave a block of it beside a block of the new record, a mix whose two ends
// look whole (storage/tablefile.h T5). When that sync fails the store takes no more books.
void bookstore::settle() {
    booktable->sync();
    if (booktable->getstatus() != dbtable::kStatusOk) broken = kTableFile;
}

// An index a failed add left half written, rebuilt from the table at once; when that fails
// too, the store takes no more books until a start-up has repaired it.
void bookstore::rebuild(int i) {
    const bookindex& x = bookindexes[i];
    indexes[i].reset();
    int err = 0;
    bool built = storage::buildindex(kTableFile, x.field + 1, x.file, x.keylen, &err);
    indexes[i] = std::make_unique<keyindex>(x.file, x.keylen);
    if (!built || indexes[i]->getstatus() != keyindex::kStatusOk || !indexes[i]->viewed())
        broken = x.file;
}
