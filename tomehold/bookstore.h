// bookstore: the books of the program, one record each in the table TH.DBF, with two index
// files beside it, Th.001 on the ISBN and Th.002 on the title, kept in step with the table
// and used to refuse a book whose ISBN or title is already stored. All three live in the
// current directory. Adding is the only change the program makes to them.
//
// The store needs no screen: what it has to tell comes back as text in its results, and
// the program decides how to show it.
#pragma once

#include <cstdint>
#include <memory>

#include "storage/dbtable.h"
#include "storage/keyindex.h"
#include "tomehold/bookrecord.h"

// The file names of the store, in the current directory.
inline constexpr const char* kTableName = "th";  // TH.DBF
inline constexpr const char* kIsbnIndexName = "Th.001";
inline constexpr const char* kTitleIndexName = "Th.002";
inline constexpr uint8_t kIsbnKeyLen = 15;
inline constexpr uint8_t kTitleKeyLen = 60;

class bookstore {
  public:
    static constexpr int kTextMax = 160;

    // The outcome of open: ok, or the text to print on standard output before the program
    // ends with exit status 1.
    struct opening {
        bool ok = false;
        char text[kTextMax] = {};
    };
    // The outcome of add: stored is 1 when the book was stored, 0 when it was not; text is
    // what to show the user about a book not stored, empty when there is nothing to show
    // (an empty ISBN or title).
    struct adding {
        int16_t stored = 0;
        char text[kTextMax] = {};
    };

    bookstore() = default;
    ~bookstore();
    bookstore(const bookstore&) = delete;
    bookstore& operator=(const bookstore&) = delete;

    // Opens the three files, creating those that are missing. On failure nothing is left
    // open.
    opening open();
    // Closes the title index, then the ISBN index, then the table.
    void close();

    // Stores a book whose fields hold the typed texts (each NUL-terminated unless it fills
    // its field), padding the record in place.
    adding add(bookrecord& rec);
    // The number of books: the ISBN index's key count; 0 while the store is not open.
    int32_t count() const;

  private:
    bool openindex(std::unique_ptr<keyindex>& index, const char* which, opening& r);
    bool write(bookrecord& rec, adding& r);

    std::unique_ptr<keyindex> titleindex;
    std::unique_ptr<keyindex> isbnindex;
    std::unique_ptr<dbtable> booktable;
};
