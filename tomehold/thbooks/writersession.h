// writersession: thbooks as the store's one writer. It holds the store for thbooks as
// tomehold holds it for itself (storage/storelock.h): while another program (a tomehold, a
// thcheck --repair) holds it, the session is refused with the line that names that program,
// and while the session lasts, they are refused. The store is opened as tomehold's start
// opens it: made when the folder has none, checked, and what a crash left repaired (each
// repair said).
//
// Every change thbooks makes goes through here. A book is stored through the book store's
// add, as tomehold's Add Books stores one: its record in the table and synced before its
// keys go into the indexes, so a book the session reported stored stays stored.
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
    // refused. repaired() tells what the open repaired, one line each.
    bool open();
    const std::string& error() const { return error_; }
    const std::vector<std::string>& repaired() const { return repaired_; }

    // The stored book whose ISBN, or title, is that of rec; -1 when there is none.
    int32_t findisbn(const bookrecord& rec) { return store_.find(kIsbnField, rec); }
    int32_t findtitle(const bookrecord& rec) { return store_.find(kTitleField, rec); }
    // The stored record recno; false when there is none.
    bool read(int32_t recno, bookrecord& rec) { return store_.read(recno, rec); }

    // Stores a book whose fields hold their texts (each NUL-terminated unless it fills its
    // field), durably before it returns; false, with the reason in why, when it was not.
    bool add(bookrecord& rec, std::string* why);

    // Gives the store up.
    void close() { store_.close(); }

  private:
    bookstore store_;
    std::string error_;
    std::vector<std::string> repaired_;
};
