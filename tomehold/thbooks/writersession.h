// writersession: thbooks as a writer of the store. It holds a session on the store for thbooks
// as tomehold holds one for itself (storage/storelock.h), beside any other tomehold or thbooks:
// while a thcheck --repair has the store alone, the session is refused with the line that
// names it, and while the session lasts, a repair is refused. The store is opened as tomehold's
// start opens it: made when the folder has none, checked, and what a crash left repaired (each
// repair said).
//
// Every change thbooks makes goes through here, each one a change of the store that readers
// see whole or not at all. A book is stored through the book store's add, as tomehold's Add
// Books stores one: its record in the table before its keys go into the indexes; an import
// adds its books in groups, each made durable by one sync (commit) before any book of it is
// reported stored. A book is edited or deleted through the store's change and remove, whose
// journal keeps the book as before or as after whatever instant a crash comes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tomehold/store/bookrecord.h"
#include "tomehold/store/bookstore.h"

class writersession {
  public:
    writersession() = default;
    writersession(const writersession&) = delete;
    writersession& operator=(const writersession&) = delete;

    // Takes the store in the current folder; false, with the line to say (error), when it is
    // refused. repaired() tells what the open repaired, one line each. newsettings: the
    // session writes the settings anew, so a damaged TH.INI does not refuse it.
    bool open(bool newsettings = false);
    // The same, the repairs said on standard error, and the refusal too (then false).
    bool openandsay(bool newsettings = false);
    const std::string& error() const { return error_; }
    const std::vector<std::string>& repaired() const { return repaired_; }

    // The stored book whose ISBN (in any form, isbn.h), or title, is that of rec; -1 when
    // there is none.
    int32_t findisbn(const bookrecord& rec) { return store_.find(kIsbnField, rec); }
    int32_t findtitle(const bookrecord& rec) { return store_.find(kTitleField, rec); }
    // Every stored book whose field f (ISBN or title) is that of rec.
    std::vector<int32_t> findall(int f, const bookrecord& rec) { return store_.findall(f, rec); }
    // The store's settings (TH.INI), and them written (bookstore.h).
    const storesettings& settings() const { return store_.settings(); }
    bool setsettings(const storesettings& s, std::string* why) {
        return store_.setsettings(s, why);
    }
    // The records whose ISBN is not in digit form; the titles several books share.
    std::vector<namedrecord> notindigits() { return store_.notindigits(); }
    int32_t sharedtitles() { return store_.sharedtitles(); }
    // The stored record recno; false when there is none.
    bool read(int32_t recno, bookrecord& rec) { return store_.read(recno, rec); }
    // The live book whose ISBN is isbn (code page 437 bytes, as typed; any written form of
    // it or of its other form, isbn.h) into rec, and its record number; -1 when there is none.
    // named: the ISBN the index names the book by (its key without the padding), which a
    // change of the book is given.
    int32_t findbook(const std::string& isbn, bookrecord& rec, std::string* named = nullptr);
    // The live book of record recno into rec, and the ISBN it holds (its bytes without the
    // padding) into isbn; false when there is none.
    bool bookat(int32_t recno, bookrecord& rec, std::string* isbn);

    // Stores a book whose fields hold their texts (each NUL-terminated unless it fills its
    // field), durably before it returns unless adds are grouped; false, with the reason in
    // why, when it was not. recno, when given, takes the stored book's record number.
    bool add(bookrecord& rec, std::string* why, int32_t* recno = nullptr);
    // Adds from now on are a group, made durable by commit (the book store's S5).
    bool groupadds(std::string* why) { return store_.groupsyncs(true, why); }
    // The books added since the last commit made durable; false, with why, when the sync
    // failed.
    bool commit(std::string* why) { return store_.commit(why); }

    // The stored book of record recno, whose ISBN is isbn, changed to rec's fields, or
    // deleted (bookstore.h); what a full check repaired, when the record did not hold that
    // ISBN, said on standard error.
    bookstore::changed change(int32_t recno, const std::string& isbn, bookrecord& rec) {
        return said(store_.change(recno, isbn, rec));
    }
    bookstore::changed remove(int32_t recno, const std::string& isbn) {
        return said(store_.remove(recno, isbn));
    }

    // A transaction of the counter on the stored book of record recno, whose ISBN is isbn
    // (bookstore.h's transact): its counts and its record in the transactions table, one
    // unit.
    bookstore::transacted transact(int32_t recno, const std::string& isbn,
                                   const bookstore::transaction& t) {
        bookstore::transacted r = store_.transact(recno, isbn, t);
        said(r);
        return r;
    }

    // Gives the store up.
    void close() { store_.close(); }

  private:
    static bookstore::changed said(bookstore::changed c);

    bookstore store_;
    std::string error_;
    std::vector<std::string> repaired_;
};
