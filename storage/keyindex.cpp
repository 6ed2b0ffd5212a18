#include "storage/keyindex.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "storage/bytes.h"
#include "storage/keywait.h"

/*
** Index file format. Numbers are little-endian; a link or directory slot that names no entry
** holds -1 (four 0xFF bytes), "none".
**
** Header, 2061 bytes at offset 0:
**      0     1  format byte, 1
**      1     1  activity marker: ' ' at rest, 'A' during an insertion, 'D' during a removal
**      2     2  key length in bytes (1-255)
**      4     4  slot count: entries ever allocated, also the number of the next new entry
**      8     4  key count: entries linked into the list
**     12  1024  bucket heads: head[b], the first entry in list order whose key begins with
**               byte b, or none
**   1036  1024  bucket tails: tail[b], the last such entry, or none
**   2060     1  end byte 'Z'
**
** Entry n (from 0) lies at 2061 + n x (key length + 12):
**      0     4  next entry in key order, or none
**      4     4  previous entry in key order, or none
**      8     4  record number of the key's table record
**     12  klen  the key, zero-filled behind a shorter text
**
** The linked entries form one list in ascending key order (unsigned bytes, strncmp over the
** key length), the most recently inserted first among equal keys; every entry between
** head[b] and tail[b] begins with b. Entries are only appended and never moved; a removed
** entry keeps its slot with both links none. The file is 2061 + slots x (klen + 12) bytes.
**
** The order of an update's writes. An insertion writes: the marker 'A'; the new entry, at
** the slot count, which makes the file longer; the header with the slot count one higher
** (the marker still 'A'); the neighbours' links and the new entry's; the header with the key
** count and the directory (still 'A'); last, the marker ' ' alone. A removal is the same
** with 'D' and no new entry. Every write lands in the file in that order (storage/datafile.h),
** so a process killed at any instant leaves one of: the index as before the update; 'A' or
** 'D' with the update partly written; or the index after it. The slot count in the file is
** never behind an entry that may be linked, so no later insertion can overwrite one, and the
** marker goes back to ' ' only after every other byte of the update is written: a file with
** the marker ' ' holds no partial update, and one with 'A' or 'D' is checked whole and
** rebuilt from its table (storage/storecheck.h). A write that fails is taken back (the
** bytes it and the update's earlier writes replaced, and the file's length), marker last.
*/

namespace {

using storage::kIndexHeads;
using storage::kIndexKeys;
using storage::kIndexMarker;
using storage::kIndexSlots;
using storage::kIndexTails;
constexpr size_t kNameKept = 75;

}  // namespace

using storage::get16;
using storage::get32;
using storage::put16;
using storage::put32;

keyindex::keyindex() : view_(0) {}

keyindex::keyindex(const char* name, uint8_t keylen, bool readingonly)
    : keyindex(storage::exactpath, std::string(name, strnlen(name, kNameKept)).c_str(), keylen,
               readingonly) {}

keyindex::keyindex(storage::exactpath_t, const char* path, uint8_t keylen, bool readingonly)
    : keylen_(keylen), name_(path), view_(keylen) {
    status_ = kStatusOk;
    if (!file_.open(name_.c_str(), !readingonly)) {
        syserr_ = file_.error();
        status_ = kStatusNoFile;
        return;
    }
    if (!file_.read(0, header_, kHeaderSize)) {
        syserr_ = file_.error();
        status_ = kStatusShortHeader;
        return;
    }
    if (get16(header_ + storage::kIndexKeyLength) != keylen_) {
        status_ = kStatusKeyLength;
        file_.close();
        return;
    }
    marker_ = static_cast<char>(header_[kIndexMarker]);
    loadview();
}

// An index left consistent and at rest is sealed, so that the next open can trust its order.
keyindex::~keyindex() {
    if (file_.isopen() && file_.writable() && viewed_ && marker_ == ' ') {
        file_.seal(sealdigest());
    }
    file_.close();
    status_ = kStatusOk;
}

uint64_t keyindex::sealdigest() const {
    return storage::digest(header_, kHeaderSize);
}

// Builds the ordered view when the file is a consistent index. The order of the keys is
// checked too, unless the file is sealed: then it is as a clean close left it.
void keyindex::loadview() {
    dropview();
    sealed_ = file_.sealed(sealdigest());
    int32_t heads[256], tails[256];
    for (int b = 0; b < 256; ++b) {
        heads[b] = head(b);
        tails[b] = tail(b);
    }
    viewed_ = view_.load(&file_, slotcount(), keycount(), heads, tails, !sealed_);
}

void keyindex::dropview() {
    viewed_ = false;
    view_.clear(&file_);
}

// Opens the kept name anew and writes the header of an empty index.
void keyindex::newfile() {
    dropview();
    dirty_.clear();
    marker_ = ' ';
    if (!file_.create(name_.c_str())) {
        syserr_ = file_.error();
        status_ = kStatusNoFile;
        return;
    }
    storage::emptyheader(header_, keylen_);
    if (!file_.write(0, header_, kHeaderSize)) {
        syserr_ = file_.error();
        status_ = kStatusNoFile;
        return;
    }
    viewed_ = file_.bytes(0, kHeaderSize) != nullptr;
}

void keyindex::create() {
    lastop_ = 5;
    status_ = kStatusOk;
    newfile();
}

void keyindex::reset() {
    lastop_ = 6;
    status_ = kStatusOk;
    newfile();
}

int32_t keyindex::head(int b) const {
    return storage::indexhead(header_, b);
}
int32_t keyindex::tail(int b) const {
    return storage::indextail(header_, b);
}
int32_t keyindex::slotcount() const {
    return get32(header_ + kIndexSlots);
}
int32_t keyindex::keycount() const {
    return get32(header_ + kIndexKeys);
}
void keyindex::sethead(int b, int32_t n) {
    put32(header_ + kIndexHeads + 4 * b, n);
    dirty_.push_back(static_cast<uint16_t>(kIndexHeads + 4 * b));
}
void keyindex::settail(int b, int32_t n) {
    put32(header_ + kIndexTails + 4 * b, n);
    dirty_.push_back(static_cast<uint16_t>(kIndexTails + 4 * b));
}
void keyindex::setkeycount(int32_t n) {
    put32(header_ + kIndexKeys, n);
    dirty_.push_back(kIndexKeys);
}
void keyindex::setslotcount(int32_t n) {
    put32(header_ + kIndexSlots, n);
    dirty_.push_back(kIndexSlots);
}

int64_t keyindex::nodeoffset(int32_t n) const {
    return storage::entryoffset(n, keylen_);
}

// Entry n as the file holds it; a short read (an entry past the file's end) gives status 3
// and the bytes that are there.
idxnode keyindex::readfile(int32_t n) {
    unsigned char buf[255 + storage::kEntryLinks] = {};
    const size_t len = keylen_ + storage::kEntryLinks;
    if (const unsigned char* p = n >= 0 ? file_.bytes(nodeoffset(n), len) : nullptr) {
        return storage::decode(p, n, keylen_);
    }
    if (n < 0 || !file_.read(nodeoffset(n), buf, len)) {
        syserr_ = file_.error();
        status_ = kStatusShortRead;
    }
    return storage::decode(buf, n, keylen_);
}

idxnode keyindex::readnode(int32_t n) {
    status_ = kStatusOk;
    return readfile(n);
}

// Every write of the file. Within an update the bytes a write replaces are kept first, so
// that a failure can put them back.
bool keyindex::put(int64_t at, const void* data, size_t n) {
    if (logging_ && at < file_.size()) {
        size_t have = static_cast<size_t>(std::min<int64_t>(file_.size() - at, int64_t(n)));
        size_t from = undobytes_.size();
        undobytes_.resize(from + have);
        if (const unsigned char* p = file_.bytes(at, have)) {
            std::memcpy(undobytes_.data() + from, p, have);
        } else if (!file_.read(at, undobytes_.data() + from, have)) {
            syserr_ = file_.error();
            writefailed_ = true;
            return false;
        }
        undo_.push_back(undo{at, from, have});
    }
    if (file_.write(at, data, n)) return true;
    syserr_ = file_.error();
    writefailed_ = true;
    return false;
}

// An entry is written inside the file or right at its end, never past it: a damaged slot
// count must not leave a hole of unwritten entries in the file.
void keyindex::writenode(const idxnode& node) {
    status_ = kStatusOk;
    unsigned char buf[255 + storage::kEntryLinks];
    storage::encode(node, buf, keylen_);
    if (node.self < 0 || nodeoffset(node.self) > file_.size() ||
        !put(nodeoffset(node.self), buf, keylen_ + storage::kEntryLinks)) {
        status_ = kStatusNodeWrite;
    }
}

// The header image, as far as it differs from the file: the counts and directory slots
// changed since the last header write (an insertion changes a few of the 2061 bytes). The
// marker is not among them: the file's marker is written by setmarker alone, and during an
// update stays 'A' or 'D' until the update's last write puts it back to ' '.
void keyindex::writeheader() {
    status_ = kStatusOk;
    std::sort(dirty_.begin(), dirty_.end());
    for (size_t i = 0; i < dirty_.size();) {
        size_t j = i + 1;
        while (j < dirty_.size() && dirty_[j] <= dirty_[j - 1] + 4) ++j;
        const size_t from = dirty_[i], to = size_t(dirty_[j - 1]) + 4;
        if (!put(int64_t(from), header_ + from, to - from)) {
            status_ = kStatusHeaderWrite;
            return;
        }
        i = j;
    }
    dirty_.clear();
}

void keyindex::setmarker(char c) {
    status_ = kStatusOk;
    if (!put(kIndexMarker, &c, 1)) {
        status_ = kStatusMarkerWrite;
        return;
    }
    marker_ = c;
}

// An update (insertion or removal) begins: its writes are logged until it ends.
void keyindex::begin() {
    logging_ = true;
    writefailed_ = false;
    undo_.clear();
    undobytes_.clear();
    undosize_ = file_.size();
    std::memcpy(undoheader_, header_, kHeaderSize);
}

// The update ends. When a write failed, everything it wrote is taken back, the marker
// last; the status stays that of the failing step. When the take-back fails too, the file
// keeps its marker for the next start-up check, and the view is given up.
void keyindex::end() {
    logging_ = false;
    if (status_ != kStatusOk && writefailed_ && !rollback()) dropview();
    undo_.clear();
}

bool keyindex::rollback() {
    bool ok = true;
    for (auto u = undo_.rbegin(); u != undo_.rend() && ok; ++u) {
        ok = file_.write(u->at, undobytes_.data() + u->from, u->len);
    }
    if (ok && file_.size() > undosize_) ok = file_.truncate(undosize_);
    std::memcpy(header_, undoheader_, kHeaderSize);
    dirty_.clear();
    if (ok) marker_ = static_cast<char>(header_[kIndexMarker]);
    return ok;
}

// The write that completes an insertion or removal: the header (the marker still as the
// update set it), then the marker back at ' '.
void keyindex::endupdate() {
    writeheader();
    if (status_ != kStatusOk) return;
    setmarker(' ');
    if (status_ == kStatusOk) header_[kIndexMarker] = ' ';
}

// Appends the entry at the slot count and writes the header with the slot count that
// covers it, so the file's count is never behind an entry that may be linked.
idxnode keyindex::newnode(const idxnode& entry) {
    status_ = kStatusOk;
    idxnode node = entry;
    node.self = slotcount();
    writenode(node);
    if (status_ != kStatusOk) {
        status_ = kStatusNewNodeWrite;
        return node;
    }
    setslotcount(storage::wrapadd(slotcount(), 1));
    writeheader();
    return node;
}

idxnode keyindex::nextnode(idxnode node) {
    status_ = kStatusOk;
    if (node.next == kNone) {
        status_ = kStatusEnd;
        return node;
    }
    return readnode(node.next);
}

idxnode keyindex::prevnode(idxnode node) {
    status_ = kStatusOk;
    if (node.prev == kNone) {
        status_ = kStatusNoPrev;
        return node;
    }
    return readnode(node.prev);
}

int keyindex::firstbucket() const {
    return bucketup(0);
}

int keyindex::lastbucket() const {
    for (int b = 255; b >= 0; --b) {
        if (tail(b) != kNone) return b;
    }
    return -1;
}

int keyindex::bucketup(int b) const {
    for (int c = b < 0 ? 0 : b; c < 256; ++c) {
        if (head(c) != kNone) return c;
    }
    return 256;
}

int keyindex::bucketdown(int b) const {
    for (int c = b > 255 ? 255 : b; c >= 0; --c) {
        if (head(c) != kNone) return c;
    }
    return -1;
}

// A list cannot hold more entries than the file; a walk that goes on longer is in a loop.
int32_t keyindex::walklimit() const {
    int64_t bytes = file_.size() - kHeaderSize;
    if (bytes <= 0) return 0;
    int64_t esize = keylen_ + storage::kEntryLinks;
    return static_cast<int32_t>(std::min<int64_t>((bytes + esize - 1) / esize, INT32_MAX));
}

// Whether a node read from the file is in the list: linked entries have a link, or are
// the only entry, the head of their bucket.
bool keyindex::linked(const idxnode& node) const {
    return node.next != kNone || node.prev != kNone ||
           head(static_cast<unsigned char>(node.key[0])) == node.self;
}

bool keyindex::contains(const idxnode& node, const char* key) const {
    char text[256];
    std::memcpy(text, node.key, keylen_);
    text[keylen_] = '\0';
    return std::strstr(text, key) != nullptr;
}

// The search walk along the list from node, as find describes it.
idxnode keyindex::walk(idxnode node, const char* key, size_t len, int b, int16_t mode) {
    int32_t limit = walklimit();
    if (mode == 2) {
        while (!contains(node, key) && node.next != kNone) {
            node = nextnode(node);
            if (status_ != kStatusOk || --limit < 0) {
                status_ = kStatusShortRead;
                return node;
            }
        }
    } else {
        while (storage::keycmp(node.key, keylen_, key, len) != 0 && node.self != tail(b) &&
               node.next != kNone) {
            node = nextnode(node);
            if (status_ != kStatusOk || --limit < 0) {
                status_ = kStatusShortRead;
                return node;
            }
        }
    }
    status_ = kStatusOk;
    if (node.self == tail(b)) status_ = kStatusEnd;
    if (mode == 2) {
        if (!contains(node, key)) status_ = kStatusNotFound;
    } else if (storage::keycmp(node.key, keylen_, key, len) != 0) {
        status_ = kStatusNotFound;
    }
    return node;
}

// The same result as walk for modes 0 and 1, from the ordered view: the walk stops at the
// first entry that matches, at tail[b] or at the end of the list, whichever comes first.
// Matching entries lie together in list order, the first of them at the lower bound.
idxnode keyindex::findviewed(const char* key, size_t len, int b, const idxnode& from, int16_t mode,
                             int16_t cont) {
    int32_t tailb = tail(b);
    int32_t stop;
    if (cont == 0) {
        // A match begins with byte b, so it lies between head[b] and tail[b].
        int32_t m = view_.lowerbound(key, len);
        stop = (m != kNone && view_.compare(m, key, len) == 0) ? m : tailb;
    } else {
        idxnode again = readnode(from.self);
        if (status_ != kStatusOk) return again;
        if (again.next == kNone) {
            status_ = kStatusEnd;
            return again;
        }
        idxnode start = readnode(again.next);
        if (status_ != kStatusOk) return start;
        if (!linked(start)) return walk(start, key, len, b, mode);
        int32_t s = start.self;
        stop = view_.last();
        if (!view_.before(tailb, s) && view_.before(tailb, stop)) stop = tailb;
        int c = view_.compare(s, key, len);
        if (c == 0) {
            stop = s;
        } else if (c < 0) {
            int32_t m = view_.lowerbound(key, len);
            if (m != kNone && view_.compare(m, key, len) == 0 && view_.before(m, stop)) stop = m;
        }
    }
    idxnode node = readnode(stop);
    status_ = kStatusOk;
    if (stop == tailb) status_ = kStatusEnd;
    if (view_.compare(stop, key, len) != 0) status_ = kStatusNotFound;
    return node;
}

idxnode keyindex::find(const char* key, idxnode from, int16_t mode, int16_t cont) {
    // A whole key is compared over the key length: a shorter text as if zeros followed it.
    char whole[256] = {};
    if (mode == 0) key = std::strncpy(whole, key, keylen_);
    size_t len = mode == 0 ? keylen_ : std::strlen(key);
    lastop_ = 3;
    status_ = kStatusOk;
    int b = static_cast<unsigned char>(key[0]);
    if (head(b) == kNone) {
        status_ = kStatusNoBucket;
        return from;
    }
    if (viewed_ && mode != 2) return findviewed(key, len, b, from, mode, cont);

    idxnode node;
    if (cont == 0) {
        node = readnode(mode == 2 ? head(firstbucket()) : head(b));
    } else {
        node = readnode(from.self);
        if (status_ == kStatusOk) {
            node = nextnode(node);
            if (status_ == kStatusEnd) return node;
        }
    }
    if (status_ != kStatusOk) {
        status_ = kStatusShortRead;
        return node;
    }
    return walk(node, key, len, b, mode);
}

idxnode keyindex::step(idxnode from, int16_t how) {
    lastop_ = 4;
    status_ = kStatusOk;
    idxnode node;
    switch (how) {
        case 0:
        case 1: {
            // An index without keys names no first or last entry.
            int b = how == 0 ? firstbucket() : lastbucket();
            if (b == 256 || b == -1) {
                status_ = kStatusNoBucket;
                return from;
            }
            return readnode(how == 0 ? head(b) : tail(b));
        }
        case 2:
            node = nextnode(from);
            if (status_ != kStatusShortRead && node.next == kNone) status_ = kStatusEnd;
            return node;
        case 3:
            node = prevnode(from);
            if (status_ != kStatusShortRead && node.prev == kNone) status_ = kStatusEnd;
            return node;
        default:
            return from;
    }
}

void keyindex::dump() {
    if (firstbucket() == 256) {
        std::printf("No Records");
        std::fflush(stdout);
        return;
    }
    idxnode node = readnode(head(firstbucket()));
    bool first = true;
    for (int32_t limit = walklimit(); status_ == kStatusOk && limit >= 0; --limit) {
        int b = static_cast<unsigned char>(node.key[0]);
        if (head(b) == node.self) std::printf("START >");
        if (tail(b) == node.self) std::printf("END >");
        if (node.next == kNone && node.prev == kNone && (!first || keycount() != 1)) {
            std::printf("DEL >");
        }
        std::printf(">%.*s<\n", static_cast<int>(keylen_), node.key);
        if (node.next == kNone) break;
        node = nextnode(node);
        first = false;
    }
    std::printf("\n");
    std::fflush(stdout);
    storage::waitkey();
}
