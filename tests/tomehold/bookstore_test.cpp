// The book store on its own: no screen, no scripted host; what it has to tell comes back in
// its results.
#include "tomehold/bookstore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/temp_workdir.h"

namespace {

class StoreAlone : public test_support::temp_workdir {};

bookrecord book(const char* isbn, const char* title) {
    bookrecord r;
    std::memcpy(r.bytes + bookfields[kIsbnField].offset, isbn, std::strlen(isbn));
    std::memcpy(r.bytes + bookfields[kTitleField].offset, title, std::strlen(title));
    return r;
}

TEST_F(StoreAlone, OpensAddsRefusesAndCountsWithTheTextsToShow) {
    {
        bookstore s;
        ASSERT_TRUE(s.open().ok);
        EXPECT_EQ(s.count(), 0);
        bookrecord first = book("0123456789012", "A title");
        bookstore::adding r = s.add(first);
        EXPECT_EQ(r.stored, 1);
        EXPECT_STREQ(r.text, "");

        struct {
            const char *isbn, *title, *text;
        } refused[] = {
            {"0123456789012", "Another title", "Duplicate ISBN found: # 1, 3"},
            {"1", "A title", "Duplicate TITLE found: # 1, 3"},
            {"", "A new title", ""},
            {"2", "", ""},
        };
        for (auto& c : refused) {
            bookrecord b = book(c.isbn, c.title);
            r = s.add(b);
            EXPECT_EQ(r.stored, 0) << c.isbn << " / " << c.title;
            EXPECT_STREQ(r.text, c.text) << c.isbn << " / " << c.title;
        }
        EXPECT_EQ(s.count(), 1);
    }
    bookstore again;
    ASSERT_TRUE(again.open().ok);
    EXPECT_EQ(again.count(), 1) << "the book is still there after the store was closed";
}

}  // namespace
