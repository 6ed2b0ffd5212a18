// What the crash tests share: the books they add, and the check after a restart that every
// book whose add had returned is still there.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "storage/datafile.h"
#include "storage/dbtable.h"
#include "storage/indexfile.h"
#include "storage/keyindex.h"
#include "storage/storecheck.h"
#include "storage/storeseal.h"
#include "tests/tomehold/crash_books.h"
#include "tomehold/store/bookstore.h"

namespace crash_test {

// The record number an index holds for a key, or -1.
inline int32_t lookup(keyindex& k, const std::string& key) {
    idxnode n = k.find(key.c_str(), idxnode{}, 0, 0);
    return k.getstatus() <= 1 ? n.recno : -1;
}

// The kinds of damage a start-up line says it repaired, numbers left out: "TH.DBF: a
// partial record of N bytes cut", "Th.002: an insertion was interrupted (marker 'A')".
inline std::vector<std::string> repairkinds(const std::string& line) {
    std::string s = line.rfind("tomehold: ", 0) == 0 ? line.substr(10) : line;
    const size_t colon = s.find(':');
    std::string plain = s.substr(0, colon);
    for (size_t i = plain.size(); i < s.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(s[i]))) {
            if (plain.empty() || plain.back() != 'N') plain += 'N';
        } else {
            plain += s[i];
        }
    }
    std::vector<std::string> kinds;
    const std::string file = plain.substr(0, plain.find(':'));
    size_t rep = plain.find("repaired: ");
    if (rep != std::string::npos) {
        std::string items = plain.substr(rep + 10);
        for (size_t at = 0; at <= items.size();) {
            size_t comma = items.find(", ", at);
            kinds.push_back(file + ": " + items.substr(at, comma - at));
            if (comma == std::string::npos) break;
            at = comma + 2;
        }
    } else {
        kinds.push_back(plain.substr(0, plain.find(';')));
    }
    return kinds;
}

// Whether the store in the current directory holds a book of this ISBN, in its table or
// either index.
inline bool holdsany(const std::pair<std::string, std::string>& book) {
    keyindex isbns(kIsbnIndexName, kIsbnKeyLen), titles(kTitleIndexName, kTitleKeyLen);
    if (lookup(isbns, padded(book.first, kIsbnKeyLen)) >= 0) return true;
    if (lookup(titles, padded(book.second, kTitleKeyLen)) >= 0) return true;
    dbtable table(kTableName, 0, 8192);
    for (int32_t r = 0; r < table.reccount(); ++r) {
        std::unique_ptr<char[]> f(table.getfield(r, 1));
        if (f && padded(book.first, 15) == f.get() && !table.isdeleted(r)) return true;
    }
    return false;
}

// Each live record of the store in the current directory, in record order, to each(recno,
// rec), after a check that both indexes find it under its ISBN and its title.
template <typename F>
void eachlivebook(F&& each) {
    dbtable table(kTableName, 0, 8192);
    keyindex isbns(kIsbnIndexName, kIsbnKeyLen), titles(kTitleIndexName, kTitleKeyLen);
    for (int32_t r = 0; r < table.reccount(); ++r) {
        bookrecord rec;
        table.readrec(r, rec.bytes);
        if (table.getstatus() != dbtable::kStatusOk) continue;
        const std::string isbn(rec.bytes, kIsbnKeyLen), title(rec.bytes + 15, kTitleKeyLen);
        EXPECT_EQ(lookup(isbns, isbn), r) << "the ISBN index on " << isbn;
        EXPECT_EQ(lookup(titles, title), r) << "the title index on " << title;
        each(r, rec);
    }
}

// A record's bytes for a failure's text, each zero byte as '~'.
inline std::string shown(const bookrecord& rec) {
    std::string s(rec.bytes, kBookRecordLen);
    for (char& c : s)
        if (c == 0) c = '~';
    return s;
}

// Every live record of the store in the current directory is exactly one of the books given,
// as an add stores it (recordof, its fields completed): none torn, none with a part blank
// that the book has.
inline void eachliveiswhole(const std::set<std::pair<std::string, std::string>>& known) {
    std::map<std::string, bookrecord> byisbn;
    for (const auto& book : known) {
        bookrecord r = recordof(book);
        for (int f = 0; f < kBookFields; ++f) completefield(r, f);
        byisbn[padded(book.first, kIsbnKeyLen)] = r;
    }
    dbtable table(kTableName, 0, 8192, true);
    for (int32_t r = 0; r < table.reccount(); ++r) {
        bookrecord rec;
        table.readrec(r, rec.bytes);
        if (table.getstatus() != dbtable::kStatusOk) continue;
        auto it = byisbn.find(std::string(rec.bytes, kIsbnKeyLen));
        EXPECT_TRUE(it != byisbn.end() &&
                    std::memcmp(it->second.bytes, rec.bytes, kBookRecordLen) == 0)
            << "live record " << r << " is no book as stored: " << shown(rec);
    }
}

// The records of the table in the current directory flagged deleted.
inline int32_t deletedrecords() {
    dbtable table(kTableName, 0, 8192, true);
    int32_t n = 0;
    for (int32_t r = 0; r < table.reccount(); ++r) n += table.isdeleted(r);
    return n;
}

// Gives each file of the store in the current directory the seal a clean close would have
// given it as it is now (storage/datafile.h: its modification time's nanoseconds, from its
// header and length; the table's also from its deleted records), as if it were exactly as
// the program left it: the start-up then takes its trusted path. A file shorter than its
// header is left as it is.
inline void sealasleft() {
    const int32_t deleted = deletedrecords();
    const std::pair<const char*, size_t> files[] = {{kTableFile, storage::dbf::kHeaderSize},
                                                    {kIsbnIndexName, storage::kIndexHeader},
                                                    {kTitleIndexName, storage::kIndexHeader}};
    for (const auto& [name, header] : files) {
        storage::datafile f;
        std::vector<unsigned char> h(header);
        if (!f.open(name, true) || !f.read(0, h.data(), h.size())) continue;
        const uint64_t seal = name == files[0].first ? storage::dbf::tableseal(h.data(), deleted)
                                                     : storage::digest(h.data(), h.size());
        EXPECT_TRUE(f.seal(seal)) << name;
    }
}

// After a restart in the current directory (with the files' seals kept when `sealed`): the
// start-up repairs what it finds; then the checker finds nothing, every book of `stored` is
// in the table and in both indexes under its record, and one more book is taken. Returns
// the lines the start-up said.
inline std::vector<std::string> restartandcheck(
    const std::set<std::pair<std::string, std::string>>& stored, int run, bool sealed = false) {
    if (sealed) sealasleft();
    std::vector<std::string> said;
    {
        bookstore s;
        bookstore::opening r = s.open();
        EXPECT_TRUE(r.ok) << r.text;
        said = r.repaired;
    }
    std::vector<storage::finding> found = storage::checkall(bookstoredesc());
    for (const storage::finding& f : found) ADD_FAILURE() << "after the start-up: " << f.line();
    // The start-up's clean close sealed the store: an open now takes each index's key order
    // from its order file (the one the crash left beside it, or the one the close wrote
    // again), and finds every book through it.
    EXPECT_TRUE(storage::storesealed(bookstoredesc())) << "the start-up's close seals the store";
    {
        bookstore s;
        EXPECT_TRUE(s.open().ok);
        for (const auto& book : stored) {
            const bookrecord r = recordof(book);
            const int32_t a = s.find(kIsbnField, r);
            EXPECT_GE(a, 0) << "not found through the ISBN key order: " << book.first;
            EXPECT_EQ(s.find(kTitleField, r), a) << "the key orders disagree on " << book.first;
        }
    }
    {
        dbtable table(kTableName, 0, 8192);
        keyindex isbns(kIsbnIndexName, kIsbnKeyLen), titles(kTitleIndexName, kTitleKeyLen);
        for (const auto& [isbn, title] : stored) {
            int32_t a = lookup(isbns, padded(isbn, kIsbnKeyLen));
            int32_t b = lookup(titles, padded(title, kTitleKeyLen));
            EXPECT_GE(a, 0) << "lost from the ISBN index: " << isbn;
            EXPECT_EQ(a, b) << "the indexes disagree on " << isbn;
            if (a < 0) continue;
            std::unique_ptr<char[]> f(table.getfield(a, 1));
            EXPECT_TRUE(f && padded(isbn, 15) == f.get()) << "record " << a << " is not " << isbn;
        }
    }
    bookstore s;
    EXPECT_TRUE(s.open().ok);
    bookrecord more = recordof(nthbook(run, 99999999));
    bookstore::adding a = s.add(more);
    EXPECT_EQ(a.stored, 1) << "a book after the restart: " << a.text;
    return said;
}

}  // namespace crash_test
