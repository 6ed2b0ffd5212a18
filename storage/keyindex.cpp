// The index object: opening, creating, the header image, reading and writing entries, the
// update's log and its take-back, searching and stepping. The file's format, what a
// consistent index is and the order of an update's writes are storage/indexfile.h's;
// insertion and removal are in keyindex_update.cpp.
#include "storage/keyindex.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "storage/bytes.h"
#include "storage/keywait.h"

namespace {

constexpr size_t kNameKept = 75;

}  // namespace

using storage::get16;
using storage::get32;
using storage::kIndexKeys;
using storage::kIndexMarker;
using storage::kIndexSlots;
using storage::put32;

keyindex::keyindex() : view_(0) {
    storage::emptyheader(header_, keylen_);
}

keyindex::keyindex(const char* name, uint8_t keylen, bool readingonly)
    : keyindex(storage::exactpath, std::string(name, strnlen(name, kNameKept)).c_str(), keylen,
               readingonly) {}

keyindex::keyindex(const char* name, uint8_t keylen, bool readingonly, const char* orderpath)
    : keylen_(keylen),
      name_(name, strnlen(name, kNameKept)),
      readingonly_(readingonly),
      view_(keylen) {
    if (orderpath != nullptr) orderpath_ = orderpath;
    if (opened() && !loadorder(orderpath)) loadview();
}

keyindex::keyindex(storage::exactpath_t, const char* path, uint8_t keylen, bool readingonly)
    : keylen_(keylen), name_(path), readingonly_(readingonly), view_(keylen) {
    if (opened()) loadview();
}

// Opens the file and takes its header; false when the object is left without one.
bool keyindex::opened() {
    status_ = kStatusOk;
    // Until a header is taken, the object holds no keys: a refused open leaves it so.
    storage::emptyheader(header_, keylen_);
    if (!file_.open(name_.c_str(), !readingonly_)) {
        syserr_ = file_.error();
        status_ = kStatusNoFile;
        return false;
    }
    unsigned char read[kHeaderSize];
    if (!file_.read(0, read, kHeaderSize)) {
        syserr_ = file_.error();
        status_ = kStatusShortHeader;
        return false;
    }
    if (get16(read + storage::kIndexKeyLength) != keylen_) {
        status_ = kStatusKeyLength;
        file_.close();
        return false;
    }
    std::memcpy(header_, read, kHeaderSize);
    marker_ = static_cast<char>(header_[kIndexMarker]);
    return true;
}

// The view from the order file at path, when it was made for this file and the file is at
// rest. Its blocks are checked as the searches read them: one found not whole makes the
// index read whole (viewbound).
bool keyindex::loadorder(const char* path) {
    dropview();
    if (path == nullptr || marker_ != ' ') return false;
    auto order = std::make_unique<storage::orderfile>();
    if (!order->open(path, keylen_) || !order->madefor(file_, slotcount())) return false;
    sealed_ = file_.sealed(storage::indexseal(header_));
    order_ = std::move(order);
    viewed_ = view_.loadorder(&file_, order_.get(), header_, slotcount());
    if (!viewed_) dropview();
    return viewed_;
}

int32_t keyindex::unordered() const {
    return order_ ? slotcount() - order_->covers() : slotcount();
}

bool keyindex::writeorder(const char* path, int* err) {
    std::vector<int32_t> order;
    if (viewed_) order = view_.inorder();
    if (!viewed_ || view_.damaged()) {
        *err = EINVAL;
        return false;
    }
    return storage::writeorder(path, file_, keylen_, slotcount(), order, err);
}

// The first linked entry whose key is not below the text, and the last entry, from the
// view; an order file found not whole on the way is given up and the index read whole (which
// an update under way leaves consistent: its new entry has no links yet). False when the
// index then has no view.
bool keyindex::viewbound(const char* text, size_t len, int32_t* at, int32_t* last) {
    for (int tries = 0; tries < 2 && viewed_; ++tries) {
        *at = view_.lowerbound(text, len);
        *last = view_.last();
        if (!view_.damaged()) return true;
        loadview();
    }
    return false;
}

// An index left consistent and at rest is sealed, so that the next open can trust its order.
keyindex::~keyindex() {
    if (file_.isopen() && file_.writable() && !unsealedclose_ && viewed_ && marker_ == ' ') {
        file_.seal(storage::indexseal(header_));
    }
    file_.close();
    status_ = kStatusOk;
}

bool keyindex::follow() {
    status_ = kStatusShortRead;
    unsigned char read[kHeaderSize];
    const int32_t before = slotcount();
    if (!viewed_ || !file_.refresh() || !file_.read(0, read, kHeaderSize)) {
        syserr_ = file_.error();
        return false;
    }
    const int32_t slots = get32(read + kIndexSlots);
    if (get16(read + storage::kIndexKeyLength) != keylen_ || read[kIndexMarker] != ' ' ||
        slots < before || !storage::slotsfit(slots, file_.size(), keylen_)) {
        syserr_ = 0;
        return false;
    }
    const int32_t keysbefore = keycount();
    std::memcpy(header_, read, kHeaderSize);
    dirty_.clear();
    marker_ = ' ';
    sealed_ = false;
    // Others' removals are seen in the file from now on, whatever the view was loaded from.
    view_.shared(header_);
    int32_t added = 0;
    const bool ok = storage::eachentry(
        file_, keylen_, before, slots, [&](int32_t e, const unsigned char* bytes) {
            if (!storage::linked(storage::decode(bytes, e, keylen_), header_)) return;
            view_.link(e);
            ++added;
        });
    if (!ok) return false;
    // Entries another program removed (an edit of a key, a deletion): the view's places by
    // rank would count them, so it is taken again, from the order file where there is one
    // (it reads only the slots the order does not cover).
    if (keycount() != keysbefore + added &&
        !(loadorder(orderpath_.empty() ? nullptr : orderpath_.c_str()))) {
        loadview();
    }
    status_ = viewed_ ? kStatusOk : kStatusShortRead;
    return viewed_;
}

// Builds the ordered view when the file is a consistent index. The order of the keys is
// checked too, unless the file is sealed: then it is as a clean close left it.
void keyindex::loadview() {
    dropview();
    sealed_ = file_.sealed(storage::indexseal(header_));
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
    order_.reset();
}

// Opens the kept name anew and writes the header of an empty index.
bool keyindex::newfile() {
    // An object that reads only never makes or empties a file.
    if (readingonly_) {
        syserr_ = EACCES;
        return false;
    }
    dropview();
    dirty_.clear();
    marker_ = ' ';
    if (!file_.create(name_.c_str())) {
        syserr_ = file_.error();
        return false;
    }
    storage::emptyheader(header_, keylen_);
    if (!file_.write(0, header_, kHeaderSize)) {
        syserr_ = file_.error();
        return false;
    }
    viewed_ = true;
    return true;
}

void keyindex::create() {
    lastop_ = kOpCreate;
    status_ = newfile() ? kStatusOk : kStatusNoFile;
}

void keyindex::reset() {
    lastop_ = kOpReset;
    status_ = newfile() ? kStatusOk : kStatusNoFile;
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
void keyindex::sync() {
    status_ = kStatusOk;
    if (!file_.sync()) {
        syserr_ = file_.error();
        status_ = kStatusNodeWrite;
    }
}

int32_t keyindex::keycount() const {
    return get32(header_ + kIndexKeys);
}
bool keyindex::linked(const idxnode& node) const {
    return storage::linked(node, header_);
}
void keyindex::sethead(int b, int32_t n) {
    put32(header_ + storage::headat(b), n);
    dirty_.push_back(static_cast<uint16_t>(storage::headat(b)));
}
void keyindex::settail(int b, int32_t n) {
    put32(header_ + storage::tailat(b), n);
    dirty_.push_back(static_cast<uint16_t>(storage::tailat(b)));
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

// Entry n as the file holds it into out; false after a short read (an entry past the
// file's end), out then holding the bytes that are there.
bool keyindex::readentry(int32_t n, idxnode* out) {
    const size_t len = storage::entrysize(keylen_);
    if (const unsigned char* p = n >= 0 ? file_.bytes(nodeoffset(n), len) : nullptr) {
        *out = storage::decode(p, n, keylen_);
        return true;
    }
    unsigned char buf[255 + storage::kEntryLinks] = {};
    const bool ok = n >= 0 && file_.read(nodeoffset(n), buf, len);
    if (!ok) syserr_ = file_.error();
    *out = storage::decode(buf, n, keylen_);
    return ok;
}

idxnode keyindex::readnode(int32_t n) {
    idxnode node;
    status_ = readentry(n, &node) ? kStatusOk : kStatusShortRead;
    return node;
}

idxnode keyindex::nextnode(idxnode node) {
    if (node.next == kNone) {
        status_ = kStatusEnd;
        return node;
    }
    return readnode(node.next);
}

idxnode keyindex::prevnode(idxnode node) {
    if (node.prev == kNone) {
        status_ = kStatusNoPrev;
        return node;
    }
    return readnode(node.prev);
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
bool keyindex::writenode(const idxnode& node) {
    unsigned char buf[255 + storage::kEntryLinks];
    storage::encode(node, buf, keylen_);
    return node.self >= 0 && nodeoffset(node.self) <= file_.size() &&
           put(nodeoffset(node.self), buf, storage::entrysize(keylen_));
}

// The header image, as far as it differs from the file: the counts and directory slots
// changed since the last header write (an insertion changes a few of the 2061 bytes). The
// marker is not among them: the file's marker is written by setmarker alone, and during an
// update stays 'A' or 'D' until the update's last write puts it back to ' ' (I2).
bool keyindex::writeheader() {
    std::sort(dirty_.begin(), dirty_.end());
    for (size_t i = 0; i < dirty_.size();) {
        size_t j = i + 1;
        while (j < dirty_.size() && dirty_[j] <= dirty_[j - 1] + 4) ++j;
        const size_t from = dirty_[i], to = size_t(dirty_[j - 1]) + 4;
        if (!put(int64_t(from), header_ + from, to - from)) return false;
        i = j;
    }
    dirty_.clear();
    return true;
}

bool keyindex::setmarker(char c) {
    if (!put(kIndexMarker, &c, 1)) return false;
    marker_ = c;
    return true;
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

// The update ends with status. When a write failed, everything it wrote is taken back, the
// marker last (I3); the status stays that of the failing step. When the take-back fails
// too, the file keeps its marker for the next start-up check, and the view is given up.
int16_t keyindex::end(int16_t status) {
    logging_ = false;
    if (status != kStatusOk && writefailed_ && !rollback()) dropview();
    undo_.clear();
    return status;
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

// The writes that complete an insertion or removal: the header (W5, the marker still as
// the update set it), then the marker back at ' ' (W6).
int16_t keyindex::endupdate() {
    if (!writeheader()) return kStatusHeaderWrite;
    if (!setmarker(' ')) return kStatusMarkerWrite;
    header_[kIndexMarker] = ' ';
    return kStatusOk;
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
    const int64_t esize = static_cast<int64_t>(storage::entrysize(keylen_));
    return static_cast<int32_t>(std::min<int64_t>((bytes + esize - 1) / esize, INT32_MAX));
}

bool keyindex::contains(const idxnode& node, const char* key) const {
    char text[256];
    std::memcpy(text, node.key, keylen_);
    text[keylen_] = '\0';
    return std::strstr(text, key) != nullptr;
}

// The search walk along the list from *node, as find describes it; its status.
int16_t keyindex::walk(const char* key, size_t len, int b, int16_t mode, idxnode* node) {
    auto matches = [&] {
        return mode == 2 ? contains(*node, key)
                         : storage::keycmp(node->key, keylen_, key, len) == 0;
    };
    for (int32_t limit = walklimit();
         !matches() && (mode == 2 || node->self != tail(b)) && node->next != kNone;) {
        if (!readentry(node->next, node) || --limit < 0) return kStatusShortRead;
    }
    if (!matches()) return kStatusNotFound;
    return node->self == tail(b) ? kStatusEnd : kStatusOk;
}

// The same result as walk for modes 0 and 1, from the ordered view: the walk stops at the
// first entry that matches, at tail[b] or at the end of the list, whichever comes first.
// Matching entries lie together in list order, the first of them at the lower bound.
int16_t keyindex::findviewed(const char* key, size_t len, int b, const idxnode& from, int16_t mode,
                             int16_t cont, idxnode* node) {
    const int32_t tailb = tail(b);
    int32_t stop;
    if (cont == 0) {
        // A match begins with byte b, so it lies between head[b] and tail[b].
        int32_t m = view_.lowerbound(key, len);
        stop = (m != kNone && view_.compare(m, key, len) == 0) ? m : tailb;
    } else {
        if (!readentry(from.self, node)) return kStatusShortRead;
        if (node->next == kNone) return kStatusEnd;
        if (!readentry(node->next, node)) return kStatusShortRead;
        if (!linked(*node)) return walk(key, len, b, mode, node);
        const int32_t s = node->self;
        stop = view_.last();
        if (!view_.before(tailb, s) && view_.before(tailb, stop)) stop = tailb;
        const int c = view_.compare(s, key, len);
        if (c == 0) {
            stop = s;
        } else if (c < 0) {
            int32_t m = view_.lowerbound(key, len);
            if (m != kNone && view_.compare(m, key, len) == 0 && view_.before(m, stop)) stop = m;
        }
    }
    // An entry number the file does not hold (a damaged header's tail) is a failed read.
    if (!readentry(stop, node)) return kStatusShortRead;
    if (storage::keycmp(node->key, keylen_, key, len) != 0) return kStatusNotFound;
    return stop == tailb ? kStatusEnd : kStatusOk;
}

// The search along the list: from the first entry of the list (substrings) or of bucket b,
// or from the entry after from.
int16_t keyindex::findwalked(const char* key, size_t len, int b, const idxnode& from, int16_t mode,
                             int16_t cont, idxnode* node) {
    if (cont == 0) {
        if (!readentry(mode == 2 ? head(firstbucket()) : head(b), node)) return kStatusShortRead;
    } else {
        if (!readentry(from.self, node)) return kStatusShortRead;
        if (node->next == kNone) return kStatusEnd;
        if (!readentry(node->next, node)) return kStatusShortRead;
    }
    return walk(key, len, b, mode, node);
}

idxnode keyindex::find(const char* key, idxnode from, int16_t mode, int16_t cont) {
    // A whole key is compared over the key length: a shorter text as if zeros followed it.
    char whole[256] = {};
    if (mode == 0) key = std::strncpy(whole, key, keylen_);
    const size_t len = mode == 0 ? keylen_ : std::strlen(key);
    lastop_ = kOpFind;
    const int b = storage::bucketof(key);
    idxnode node = from;
    if (head(b) == kNone) {
        status_ = kStatusNoBucket;
    } else if (viewed_ && mode != 2) {
        status_ = findviewed(key, len, b, from, mode, cont, &node);
        // An order file found not whole is not answered from: the index is read whole.
        if (view_.damaged()) {
            loadview();
            node = from;
            status_ = viewed_ ? findviewed(key, len, b, from, mode, cont, &node)
                              : findwalked(key, len, b, from, mode, cont, &node);
        }
    } else {
        status_ = findwalked(key, len, b, from, mode, cont, &node);
    }
    return node;
}

// One step from *node, as step describes it; its status.
int16_t keyindex::stepfrom(int16_t how, idxnode* node) {
    switch (how) {
        case 0:
        case 1: {
            // An index without keys names no first or last entry.
            const int b = how == 0 ? firstbucket() : lastbucket();
            if (b == 256 || b == -1) return kStatusNoBucket;
            return readentry(how == 0 ? head(b) : tail(b), node) ? kStatusOk : kStatusShortRead;
        }
        case 2:
            if (node->next != kNone && !readentry(node->next, node)) return kStatusShortRead;
            return node->next == kNone ? kStatusEnd : kStatusOk;
        case 3:
            if (node->prev != kNone && !readentry(node->prev, node)) return kStatusShortRead;
            return node->prev == kNone ? kStatusEnd : kStatusOk;
        default:
            return kStatusOk;
    }
}

idxnode keyindex::step(idxnode from, int16_t how) {
    lastop_ = kOpStep;
    idxnode node = from;
    status_ = stepfrom(how, &node);
    return node;
}

idxnode keyindex::findsubstring(const char* text, idxnode from, int16_t cont) {
    lastop_ = kOpSubstring;
    idxnode node = from;
    if (cont == 0) {
        const int first = firstbucket();
        if (first == 256) {
            status_ = kStatusNotFound;
            return node;
        }
        if (!readentry(head(first), &node)) {
            status_ = kStatusShortRead;
            return node;
        }
    } else {
        if (!readentry(from.self, &node)) {
            status_ = kStatusShortRead;
            return node;
        }
        if (node.next == kNone) {
            status_ = kStatusNotFound;
            return node;
        }
        if (!readentry(node.next, &node)) {
            status_ = kStatusShortRead;
            return node;
        }
    }
    for (int32_t limit = walklimit(); !contains(node, text); --limit) {
        if (node.next == kNone) {
            status_ = kStatusNotFound;
            return node;
        }
        if (limit <= 0 || !readentry(node.next, &node)) {
            status_ = kStatusShortRead;
            return node;
        }
    }
    status_ = kStatusOk;
    return node;
}

keyindex::entryrange keyindex::entries() {
    return entryrange(this);
}

keyindex::entryrange::iterator keyindex::entryrange::begin() {
    keyindex& x = *index_;
    x.lastop_ = kOpEntries;
    x.status_ = kStatusOk;
    const int first = x.firstbucket();
    idxnode node;
    if (first == 256) return iterator();
    if (!x.readentry(x.head(first), &node)) {
        x.status_ = kStatusShortRead;
        return iterator();
    }
    return iterator(index_, node, x.walklimit() - 1);
}

keyindex::entryrange::iterator& keyindex::entryrange::iterator::operator++() {
    if (node_.next == kNone) {
        index_ = nullptr;
    } else if (left_ <= 0 || !index_->readentry(node_.next, &node_)) {
        index_->status_ = kStatusShortRead;
        index_ = nullptr;
    } else {
        --left_;
    }
    return *this;
}

void keyindex::dump() {
    if (firstbucket() == 256) {
        std::printf("No Records");
        std::fflush(stdout);
        return;
    }
    idxnode node;
    bool ok = readentry(head(firstbucket()), &node);
    bool first = true;
    for (int32_t limit = walklimit(); ok && limit >= 0; --limit) {
        const int b = storage::bucketof(node.key);
        if (head(b) == node.self) std::printf("START >");
        if (tail(b) == node.self) std::printf("END >");
        if (node.next == kNone && node.prev == kNone && (!first || keycount() != 1)) {
            std::printf("DEL >");
        }
        std::printf(">%.*s<\n", static_cast<int>(keylen_), node.key);
        if (node.next == kNone) break;
        ok = readentry(node.next, &node);
        first = false;
    }
    // As a walk by readnode and nextnode leaves it: the last read's.
    status_ = ok ? kStatusOk : kStatusShortRead;
    std::printf("\n");
    std::fflush(stdout);
    storage::waitkey();
}
