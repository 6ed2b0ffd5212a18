/*
 * Works out how many records a dBASE III table holds, whatever its header counts, and reports what
 * keeps it from being sound. examine reads the header, limits the count to what fits the file,
 * moves the end forward over flagged records behind it and back over torn ones, then measures the
 * rest as the tail; each step builds on the numbers the one before left in the shape. scanrecords
 * needs such a shape: it walks the records once, marks the live ones and digests their index keys,
 * while tornwatch catches torn records followed by others.
 */
#include "storage/tableshape.h"

#include <algorithm>
#include <cstring>

#include "storage/indexfile.h"

namespace storage::check {

bool isflag(unsigned char c) {
    return c == dbf::kLive || c == dbf::kDeleted;
}

namespace {

bool allzero(const unsigned char* p, size_t n) {
    return std::all_of(p, p + n, [](unsigned char c) { return c == 0; });
}

// Zero bytes, or an end marker and zero bytes: what a file system or a copy leaves in a
// file made longer than its data.
bool blank(const unsigned char* p, size_t n) {
    // The test of n comes first because p[0] does not exist in an empty range, and n - 1 would
    // wrap round.
    return n == 0 || ((p[0] == 0 || p[0] == dbf::kEndMarker) && allzero(p + 1, n - 1));
}

}  // namespace

namespace {

// The header and the descriptors of a dBASE III table whose descriptors make its lengths;
// false, with the finding that says why, for any other file.
bool readheader(const datafile& file, tableshape* t, findings* out, const std::string& path) {
    switch (dbf::readlayout(file, &t->layout)) {
        case dbf::readresult::ok:
            break;
        case dbf::readresult::unreadable:
            out->add(kind::table_unreadable, path, -1, errortext(file.error()));
            return false;
        case dbf::readresult::shortheader:
            out->add(kind::table_header, path, -1, "the file is shorter than a table's header");
            return false;
        case dbf::readresult::badlength:
            out->add(kind::table_header, path, -1,
                     format("header length %lld does not fit the file", t->layout.headerlen()));
            return false;
        case dbf::readresult::noterminator:
            out->add(kind::table_header, path, -1, "no 0Dh after the field descriptors");
            return false;
    }
    if (t->layout.header[dbf::kVersion] != 3) {
        out->add(kind::table_header, path, -1,
                 format("version byte %02llXh, not a dBASE III table", t->layout.header[0]));
        return false;
    }
    if (const unsigned char e = t->layout.header[dbf::kEncryption]; e != 0) {
        out->add(kind::table_header, path, -1,
                 format("encryption byte %02llXh: the records are not plain fields", e));
        return false;
    }
    // Once this passes, the record length equals 1 plus the fields' lengths, so it is at least 1
    // and the divisions by it further on never meet zero.
    if (std::string fault = dbf::layoutfault(t->layout); !fault.empty()) {
        out->add(kind::table_header, path, -1, fault);
        return false;
    }
    return true;
}

// The records behind the counted ones, up to the last whose flag is a record's; and the
// last record there that is not blank (into dirty, -1 for none). A hole of a sparse file
// holds blank records only: it is skipped, not read.
bool findrecords(const datafile& file, tableshape* t, int64_t* dirty) {
    const int64_t reclen = t->layout.reclen();
    auto record = [&](int64_t r, const unsigned char* rec) {
        // The last flagged record sets the end, and those before it are kept whatever their flags:
        // with 10 counted and only record 12 flagged behind them, records becomes 13.
        if (isflag(rec[0])) t->records = r + 1;
        if (!blank(rec, static_cast<size_t>(reclen))) *dirty = r;
    };
    const int64_t piece = std::max<int64_t>(1, (int64_t(1) << 20) / reclen);
    for (int64_t r = t->records; r < t->whole;) {
        const int64_t data = file.dataafter(t->layout.recoffset(r));
        // Rounding down keeps the record in which the data begins: with a header of 353, records
        // of 338 and data at 4096, skip is 11, and record 11 is read though it starts in the hole.
        const int64_t skip = (data - t->layout.headerlen()) / reclen;
        if (skip > r) {
            r = std::min(skip, t->whole);
            continue;
        }
        const int64_t to = std::min(r + piece, t->whole);
        if (!dbf::eachrecord(file, t->layout, r, to, record)) return false;
        r = to;
    }
    return true;
}

// T5: the last records an append left torn are no records of the table; they go with the
// tail. Read from the end: the last record first (a sound table's only read here), then
// pieces twice as long each time, up to a mebibyte or so.
bool trimtorn(const datafile& file, tableshape* t) {
    const size_t reclen = t->layout.reclen();
    const int64_t most = std::max<int64_t>(1, (int64_t(1) << 20) / int64_t(reclen));
    std::vector<unsigned char> chunk;
    // The first piece must be a single record. behind is worked out once for a piece and can be
    // false only for the first, when the file ends with its last record; in later pieces a torn
    // record already stands behind, so its flag is there to read.
    for (int64_t per = 1; t->records > 0; per = std::min(per * 2, most)) {
        const int64_t from = std::max<int64_t>(0, t->records - per);
        const int64_t n = t->records - from;
        // The extra byte holds what follows the piece's last record, which tornrecord needs; the
        // read leaves it out when the file ends there.
        chunk.resize(static_cast<size_t>(n) * reclen + 1);
        const int64_t at = t->layout.recoffset(from);
        const bool behind = t->layout.recoffset(t->records) < t->size;
        if (!file.read(at, chunk.data(), chunk.size() - (behind ? 0 : 1))) return false;
        for (int64_t r = t->records - 1; r >= from; --r) {
            const size_t i = static_cast<size_t>(r - from) * reclen;
            const int next = r + 1 < t->records || behind ? chunk[i + reclen] : -1;
            if (!dbf::tornrecord(t->layout.recoffset(r), chunk.data() + i, reclen, next)) {
                // The first whole record from the end stops the search. Torn records further
                // forward stay counted here, since cutting at them would lose the whole ones
                // behind.
                return true;
            }
            t->records = r;
            ++t->torn;
        }
    }
    return true;
}

// The bytes after the records: where they begin, how many, whether they are the end
// marker alone or blank.
bool measuretail(const datafile& file, tableshape* t, int64_t dirty) {
    t->tailat = t->layout.recoffset(t->records);
    t->tail = t->size - t->tailat;
    const int64_t wholeend = t->layout.recoffset(t->whole);
    // These are the bytes behind the last whole record place, fewer than one record. The whole
    // places past the count were already judged by findrecords, through dirty.
    std::vector<unsigned char> rest(static_cast<size_t>(t->size - wholeend));
    if (!file.read(wholeend, rest.data(), rest.size())) return false;
    t->zerotail = t->tail > 1 && dirty < t->records && blank(rest.data(), rest.size());
    unsigned char last = 0;
    t->endmarker = t->tail == 1 && file.read(t->tailat, &last, 1) && last == dbf::kEndMarker;
    return true;
}

// What keeps a usable table from being a sound one.
void tablefindings(const tableshape& t, findings* out, const std::string& path) {
    if (const unsigned char b = t.layout.header[dbf::kTransaction]; b == 1) {
        out->add(kind::table_interrupted, path, -1, "an update was interrupted (byte 14 is 1)");
    } else if (b != 0) {
        out->add(kind::table_interrupted, path, -1,
                 format("transaction byte (14) %02llXh, neither 0 nor 1", b));
    }
    // Torn records are part of the tail, so this case comes first and the tail's own findings are
    // left out. The count is compared separately: with 10 counted and the last 2 torn, records is
    // 8 and both findings are added.
    if (t.torn > 0) {
        out->add(kind::table_torn, path, t.records,
                 t.torn == 1 ? std::string("torn: the disk took only part of its append")
                             : format("torn, and the %lld records after it: the disk took only "
                                      "part of their appends",
                                      t.torn - 1));
    } else if (t.tail == 0) {
        out->add(kind::table_endmarker, path, -1, "no end marker (1Ah) after the last record");
    } else if (!t.endmarker && t.tail < t.layout.reclen()) {
        out->add(kind::table_partial, path, t.records,
                 format("a partial record of %lld bytes after the last whole one", t.tail));
    } else if (!t.endmarker) {
        out->add(kind::table_tail, path, t.records,
                 format("%lld bytes after the last record hold no record", t.tail) +
                     (t.zerotail ? " (zero bytes)" : ""));
    }
    if (t.layout.count() != t.records) {
        out->add(kind::table_count, path, -1,
                 format("the header counts %lld records, the file holds %lld whole",
                        t.layout.count(), t.records));
    }
}

}  // namespace

tableshape examine(const datafile& file, findings* out, const std::string& path) {
    tableshape t;
    t.size = file.size();
    if (!readheader(file, &t, out, path)) return t;
    t.whole = t.layout.recordsin(t.size);
    // A negative count becomes 0 and one too large becomes whole: a header counting 12 in a file
    // with room for 10 starts at 10, and findrecords has nothing to read.
    t.records = std::clamp<int64_t>(t.layout.count(), 0, t.whole);
    int64_t dirty = -1;
    if (!findrecords(file, &t, &dirty) || !trimtorn(file, &t) || !measuretail(file, &t, dirty)) {
        out->add(kind::table_unreadable, path, -1, errortext(file.error()));
        return t;
    }
    t.usable = true;
    tablefindings(t, out, path);
    return t;
}

// The answer lags one record: a live record 7 with a blank end is reported by the call for record
// 8, when that one's flag is zero. The records must come in order without gaps, or last_ does not
// match and nothing is reported. The table's last record is never reported; trimtorn has judged
// it.
int64_t tornwatch::see(int64_t recno, const unsigned char* rec) {
    const int64_t torn = last_ == recno - 1 && blanklive_ && rec[0] == 0 ? last_ : -1;
    last_ = recno;
    blanklive_ = rec[0] == dbf::kLive && dbf::blankend(t_.recoffset(recno), rec, t_.reclen());
    return torn;
}

bool hasfield(const tableshape& t, const indexdesc& d) {
    return d.field >= 1 && d.field <= static_cast<int>(t.layout.fields.size());
}

// Two sums each take 8 bytes of every 16. A key of 20 bytes goes once through the loop, and its
// last 4 are mixed in with 12 zero bytes; the length in the starting value sets it apart from a
// key that really ends in those zeros. Words are read in the machine's byte order, and different
// keys may share a digest.
uint64_t keydigest(const char* key, size_t keylen) {
    constexpr uint64_t kOdd1 = 0xFF51AFD7ED558CCDull, kOdd2 = 0xC4CEB9FE1A85EC53ull;
    uint64_t a = 0x9E3779B97F4A7C15ull ^ keylen, b = 0x2545F4914F6CDD1Dull;
    size_t i = 0;
    for (; i + 16 <= keylen; i += 16) {
        uint64_t w0, w1;
        std::memcpy(&w0, key + i, 8);
        std::memcpy(&w1, key + i + 8, 8);
        a = (a ^ w0) * kOdd1;
        b = (b ^ w1) * kOdd2;
    }
    unsigned char rest[16] = {};
    for (size_t j = 0; i + j < keylen; ++j) rest[j] = static_cast<unsigned char>(key[i + j]);
    uint64_t w0, w1;
    std::memcpy(&w0, rest, 8);
    std::memcpy(&w1, rest + 8, 8);
    a = (a ^ w0) * kOdd1;
    b = (b ^ w1) * kOdd2;
    uint64_t h = a ^ ((b << 31) | (b >> 33));
    h ^= h >> 33;
    h *= kOdd1;
    return h ^ (h >> 33);
}

bool scanrecords(const datafile& file, const tableshape& t, const std::string& path,
                 const storedesc* keysof, liverecords* live, findings* found) {
    // One bit for each record, rounded up to whole words: 65 records take 2. bits and keys start
    // afresh here, while count goes on from what the caller passes in.
    live->bits.assign(static_cast<size_t>((t.records + 63) / 64), 0);
    live->keys.assign(keysof != nullptr ? keysof->indexes.size() : 0, {});
    for (size_t x = 0; x < live->keys.size(); ++x) {
        // An index whose field the table lacks keeps an empty list, which the scan below skips, so
        // recordkey is never asked for a missing field.
        if (hasfield(t, keysof->indexes[x])) live->keys[x].assign(size_t(t.records), 0);
    }
    tornwatch torn(t.layout);
    auto record = [&](int64_t recno, const unsigned char* rec) {
        if (const int64_t r = torn.see(recno, rec); r >= 0) {
            // Record r was counted live one call earlier, so that is undone: for r = 70, bit 6 of
            // word 1 is cleared. Its key digest stays, so a digest means something only where the
            // bit is set.
            --live->count;
            live->bits[static_cast<size_t>(r) / 64] &= ~(uint64_t(1) << (r % 64));
            found->add(kind::table_torn, path, r,
                       "torn: the disk took only part of its append (marked deleted)");
        }
        if (rec[0] == dbf::kLive) {
            ++live->count;
            live->set(recno);
            for (size_t x = 0; x < live->keys.size(); ++x) {
                if (live->keys[x].empty()) continue;
                const indexdesc& d = keysof->indexes[x];
                // keydigest reads keylen bytes from this buffer, so an index's key length must not
                // exceed 256.
                char key[256];
                recordkey(t.layout, rec, d.field, d.keylen, key);
                live->keys[x][size_t(recno)] = keydigest(key, d.keylen);
            }
        } else if (rec[0] != dbf::kDeleted) {
            found->add(kind::table_flag, path, recno,
                       format("flag byte %02llXh is neither ' ' nor '*'", rec[0]));
        }
    };
    if (!dbf::eachrecord(file, t.layout, t.records, record)) {
        found->add(kind::table_unreadable, path, -1, errortext(file.error()));
        return false;
    }
    return true;
}

}  // namespace storage::check
