#include "storage/keyindex.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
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
** An insertion sets the marker to 'A' (a removal to 'D') before it writes the first entry;
** the header write that completes it, after the last entry, sets it back to ' '.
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
*/

namespace {

constexpr int kHeadAt = 12;
constexpr int kTailAt = 1036;
constexpr size_t kNameKept = 75;

}  // namespace

using storage::get16;
using storage::get32;
using storage::put16;
using storage::put32;

keyindex::keyindex() : view_(0) {}

keyindex::keyindex(const char* name, uint8_t keylen) : keylen_(keylen), view_(keylen) {
    status_ = 0;
    std::strncpy(name_, name, kNameKept);
    file_ = std::fopen(name_, "rb+");
    if (file_ == nullptr) {
        syserr_ = errno;
        status_ = 1;
        return;
    }
    unbuffer();
    if (std::fread(header_, 1, kHeaderSize, file_) != static_cast<size_t>(kHeaderSize)) {
        syserr_ = std::ferror(file_) ? errno : 0;
        status_ = 128;
        return;
    }
    if (get16(header_ + 2) != keylen_) {
        status_ = 129;
        std::fclose(file_);
        file_ = nullptr;
        return;
    }
    loadview();
}

keyindex::~keyindex() {
    if (file_ == nullptr) return;
    status_ = std::fclose(file_) == 0 ? 0 : 1;
    file_ = nullptr;
}

// The stream reads the header and the entries at open and writes the header of a new file;
// every other read and write is a positioned one on its descriptor (getat, putat). That is
// sound because the stream has no buffer: no byte of the file is held in it, and none goes
// out later behind a positioned write.
void keyindex::unbuffer() {
    std::setvbuf(file_, nullptr, _IONBF, 0);
}

// n bytes at offset at, moved whole as fread and fwrite would (a short transfer is
// continued); false when the stream is closed or the whole could not be moved.
bool keyindex::getat(void* data, size_t n, int64_t at) {
    if (file_ == nullptr || at < 0) return false;
    auto* p = static_cast<unsigned char*>(data);
    while (n > 0) {
        ssize_t got = ::pread(fileno(file_), p, n, static_cast<off_t>(at));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            syserr_ = got < 0 ? errno : 0;
            return false;
        }
        p += got;
        at += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

bool keyindex::putat(const void* data, size_t n, int64_t at) {
    if (file_ == nullptr || at < 0) return false;
    const auto* p = static_cast<const unsigned char*>(data);
    while (n > 0) {
        ssize_t put = ::pwrite(fileno(file_), p, n, static_cast<off_t>(at));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            syserr_ = put < 0 ? errno : ENOSPC;
            return false;
        }
        p += put;
        at += put;
        n -= static_cast<size_t>(put);
    }
    return true;
}

// Reads the entries after the header and, when they form a consistent index, keeps them
// in the view. The stream is left at offset 0.
void keyindex::loadview() {
    dropview();
    std::vector<unsigned char> entries;
    unsigned char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file_)) > 0) {
        entries.insert(entries.end(), chunk, chunk + n);
    }
    stored_ = static_cast<int32_t>((entries.size() + keylen_ + 11) / (keylen_ + 12u));
    bool ok = !std::ferror(file_) && std::fseek(file_, 0, SEEK_SET) == 0;
    std::clearerr(file_);
    int32_t heads[256], tails[256];
    for (int b = 0; b < 256; ++b) {
        heads[b] = head(b);
        tails[b] = tail(b);
    }
    viewed_ = ok && view_.load(std::move(entries), slotcount(), keycount(), heads, tails);
}

void keyindex::dropview() {
    viewed_ = false;
    view_.clear();
}

// Opens the kept name anew and writes the header of an empty index.
void keyindex::newfile() {
    dropview();
    stored_ = 0;
    file_ = std::fopen(name_, "wb+");
    if (file_ == nullptr) {
        syserr_ = errno;
        status_ = 1;
        return;
    }
    unbuffer();
    std::memset(header_, 0, sizeof header_);
    std::memset(header_ + kHeadAt, 0xFF, 2048);
    header_[0] = 1;
    header_[1] = ' ';
    put16(header_ + 2, keylen_);
    header_[kHeaderSize - 1] = 'Z';
    if (std::fwrite(header_, 1, kHeaderSize, file_) != static_cast<size_t>(kHeaderSize) ||
        std::fseek(file_, 0, SEEK_SET) != 0) {
        syserr_ = errno;
        status_ = 1;
        return;
    }
    viewed_ = true;
}

void keyindex::create() {
    lastop_ = 5;
    status_ = 0;
    // A stream already open (a damaged file) is closed first, not leaked.
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    newfile();
}

void keyindex::reset() {
    lastop_ = 6;
    status_ = 0;
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    newfile();
}

int32_t keyindex::head(int b) const {
    return get32(header_ + kHeadAt + 4 * b);
}
int32_t keyindex::tail(int b) const {
    return get32(header_ + kTailAt + 4 * b);
}
int32_t keyindex::slotcount() const {
    return get32(header_ + 4);
}
int32_t keyindex::keycount() const {
    return get32(header_ + 8);
}
void keyindex::sethead(int b, int32_t n) {
    put32(header_ + kHeadAt + 4 * b, n);
}
void keyindex::settail(int b, int32_t n) {
    put32(header_ + kTailAt + 4 * b, n);
}
void keyindex::setkeycount(int32_t n) {
    put32(header_ + 8, n);
}
void keyindex::setslotcount(int32_t n) {
    put32(header_ + 4, n);
}

int64_t keyindex::nodeoffset(int32_t n) const {
    return kHeaderSize + static_cast<int64_t>(n) * (keylen_ + 12);
}

idxnode keyindex::readfile(int32_t n) {
    unsigned char buf[255 + 12] = {};
    idxnode node;
    node.self = n;
    if (n < 0 || !getat(buf, keylen_ + 12u, nodeoffset(n))) status_ = 3;
    node.next = get32(buf);
    node.prev = get32(buf + 4);
    node.recno = get32(buf + 8);
    std::memcpy(node.key, buf + 12, keylen_);
    return node;
}

// The view holds exactly the entry bytes of the file, so a read is served from it.
idxnode keyindex::readnode(int32_t n) {
    status_ = 0;
    if (!viewed_) return readfile(n);
    idxnode node;
    if (!view_.get(n, &node)) status_ = 3;
    return node;
}

void keyindex::writenode(const idxnode& node) {
    status_ = 0;
    unsigned char buf[255 + 12];
    put32(buf, node.next);
    put32(buf + 4, node.prev);
    put32(buf + 8, node.recno);
    std::memcpy(buf + 12, node.key, keylen_);
    if (node.self < 0 || (viewed_ && node.self > view_.size()) ||
        !putat(buf, keylen_ + 12u, nodeoffset(node.self))) {
        status_ = 4;
        dropview();
        return;
    }
    if (node.self == stored_ && stored_ < INT32_MAX) stored_ = node.self + 1;
    if (viewed_) view_.put(node);
}

// The whole header image, marker byte included.
void keyindex::writeheader() {
    status_ = 0;
    if (!putat(header_, kHeaderSize, 0)) {
        status_ = 5;
        dropview();
    }
}

// The file's marker byte only; the image keeps its own.
void keyindex::setmarker(char c) {
    status_ = 0;
    if (!putat(&c, 1, 1)) {
        status_ = 6;
        dropview();
    }
}

// The write that completes an insertion or removal: the header, with the file's marker
// back at ' '. That is one write, unless the image's marker is another byte (the file was
// opened with the marker of an interrupted update): then the marker follows.
void keyindex::endupdate() {
    writeheader();
    if (status_ == 0 && header_[1] != ' ') setmarker(' ');
}

// Appends the entry at the slot count and counts the slot in the image; the header goes
// to the file with the write that completes the operation, so the file's marker stays
// 'A' while entries are changed.
idxnode keyindex::newnode(const idxnode& entry) {
    status_ = 0;
    idxnode node = entry;
    node.self = slotcount();
    writenode(node);
    if (status_ != 0) {
        status_ += 7;
        return node;
    }
    setslotcount(storage::wrapadd(slotcount(), 1));
    return node;
}

idxnode keyindex::nextnode(idxnode node) {
    status_ = 0;
    if (node.next == kNone) {
        status_ = 1;
        return node;
    }
    return readnode(node.next);
}

idxnode keyindex::prevnode(idxnode node) {
    status_ = 0;
    if (node.prev == kNone) {
        status_ = 2;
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
    return stored_;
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
            if (status_ != 0 || --limit < 0) {
                status_ = 3;
                return node;
            }
        }
    } else {
        while (storage::keycmp(node.key, keylen_, key, len) != 0 && node.self != tail(b) &&
               node.next != kNone) {
            node = nextnode(node);
            if (status_ != 0 || --limit < 0) {
                status_ = 3;
                return node;
            }
        }
    }
    status_ = 0;
    if (node.self == tail(b)) status_ = 1;
    if (mode == 2) {
        if (!contains(node, key)) status_ = 2;
    } else if (storage::keycmp(node.key, keylen_, key, len) != 0) {
        status_ = 2;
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
        if (status_ != 0) return again;
        if (again.next == kNone) {
            status_ = 1;
            return again;
        }
        idxnode start = readnode(again.next);
        if (status_ != 0) return start;
        if (!view_.linked(start.self)) return walk(start, key, len, b, mode);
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
    status_ = 0;
    if (stop == tailb) status_ = 1;
    if (view_.compare(stop, key, len) != 0) status_ = 2;
    return node;
}

idxnode keyindex::find(const char* key, idxnode from, int16_t mode, int16_t cont) {
    size_t len = mode == 0 ? keylen_ : std::strlen(key);
    lastop_ = 3;
    status_ = 0;
    int b = static_cast<unsigned char>(key[0]);
    if (head(b) == kNone) {
        status_ = 3;
        return from;
    }
    if (viewed_ && mode != 2) return findviewed(key, len, b, from, mode, cont);

    idxnode node;
    if (cont == 0) {
        node = readnode(mode == 2 ? head(firstbucket()) : head(b));
    } else {
        node = readnode(from.self);
        if (status_ == 0) {
            node = nextnode(node);
            if (status_ == 1) return node;
        }
    }
    if (status_ != 0) {
        status_ = 3;
        return node;
    }
    return walk(node, key, len, b, mode);
}

idxnode keyindex::step(idxnode from, int16_t how) {
    lastop_ = 4;
    status_ = 0;
    idxnode node;
    switch (how) {
        case 0:
        case 1: {
            // An index without keys names no first or last entry.
            int b = how == 0 ? firstbucket() : lastbucket();
            if (b == 256 || b == -1) {
                status_ = 3;
                return from;
            }
            return readnode(how == 0 ? head(b) : tail(b));
        }
        case 2:
            node = nextnode(from);
            if (status_ != 3 && node.next == kNone) status_ = 1;
            return node;
        case 3:
            node = prevnode(from);
            if (status_ != 3 && node.prev == kNone) status_ = 1;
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
    for (int32_t limit = walklimit(); status_ == 0 && limit >= 0; --limit) {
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
