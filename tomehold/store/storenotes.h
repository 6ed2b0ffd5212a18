// storenotes: what tomehold's start and thcheck say of a store besides its damage, once, in a
// line, for the shop to act on: ISBNs that a store made before keeps with hyphens or spaces
// (found as typed and by their digits, but by every written form only once rewritten). Titles
// several books share while the editions setting is off are the check's own finding
// (storage/storedesc.h index_duplicate), said with both books kept.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "storage/keyindex.h"

// An entry of an index: the record it names and its key (without the padding).
struct namedrecord {
    int32_t recno;
    std::string key;
    bool operator<(const namedrecord& o) const { return recno < o.recno; }
};
// What the ISBN index at indexpath (keys of keylen bytes) holds of ISBNs not in digit form,
// read from every entry of the file, for reading only.
struct isbnscan {
    bool read = false;  // the file could be read
    // The entries whose keys are ISBNs not in digit form (isbn.h notindigitform), in record
    // order: what `thbooks rewrite isbns` rewrites.
    std::vector<namedrecord> notindigits;
    // Whether any key is one only the search of every written form finds by its digits
    // (isbn.h separatedisbn, a wrong check digit too).
    bool separated = false;
};
isbnscan scanisbns(const char* indexpath, size_t keylen);
// The titles (keys) that more than one entry of a title index holds. Walks every entry.
int32_t sharedkeycount(keyindex& titles);

// The command that rewrites stored ISBNs to their digits.
inline constexpr const char* kRewriteCommand = "thbooks rewrite isbns";

// The line for this count (none for 0): "12 stored ISBNs are not in digit form; `thbooks
// rewrite isbns` rewrites them to their digits".
std::vector<std::string> storenotes(int32_t notindigits);
