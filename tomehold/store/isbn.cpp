/*
 * Reads typed or stored ISBN text into bare digits, checks the last digit, and finds index entries
 * under the forms a book may be stored in. Storing, comparing and searching all branch on the kind
 * that readisbn gives. A valid ISBN is stored as digits alone, a wrong check digit is refused, and
 * other text is kept as typed. findisbn gathers its entries through findkey, directly or by way of
 * formsearch.
 */
#include "tomehold/store/isbn.h"

#include <cstring>

namespace {

bool isdigit(char c) {
    return c >= '0' && c <= '9';
}

std::string_view withoutpadding(std::string_view t) {
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    return t;
}

// The caller makes sure that text fits the field, since its full length is copied. The zero bytes
// clear what a longer earlier value would leave behind.
void putisbn(bookrecord& rec, std::string_view text) {
    const bookfield& d = bookfields[kIsbnField];
    std::memset(rec.bytes + d.offset, 0, size_t(d.width));
    std::memcpy(rec.bytes + d.offset, text.data(), text.size());
}

// The whole-key search, from the start or on after from; an equal key was found with status 0
// (more entries of its bucket follow) or 1 (its bucket's last).
bool found(int16_t status) {
    return status == keyindex::kStatusOk || status == keyindex::kStatusEnd;
}

// The search for the written forms of one ISBN's digits: a walk of the key's places, each
// taking a separator (space, hyphen) or the next digit, going on only where some key of the
// index begins with the text so far. The lowest such key tells which next characters can be
// passed over without a search: none below its own can follow.
class formsearch {
  public:
    formsearch(keyindex& index, int keylen, std::vector<indexentry>& out)
        : index_(index), keylen_(size_t(keylen)), out_(out) {}

    void run(std::string_view digits) {
        digits_ = digits;
        std::string prefix;
        idxnode none;
        none.key[0] = 0;  // below every character: each is searched for
        step(prefix, 0, none);
    }

  private:
    // The prefix holds digits_[0, used); low is the lowest key that begins with it.
    void step(std::string& prefix, size_t used, const idxnode& low) {
        if (prefix.size() == keylen_) return whole(prefix);
        // A separator is tried only while the remaining digits still fit after it: with a key of
        // 14 and 10 digits, at most four places hold separators. Once the digits are used up,
        // separators alone fill the rest, which covers padding.
        const size_t room = keylen_ - prefix.size(), need = digits_.size() - used;
        char next[5];
        int n = 0;
        if (room > need) {
            next[n++] = ' ';
            next[n++] = '-';
        }
        if (need > 0) {
            next[n++] = digits_[used];
            if (digits_[used] == 'X') next[n++] = 'x';
        }
        const auto lowest = static_cast<unsigned char>(low.key[prefix.size()]);
        for (int i = 0; i < n; ++i) {
            const auto c = static_cast<unsigned char>(next[i]);
            if (c < lowest) continue;
            prefix.push_back(next[i]);
            const size_t nowused = isdigit(next[i]) || c == 'X' || c == 'x' ? used + 1 : used;
            // low itself begins with the longer prefix and is still the lowest key that does, so
            // no search is needed.
            if (c == lowest) {
                step(prefix, nowused, low);
            } else {
                // Searches by prefix; the status must be read before the recursion, whose own
                // searches replace it.
                idxnode m = index_.find(prefix.c_str(), idxnode{}, 1, 0);
                if (found(index_.getstatus())) step(prefix, nowused, m);
            }
            // One string serves the whole recursion, so each try takes its character off again.
            prefix.pop_back();
        }
    }

    void whole(const std::string& key) { findkey(index_, key, out_); }

  private:
    keyindex& index_;
    size_t keylen_;
    std::vector<indexentry>& out_;
    std::string_view digits_;
};

}  // namespace

// Appends the entries whose key equals key, searching on from the last one found to reach
// duplicates. An entry already in out, known by its self, is not added twice, so one list can
// collect several searches.
void findkey(keyindex& index, std::string_view key, std::vector<indexentry>& out) {
    const std::string k(key);
    idxnode n = index.find(k.c_str(), idxnode{}, 0, 0);
    // The key count bounds the loop, so it ends even if the searches keep giving equal keys.
    for (int32_t left = index.keycount(); left > 0 && found(index.getstatus()); --left) {
        if (std::memcmp(n.key, k.data(), k.size()) != 0) break;
        bool seen = false;
        for (const indexentry& e : out) seen = seen || e.node.self == n.self;
        if (!seen) out.push_back({n, index.getstatus()});
        if (index.getstatus() == keyindex::kStatusEnd) break;
        idxnode after = index.find(k.c_str(), n, 0, 1);
        if (after.self == n.self) break;
        n = after;
    }
}

// Weights run from 10 down to 2: 030640615 sums to 130, 130 % 11 is 9, and 11 - 9 gives 2. The
// outer % 11 turns 11 into 0, and 10 is written X. Only the first nine characters are read, and
// they must be digits.
char isbn10check(std::string_view nine) {
    int sum = 0;
    for (int i = 0; i < 9; ++i) sum += (10 - i) * (nine[size_t(i)] - '0');
    const int c = (11 - sum % 11) % 11;
    return c == 10 ? 'X' : char('0' + c);
}

// Weights alternate between 1 and 3: 978030640615 sums to 93, so the check digit is 10 - 3 = 7.
// The outer % 10 turns 10 into 0.
char isbn13check(std::string_view twelve) {
    int sum = 0;
    for (int i = 0; i < 12; ++i) sum += (i % 2 == 0 ? 1 : 3) * (twelve[size_t(i)] - '0');
    return char('0' + (10 - sum % 10) % 10);
}

// Spaces and hyphens are skipped wherever they stand. A wrong check digit still returns the
// digits, with the right one in shouldbe; other failures return before digits is set.
isbnread readisbn(std::string_view typed) {
    isbnread r;
    std::string d;
    for (char c : typed) {
        if (c == ' ' || c == '-') continue;
        if (!d.empty() && d.back() == 'X') return r;  // the X is the last character or none
        if (isdigit(c)) {
            d += c;
        } else if (c == 'X' || c == 'x') {
            d += 'X';
        } else {
            return r;
        }
    }
    char check;
    if (d.size() == 10) {
        check = isbn10check(d);
    } else if (d.size() == 13 && d.back() != 'X') {
        check = isbn13check(d);
    } else {
        return r;
    }
    if (d.find('X') < d.size() - 1) return r;
    r.kind = d.back() != check ? isbnkind::wrongcheck
             : d.size() == 10  ? isbnkind::isbn10
                               : isbnkind::isbn13;
    if (r.kind == isbnkind::wrongcheck) r.shouldbe = check;
    r.digits = std::move(d);
    return r;
}

// The check digit is worked out anew, since the two forms weigh their digits differently:
// 0306406152 becomes 9780306406157. Thirteen digits that do not begin with 978 have no ten-digit
// form and give an empty string.
std::string otherisbnform(std::string_view digits) {
    if (digits.size() == 10) {
        std::string d = "978" + std::string(digits.substr(0, 9));
        return d + isbn13check(d);
    }
    if (digits.size() == 13 && digits.substr(0, 3) == "978") {
        std::string d(digits.substr(3, 9));
        return d + isbn10check(d);
    }
    return "";
}

namespace {

// The reading of a stored key that is not its digits alone, or text.
isbnread notdigitsalone(std::string_view stored) {
    // Most keys hold no hyphen, space or small x: nothing to read further.
    bool other = false;
    for (char c : stored) other = other || c == ' ' || c == '-' || c == 'x';
    if (!other) return {};
    isbnread r = readisbn(stored);
    if (r.digits == stored) r.kind = isbnkind::text;
    return r;
}

}  // namespace

bool notindigitform(std::string_view stored) {
    const isbnread r = notdigitsalone(withoutpadding(stored));
    return r.kind == isbnkind::isbn10 || r.kind == isbnkind::isbn13;
}

// Unlike notindigitform, this also accepts an ISBN whose check digit is wrong.
bool separatedisbn(std::string_view stored) {
    return notdigitsalone(withoutpadding(stored)).kind != isbnkind::text;
}

bool sameisbn(std::string_view stored, std::string_view typed) {
    stored = withoutpadding(stored);
    typed = withoutpadding(typed);
    if (stored == typed) return !typed.empty();
    const isbnread s = readisbn(stored), t = readisbn(typed);
    if (s.kind == isbnkind::text || t.kind == isbnkind::text) return false;
    if (s.digits == t.digits) return true;
    // A typed number with a wrong check digit is not converted, as the new check digit would hide
    // the error.
    return t.kind != isbnkind::wrongcheck && otherisbnform(t.digits) == s.digits &&
           !s.digits.empty();
}

std::string wrongcheckwords(std::string_view typed, char shouldbe) {
    return "ISBN " + std::string(withoutpadding(typed)) + ": the check digit should be " + shouldbe;
}

bool setisbn(bookrecord& rec, std::string_view typed, std::string* why) {
    typed = withoutpadding(typed);
    const isbnread r = readisbn(typed);
    const int width = bookfields[kIsbnField].width;
    switch (r.kind) {
        case isbnkind::isbn10:
        case isbnkind::isbn13:
            putisbn(rec, r.digits);
            return true;
        case isbnkind::wrongcheck:
            *why = wrongcheckwords(typed, r.shouldbe);
            return false;
        case isbnkind::text:
            break;
    }
    if (typed.size() > size_t(width)) {
        *why = std::string(bookfields[kIsbnField].label) +
               " is too long: " + std::to_string(typed.size()) + " characters, at most " +
               std::to_string(width) + " fit";
        return false;
    }
    putisbn(rec, typed);
    return true;
}

void storedisbnform(bookrecord& rec) {
    const std::string_view text(rec.bytes + bookfields[kIsbnField].offset,
                                size_t(fieldtextlen(rec, kIsbnField)));
    const isbnread r = readisbn(withoutpadding(text));
    // r.digits is a copy, so clearing the field that text views does not lose it.
    if (r.kind == isbnkind::isbn10 || r.kind == isbnkind::isbn13) putisbn(rec, r.digits);
}

std::vector<indexentry> findisbn(keyindex& index, std::string_view typed, int keylen,
                                 bool writtenforms) {
    std::vector<indexentry> out;
    typed = withoutpadding(typed);
    if (typed.empty()) return out;
    const auto exactly = [&](std::string_view text) {
        if (text.size() > size_t(keylen)) return;
        std::string key(text);
        // findkey compares the full key length, so shorter text is padded with spaces first.
        key.resize(size_t(keylen), ' ');
        findkey(index, key, out);
    };
    // Searching the text as typed finds plain text and numbers stored with a wrong check digit.
    exactly(typed);
    const isbnread r = readisbn(typed);
    if (r.kind == isbnkind::text) return out;
    const std::string other = r.kind == isbnkind::wrongcheck ? "" : otherisbnform(r.digits);
    if (!writtenforms) {
        exactly(r.digits);
        if (!other.empty()) exactly(other);
        return out;
    }
    formsearch search(index, keylen, out);
    search.run(r.digits);
    if (!other.empty()) search.run(other);
    return out;
}
