#include "storage/memofile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "storage/bytes.h"
#include "storage/dbase4.h"
#include "storage/dbtable.h"
#include "storage/foxpro.h"

/*
** Memo file format (dBASE III, .dbt). The file is a row of 512-byte blocks, numbered from 0.
**
** Block 0, the header:
**      0     4  the number of the next free block, where the next text is appended
**               (little-endian)
**      4    12  reserved, 0
**     16     1  version, 03h
**     17   495  reserved (dBASE leaves whatever its buffer held)
**
** A text starts at the first byte of its block (block x 512) and runs over as many
** following blocks as it needs; it ends at the byte 1Ah (dBASE writes two, 1Ah 1Ah). So a
** text never holds a 1Ah, and its length is not stored. Texts are only ever appended at
** the next free block, which then moves past the text's last block; a memo field that is
** written again gets a new text, and the old one stays unreferenced in the file. The last
** block of the file may be short (some programs do not pad it). The memo field of the table
** holds the first block's number (storage/dbvalue.cpp).
*/

namespace storage::dbf {

namespace {

constexpr unsigned char kEndMark = 0x1A;
constexpr int kVersionAt = 16;

bool exists(const std::string& path) {
    datafile probe;
    return probe.open(path.c_str(), false);
}

}  // namespace

std::string memofile::besidetable(const char* tablepath) {
    return besidetable(tablepath, memoformat::dbase3);
}

std::string memofile::besidetable(const char* tablepath, memoformat format) {
    std::string path = tablepath;
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    std::string ext;
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        ext = path.substr(dot + 1);
        path.erase(dot);
    }
    const bool lower = !ext.empty() && std::islower(static_cast<unsigned char>(ext[0]));
    const char* memoext = format == memoformat::foxpro ? "fpt" : "dbt";
    std::string out = path + '.';
    for (const char* c = memoext; *c != '\0'; ++c) {
        out += lower ? *c : static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    }
    return out;
}

memofile::memofile(const dbtable& table)
    : format_(memoformatof(formatof(table.version()))), readingonly_(table.readingonly()) {
    path_ = besidetable(table.filename(), format_);
    if (!exists(path_)) {
        // The other case, where the table and its memo file were named by different hands.
        std::string other = path_;
        const bool lower = std::islower(static_cast<unsigned char>(other.back()));
        for (size_t i = other.size() - 3; i < other.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(other[i]);
            other[i] = static_cast<char>(lower ? std::toupper(c) : std::tolower(c));
        }
        if (exists(other)) path_ = other;
    }
    open(readingonly_);
}

memofile::memofile(exactpath_t, const char* path, memoformat format, bool readingonly)
    : path_(path), format_(format), readingonly_(readingonly) {
    open(readingonly_);
}

// For reading and writing where that is allowed and possible, else for reading only.
bool memofile::open(bool readingonly) {
    const bool writes = !readingonly && format_ == memoformat::dbase3;
    if (!(writes && file_.open(path_.c_str(), true)) &&
        !((!writes || cannotwrite(file_.error())) && file_.open(path_.c_str(), false))) {
        syserr_ = file_.error();
        return false;
    }
    return loadheader();
}

bool memofile::loadheader() {
    // The header's numbers: the next free block and, but in dBASE III's layout, the block
    // size.
    unsigned char head[24] = {};
    const size_t need = format_ == memoformat::dbase3 ? 4 : format_ == memoformat::foxpro ? 8 : 22;
    if (!file_.read(0, head, need)) {
        syserr_ = file_.error();
        file_.close();
        return false;
    }
    switch (format_) {
        case memoformat::dbase3:
            next_ = get32(head);
            blocksize_ = kBlockSize;
            break;
        case memoformat::dbase4:
            next_ = get32(head);
            blocksize_ = dbase4blocksize(head);
            break;
        case memoformat::foxpro:
            next_ = foxpronextblock(head);
            blocksize_ = foxproblocksize(head);
            break;
    }
    return true;
}

bool memofile::create() {
    if (readingonly_ || format_ != memoformat::dbase3) {
        syserr_ = EACCES;
        return false;
    }
    if (!file_.create(path_.c_str())) {
        syserr_ = file_.error();
        return false;
    }
    unsigned char head[kBlockSize] = {};
    put32(head, 1);
    head[kVersionAt] = 3;
    if (!file_.write(0, head, sizeof head)) {
        syserr_ = file_.error();
        file_.close();
        return false;
    }
    next_ = 1;
    return true;
}

bool memofile::create(dbtable& table) {
    if (table.readingonly()) {
        syserr_ = EACCES;
        return false;
    }
    path_ = besidetable(table.filename());
    format_ = memoformat::dbase3;
    readingonly_ = false;
    if (!create()) return false;
    table.setversion(kVersionMemo);
    return table.getstatus() == dbtable::kStatusOk;
}

// Past the end of the file when another program's header lags behind it.
int32_t memofile::nextblock() const {
    const int64_t end = (file_.size() + kBlockSize - 1) / kBlockSize;
    return static_cast<int32_t>(std::clamp<int64_t>(std::max<int64_t>(next_, end), 1, INT32_MAX));
}

valuestatus memofile::read(int32_t block, std::string* out) const {
    out->clear();
    if (!file_.isopen()) return nomemofile;
    if (format_ == memoformat::dbase4)
        return readdbase4memo(file_, block, blocksize_, out, &syserr_);
    if (format_ == memoformat::foxpro)
        return readfoxpromemo(file_, block, blocksize_, out, &syserr_);
    const int64_t start = static_cast<int64_t>(block) * kBlockSize;
    if (block < 1 || start >= file_.size()) return memodamaged;
    std::vector<unsigned char> chunk(kBlockSize);
    for (int64_t at = start; at < file_.size(); at += kBlockSize) {
        const size_t n = static_cast<size_t>(std::min<int64_t>(kBlockSize, file_.size() - at));
        if (!file_.read(at, chunk.data(), n)) {
            syserr_ = file_.error();
            return memofailed;
        }
        const unsigned char* end =
            static_cast<const unsigned char*>(std::memchr(chunk.data(), kEndMark, n));
        out->append(reinterpret_cast<const char*>(chunk.data()),
                    end != nullptr ? static_cast<size_t>(end - chunk.data()) : n);
        if (end != nullptr) return ok;
    }
    return memodamaged;  // no end mark before the end of the file
}

valuestatus memofile::append(std::string_view text, int32_t* block) {
    if (!file_.isopen()) return nomemofile;
    if (!canwrite()) {
        syserr_ = EACCES;
        return readonly;
    }
    if (text.find(static_cast<char>(kEndMark)) != std::string_view::npos) return notvalue;
    const int64_t first = nextblock();
    const int64_t blocks = (static_cast<int64_t>(text.size()) + 2 + kBlockSize - 1) / kBlockSize;
    if (first + blocks > INT32_MAX) return toolong;
    std::vector<unsigned char> data(static_cast<size_t>(blocks) * kBlockSize, 0);
    std::memcpy(data.data(), text.data(), text.size());
    data[text.size()] = kEndMark;
    data[text.size() + 1] = kEndMark;
    unsigned char head[4];
    put32(head, static_cast<int32_t>(first + blocks));
    // The text first, then the header: a text without a header that names it is only
    // unused space.
    if (!file_.write(first * kBlockSize, data.data(), data.size()) ||
        !file_.write(0, head, sizeof head)) {
        syserr_ = file_.error();
        return memofailed;
    }
    next_ = static_cast<int32_t>(first + blocks);
    *block = static_cast<int32_t>(first);
    return ok;
}

}  // namespace storage::dbf
