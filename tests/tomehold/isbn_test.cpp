// The ISBN rule: what a typed text reads as, the other form of an ISBN, the field it gives, and
// the look-up of every written form in an index that holds keys as older stores typed them.
#include "tomehold/store/isbn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "storage/keyindex.h"
#include "tests/support/temp_workdir.h"

namespace {

const char* kindname(isbnkind k) {
    switch (k) {
        case isbnkind::isbn10:
            return "isbn10";
        case isbnkind::isbn13:
            return "isbn13";
        case isbnkind::wrongcheck:
            return "wrongcheck";
        case isbnkind::text:
            return "text";
    }
    return "?";
}

TEST(IsbnRule, ReadsTenOrThirteenDigitsWithSeparatorsAnywhereAndTestsTheCheckDigit) {
    struct {
        const char* typed;
        isbnkind kind;
        const char* digits;
        char shouldbe;
    } cases[] = {
        // ISBN-10, with X as its check character, hyphens and spaces in every place.
        {"0201633612", isbnkind::isbn10, "0201633612", 0},
        {"0-201-63361-2", isbnkind::isbn10, "0201633612", 0},
        {"0 201 63361 2", isbnkind::isbn10, "0201633612", 0},
        {" -0--2016 3361-2- ", isbnkind::isbn10, "0201633612", 0},
        {"080442957X", isbnkind::isbn10, "080442957X", 0},
        {"0-8044-2957-x", isbnkind::isbn10, "080442957X", 0},
        // ISBN-13, the 17 characters of a hyphenated one, 978 and 979.
        {"978-84-9759-245-1", isbnkind::isbn13, "9788497592451", 0},
        {"978 84 9759 245 1", isbnkind::isbn13, "9788497592451", 0},
        {"-9788497592451-", isbnkind::isbn13, "9788497592451", 0},
        {"979-10-90636-07-1", isbnkind::isbn13, "9791090636071", 0},
        // A wrong check digit, named as it should be.
        {"978-84-9759-245-2", isbnkind::wrongcheck, "9788497592452", '1'},
        {"0-201-63361-X", isbnkind::wrongcheck, "020163361X", '2'},
        {"080442957-0", isbnkind::wrongcheck, "0804429570", 'X'},
        // Anything else is kept as typed: 9, 11 and 12 digits (an ISBN-13 cut short), an X
        // anywhere but as an ISBN-10's last character, a shop's own code, nothing.
        {"020163361", isbnkind::text, "", 0},
        {"97884975924", isbnkind::text, "", 0},
        {"978-84-9759-245", isbnkind::text, "", 0},
        {"X201633612", isbnkind::text, "", 0},
        {"978849759245X", isbnkind::text, "", 0},
        {"02016336X2", isbnkind::text, "", 0},
        {"0201633612X", isbnkind::text, "", 0},
        {"SHOP-0042", isbnkind::text, "", 0},
        {"0201633612.", isbnkind::text, "", 0},
        {"", isbnkind::text, "", 0},
        {"- -", isbnkind::text, "", 0},
    };
    for (const auto& c : cases) {
        const isbnread r = readisbn(c.typed);
        EXPECT_STREQ(kindname(r.kind), kindname(c.kind)) << '"' << c.typed << '"';
        EXPECT_EQ(r.digits, c.digits) << '"' << c.typed << '"';
        EXPECT_EQ(r.shouldbe, c.shouldbe) << '"' << c.typed << '"';
    }
}

TEST(IsbnRule, AnIsbn10AndTheIsbn13ItBecomesAreEachOthersOtherForm) {
    struct {
        const char *digits, *other;
    } cases[] = {
        {"0201633612", "9780201633610"}, {"080442957X", "9780804429573"},
        {"0553277472", "9780553277470"}, {"9791090636071", ""},  // 979: no ISBN-10
        {"9798860000001", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(otherisbnform(c.digits), c.other) << c.digits;
        if (c.other[0] != '\0') {
            EXPECT_EQ(otherisbnform(c.other), c.digits) << c.other;
        }
    }
}

std::string isbnfield(const bookrecord& rec) {
    return std::string(rec.bytes, strnlen(rec.bytes, size_t(bookfields[kIsbnField].width)));
}

TEST(IsbnRule, TheFieldHoldsAnIsbnsDigitsAndAnyOtherTextAsTypedNeverCut) {
    struct {
        const char* typed;
        bool ok;
        const char* stored;  // or the reason
    } cases[] = {
        {"978-84-9759-245-1", true, "9788497592451"},
        {"0-8044-2957-x  ", true, "080442957X"},
        {" SHOP 42", true, " SHOP 42"},
        {"123456789012345   ", true, "123456789012345"},
        {"978-84-9759-245-2", false, "ISBN 978-84-9759-245-2: the check digit should be 1"},
        {"1234567890123456", false, "ISBN is too long: 16 characters, at most 15 fit"},
        {"978-84-9759-2451-", true, "9788497592451"},
    };
    for (const auto& c : cases) {
        bookrecord rec;
        std::memcpy(rec.bytes, "before", 6);
        std::string why;
        EXPECT_EQ(setisbn(rec, c.typed, &why), c.ok) << c.typed;
        EXPECT_EQ(c.ok ? isbnfield(rec) : why, c.stored) << c.typed;
        if (!c.ok) {
            EXPECT_EQ(isbnfield(rec), "before") << "a refused text leaves the field";
        }
    }
}

TEST(IsbnRule, OnlyAnIsbnStoredWithSeparatorsIsNotInDigitForm) {
    EXPECT_TRUE(notindigitform("0-553-27747-2  "));
    EXPECT_TRUE(notindigitform("080442957x"));  // the X in capitals
    EXPECT_FALSE(notindigitform("0553277472     "));
    EXPECT_FALSE(notindigitform("SHOP-42"));
    EXPECT_FALSE(notindigitform("0-201-63361-X"));  // a wrong check digit: no digits to give
    EXPECT_FALSE(notindigitform("978-84-9759-245"));
}

class IsbnIndex : public test_support::temp_workdir {
  protected:
    // An index of 15-byte keys holding these, record i for key i.
    void make(const std::vector<std::string>& keys) {
        index_ = std::make_unique<keyindex>("T.IDX", 15);
        index_->create();
        for (size_t i = 0; i < keys.size(); ++i) {
            std::string k = keys[i];
            k.resize(15, ' ');
            index_->insert(k.c_str(), int32_t(i));
        }
    }
    std::vector<int32_t> found(const std::string& typed, bool writtenforms = true) {
        std::vector<int32_t> out;
        for (const indexentry& e : findisbn(*index_, typed, 15, writtenforms))
            out.push_back(e.node.recno);
        std::sort(out.begin(), out.end());
        return out;
    }
    std::unique_ptr<keyindex> index_;
};

TEST_F(IsbnIndex, EveryWrittenFormOfEitherFormFindsTheBooksHowEverTheyWereStored) {
    make({
        "0-553-27747-2",    // 0: typed with hyphens by a store made before
        "9780141439518",    // 1: digits
        "0-201-63361-X",    // 2: a wrong check digit, stored before
        "SHOP-42",          // 3: a shop's own code
        "0 13 110362 8",    // 4: spaces
        "978-84-9759-245",  // 5: an ISBN-13 cut short by the old form
        "9780131103627",    // 6: the ISBN-13 of book 4, stored again as a second book
        "05532774720",      // 7: eleven digits beginning like book 0
        "0-553-2774",       // 8: a prefix of book 0's key
    });
    struct {
        const char* typed;
        std::vector<int32_t> want;
    } cases[] = {
        {"0-553-27747-2", {0}},
        {"0553277472", {0}},
        {"9780553277470", {0}},  // what a scanner sends for the ISBN-10
        {"978-0-553-27747-0", {0}},
        {"9780141439518", {1}},
        {"978-0-14-143951-8", {1}},
        {"0141439513", {1}},
        {"0-14-143951-3", {1}},
        {"0-201-63361-X", {2}},  // as typed, though its check digit is wrong
        {"020163361X", {2}},
        {"0201633612", {}},  // the right ISBN is another book
        {"SHOP-42", {3}},
        {"SHOP42", {}},
        {"0131103628", {4, 6}},
        {"9780131103627", {4, 6}},
        {"978-84-9759-245", {5}},
        {"9788497592451", {}},
        {"0-553-2774", {8}},
        {"9791090636071", {}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(found(c.typed), c.want) << '"' << c.typed << '"';
}

// Where the index holds every ISBN as its digits (as a store does once rewritten, and every
// store made since), the three searches of the keys as typed, of the digits and of the other
// form find what the search of every written form finds.
TEST_F(IsbnIndex, WithoutSeparatedKeysThreeSearchesFindWhatEveryFormFinds) {
    make({"0553277472", "9780141439518", "SHOP-42", "080442957X", "9791090636071", "978849759245"});
    for (const char* typed : {"0-553-27747-2", "9780553277470", "978-0-14-143951-8", "0141439513",
                              "SHOP-42", "0-8044-2957-x", "9780804429573", "979-10-90636-07-1",
                              "978-84-9759-245", "0553277473", "9788497592451", "SHOP 42"}) {
        EXPECT_EQ(found(typed, false), found(typed, true)) << typed;
    }
    EXPECT_EQ(found("978-0-553-27747-0", false), std::vector<int32_t>{0});
    EXPECT_FALSE(separatedisbn("0553277472     "));
    EXPECT_TRUE(separatedisbn("0-201-63361-X  ")) << "a wrong check digit too";
}

}  // namespace
