// isbn: a book's ISBN read from what a shop types, scans or imports, the one rule for the form's
// Accept, the store's add and change and every command of thbooks.
//
// A text of digits with hyphens or spaces anywhere, and an X (or x) as the check character of
// an ISBN-10, that holds 10 or 13 digits is an ISBN. Its check digit must be right (ISBN-10:
// the digits weighted 10 down to 1 sum to a multiple of 11, X standing for 10; ISBN-13: the
// digits weighted 1, 3, 1, ... sum to a multiple of 10), and it is stored as its digits alone,
// so that every way of writing it is one key and an ISBN-13 with its four hyphens fits the
// 15-character field. Any other text (a shop's own number for a book without an ISBN; 9 or 11
// digits) is kept as typed.
//
// An ISBN-10 and the ISBN-13 it becomes (978, its first nine digits, a new check digit) are
// one book: a look-up tries both. Stores made before keep ISBNs with hyphens as they were
// typed; a look-up finds those too, through the index alone (findisbn).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "storage/keyindex.h"
#include "tomehold/store/bookrecord.h"

// The characters of an ISBN-13 with its four hyphens: what the Add Books form's field takes.
inline constexpr int kHyphenatedIsbn = 17;

enum class isbnkind : uint8_t {
    text,        // not an ISBN: kept as typed
    isbn10,      // ten digits, the last maybe X, with a right check digit
    isbn13,      // thirteen digits with a right check digit
    wrongcheck,  // ten or thirteen digits whose check digit is wrong
};

struct isbnread {
    isbnkind kind = isbnkind::text;
    // isbn10, isbn13, wrongcheck: the digits alone, an ISBN-10's check X in capitals.
    std::string digits;
    // wrongcheck: the check character the other digits need ('0' to '9', or 'X').
    char shouldbe = 0;
};

// Reads a typed text (code page 437 bytes; spaces before and after it are part of the rule's
// "spaces anywhere").
isbnread readisbn(std::string_view typed);

// The check character of the first nine digits of an ISBN-10 ('0' to '9' or 'X'), of the first
// twelve of an ISBN-13 ('0' to '9').
char isbn10check(std::string_view nine);
char isbn13check(std::string_view twelve);
// The other form of a valid ISBN's digits: an ISBN-10's ISBN-13; an ISBN-13's ISBN-10 when it
// begins 978 (one beginning 979 has none); "" otherwise.
std::string otherisbnform(std::string_view digits);

// Whether a stored ISBN text reads as ten or thirteen digits but is not its digits alone
// (hyphens or spaces in it): what the digit rewrite changes when its check digit is right.
bool notindigitform(std::string_view stored);
// The same whatever its check digit: a key only the search of every written form finds by its
// digits.
bool separatedisbn(std::string_view stored);

// Whether a stored ISBN text (padded or not) holds the book of a typed one, as findisbn finds
// it: the same text, or the same digits in either form.
bool sameisbn(std::string_view stored, std::string_view typed);

// "ISBN 978-84-9759-245-2: the check digit should be 1", the refusal of a wrong check digit.
std::string wrongcheckwords(std::string_view typed, char shouldbe);

// The ISBN field of rec set from a typed text (code page 437 bytes, any length; trailing spaces
// are the field's padding): an ISBN as its digits alone, any other text as typed, zero bytes
// after it. False, with the reason and the field left as it was, for a wrong check digit or a
// text that is not an ISBN and longer than the field ("ISBN is too long: 16 characters, at most
// 15 fit"); never cut.
bool setisbn(bookrecord& rec, std::string_view typed, std::string* why);

// The record's ISBN as the store keeps it: a field that reads as an ISBN becomes its digits
// alone; any other text stays. bookfault has refused a wrong check digit before.
void storedisbnform(bookrecord& rec);

// An entry of an index found by a search, with the status of the search that found it (0 or
// 1, as the store's duplicate text gives it).
struct indexentry {
    idxnode node;
    int16_t status;
};
// The entries whose key is key (keylen bytes, as the index holds it), in key order; those
// already in out are not added again.
void findkey(keyindex& index, std::string_view key, std::vector<indexentry>& out);
// The entries of an ISBN index (keys of keylen bytes, padded with spaces) for a typed text: its
// key as typed; for ten or thirteen digits (a wrong check digit too, so an older store's book is
// still found as typed) every key that holds those digits with hyphens or spaces anywhere; and
// the same for the other form of a valid ISBN. Searches of the index alone, no walk of every
// key: each step asks whether any key begins with the text so far. Each entry once, in the
// order found. Without writtenforms, for an index known to hold no separatedisbn key, only
// the keys as typed, of the digits and of the other form are looked up, three searches.
std::vector<indexentry> findisbn(keyindex& index, std::string_view typed, int keylen,
                                 bool writtenforms = true);
