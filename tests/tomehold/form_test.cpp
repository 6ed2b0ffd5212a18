#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/typed_keys.h"
#include "platform/video_bios.h"
#include "storage/dbtable.h"
#include "tests/tomehold/tomehold_support.h"
#include "tomehold/bookapp.h"

namespace {

using tomehold_test::boot;
using tomehold_test::col;
using tomehold_test::record;
using tomehold_test::row;
using tomehold_test::shows;

// The tests open the table by a relative name and expect the count to start at 0, so each needs a
// working directory without books from another test.
class AddBooks : public tomehold_test::workdir {};

// The form fills rows 2 to 24; interior (1, 1) is screen cell (2, 3). The ISBN field's text
// starts at screen column 14 of row 4, the title's on row 6.
constexpr int textx = 14, isbnrow = 4, titlerow = 6, statusrow = 25;
// Both attributes have the same foreground and differ in background, so the current field can be
// told even when it is blank.
constexpr uint8_t currentattr = 0x0F, fieldattr = 0x3F;

// Gives the whole row. Callers take 19 characters from index 1, which ends at the first digit of
// the count: a count of 10 would pass for 1, so the scripts stay below ten books.
std::string status(const pc::scripted_host& h) {
    return row(h, statusrow);
}
// Screen columns count from 1 and string positions from 0, hence column 14 is index 13.
std::string text(const pc::scripted_host& h, int y, int n) {
    return row(h, y).substr(textx - 1, size_t(n));
}

// Types an ISBN and a title into an open form.
void typebook(pc::scripted_host& h, const std::string& isbn, const std::string& title) {
    // No Enter follows the title, so the title field stays current; a script that goes on to the
    // author must press Enter first.
    h.type(isbn).key("Enter").type(title);
}

TEST_F(AddBooks, AcceptStoresTheBookEmptiesTheFormAndCountsIt) {
    pc::scripted_host h;
    h.check([&] { EXPECT_EQ(status(h).substr(1, 19), "Number of Books:  0"); }, "start");
    typebook(h, "0123456789012", "First");
    h.type("").key("Enter").type("An author");
    h.key("Alt+A");
    h.check(
        [&] {
            EXPECT_EQ(status(h).substr(1, 19), "Number of Books:  1");
            EXPECT_EQ(text(h, isbnrow, 15), std::string(15, ' '));
            EXPECT_EQ(text(h, titlerow, 20), std::string(20, ' '));
            EXPECT_EQ(text(h, 8, 20), std::string(20, ' '));
            EXPECT_EQ(h.attr(textx, isbnrow), currentattr) << "the ISBN field is current";
            EXPECT_EQ(h.attr(textx, titlerow), fieldattr);
        },
        "stored");
    // Needs no key to reach the ISBN field, because accepting the first book left it current and
    // empty.
    typebook(h, "2", "Second");
    h.key("Alt+A");
    h.check([&] { EXPECT_EQ(status(h).substr(1, 19), "Number of Books:  2"); }, "again");
    h.key("Alt+Q");
    ASSERT_EQ(h.run([&] {
        boot();
        bookapp app;
        app.addbooks();
        EXPECT_EQ(status(h), std::string(80, ' ')) << "the status row is blanked";
        // ASSERT stops at the first wrong column instead of reporting up to 80 failures.
        for (int x = 1; x <= 80; ++x) ASSERT_EQ(h.attr(x, statusrow), 0x1F) << x;
        EXPECT_EQ(app.bookcount(), 2);
    }),
              "");
    // The `bookapp` was local to the lambda and is gone by now, so the table is opened on its own
    // and shows what was really written.
    dbtable t("th", 0, 8192);
    ASSERT_EQ(t.reccount(), 2);
    char data[338] = {};
    t.readrec(0, data);
    // Field numbers count from 0 here: 2 is the author, padded with blanks to 60 characters (9 +
    // 51).
    EXPECT_EQ(tomehold_test::stored(data, 2), "An author" + std::string(51, ' '));
}

TEST_F(AddBooks, AcceptOnAnEmptyFormOrWithoutATitleStoresAndShowsNothing) {
    pc::scripted_host h;
    h.key("Alt+A");
    h.check(
        [&] {
            EXPECT_FALSE(shows(h, "Error Message"));
            EXPECT_EQ(status(h).substr(1, 19), "Number of Books:  0");
        },
        "empty");
    h.type("123").key("Alt+A");
    // The blank after "123" is compared too, so an extra character in the field would fail.
    h.check([&] { EXPECT_EQ(text(h, isbnrow, 4), "123 ") << "the text stays"; }, "no title");
    h.key("Alt+Q");
    ASSERT_EQ(h.run([&] {
        boot();
        bookapp app;
        app.addbooks();
        EXPECT_EQ(app.bookcount(), 0);
    }),
              "");
}

// The text cursor as the display adapter holds it: cell and shape.
struct textcursor {
    // All four members take part in the comparison, so a cursor put back in the right cell with
    // another shape still counts as different.
    int x, y, start, end;
    bool operator==(const textcursor&) const = default;
};
textcursor cursornow() {
    const pc::video_state& v = pc::video();
    return {v.cursor_x, v.cursor_y, v.cursor_start, v.cursor_end};
}

TEST_F(AddBooks, ADuplicateShowsTheMessageAndTheFormKeepsItsTexts) {
    pc::scripted_host h;
    typebook(h, "0123456789012", "Another title");
    h.key("Enter").type("Someone");
    // Lives outside the checks because the first one fills it and the last one compares against
    // it, both during `run`.
    textcursor typing{};
    h.check(
        [&] {
            typing = cursornow();
            // Bit 0x20 of the start scan line is the adapter's cursor-off bit. The adapter's row
            // counts from 0, so 7 is screen row 8.
            ASSERT_EQ(typing.start & 0x20, 0) << "shown in the Author field";
            EXPECT_EQ(typing.y + 1, 8);
        },
        "typing");
    h.key("Alt+A");
    h.check(
        [&] {
            int y = tomehold_test::rowof(h, " Error Message ");
            ASSERT_NE(y, 0);
            // "Duplicate ISBN found: # 1, 3" is 28 characters: a window 32 wide, centred.
            EXPECT_NE(col(h, y + 2, "Duplicate ISBN found: # "), 0) << row(h, y + 2);
            // Columns 24 to 55 are 32 columns, counting both corners.
            EXPECT_EQ(h.ch(24, y), 0xC9) << "left corner";
            EXPECT_EQ(h.ch(55, y), 0xBB) << "right corner";
            EXPECT_NE(col(h, y + 4, "OK"), 0);
            EXPECT_NE(cursornow().start & 0x20, 0) << "the form's cursor is hidden";
        },
        "message");
    h.key("Enter");
    h.check(
        [&] {
            EXPECT_FALSE(shows(h, "Error Message"));
            EXPECT_EQ(text(h, isbnrow, 13), "0123456789012");
            EXPECT_EQ(text(h, titlerow, 13), "Another title");
            EXPECT_EQ(text(h, 8, 7), "Someone");
            EXPECT_EQ(status(h).substr(1, 19), "Number of Books:  1");
            EXPECT_EQ(cursornow(), typing) << "the cursor is back where and as it was";
        },
        "kept");
    h.key("Alt+Q");
    ASSERT_EQ(h.run([&] {
        boot();
        bookapp app;
        bookrecord first = record({"0123456789012", "First title"});
        // Runs before any queued key although it stands below them, so the form opens with one
        // book already stored and the typed ISBN collides with it.
        ASSERT_EQ(app.addbook(first), 1);
        app.addbooks();
        EXPECT_EQ(app.bookcount(), 1);
    }),
              "");
}

// A count that is not a number is refused as a duplicate is: the message names the field,
// nothing is stored, the form keeps every text; corrected, the book is stored.
TEST_F(AddBooks, ACountThatIsNotANumberIsSaidAndTheFormKeepsItsTexts) {
    constexpr int onhandrow = 14, onhandx = 20;
    struct {
        int x, y;
        std::string text;
    } typed[] = {{textx, isbnrow, "0123456789012"},
                 {textx, titlerow, "A title"},
                 {onhandx, onhandrow, "ten  "}};
    pc::scripted_host h;
    typebook(h, "0123456789012", "A title");
    // From the title, field 2, four presses pass 3, 4 and 5 and stop on field 6, Books on Hand.
    for (int i = 0; i < 4; ++i) h.key("Enter");
    h.type("ten").key("Alt+A");
    h.check(
        [&] {
            int y = tomehold_test::rowof(h, " Error Message ");
            ASSERT_NE(y, 0);
            EXPECT_NE(
                col(h, y + 2,
                    "Books on Hand must be a number from -99.9 to 999.9, one decimal at most"),
                0)
                << row(h, y + 2);
        },
        "message");
    h.key("Enter").check(
        [&] {
            EXPECT_FALSE(shows(h, "Error Message"));
            for (auto& t : typed)
                EXPECT_EQ(row(h, t.y).substr(size_t(t.x - 1), t.text.size()), t.text);
            EXPECT_EQ(h.attr(onhandx, onhandrow), currentattr) << "still the current field";
            EXPECT_EQ(status(h).substr(1, 19), "Number of Books:  0");
        },
        "kept");
    // Relies on the refused field still being current: Ctrl+Y removes "ten", so that "10" replaces
    // it rather than joining it.
    h.key("Ctrl+Y").type("10").key("Alt+A");
    h.check([&] { EXPECT_EQ(status(h).substr(1, 19), "Number of Books:  1"); }, "stored");
    h.key("Alt+Q");
    ASSERT_EQ(h.run([&] {
        boot();
        bookapp app;
        app.addbooks();
    }),
              "");
    dbtable t("th", 0, 8192);
    ASSERT_EQ(t.reccount(), 1);
    char data[338] = {};
    t.readrec(0, data);
    // Index 5 counted from 0 is the sixth field, the one the ring test numbers 6.
    EXPECT_EQ(tomehold_test::stored(data, 5), "10   ");
}

TEST_F(AddBooks, ClearEmptiesTheFormAndHelpKeepsIt) {
    pc::scripted_host h;
    typebook(h, "0123456789012", "A title");
    h.key("Alt+H");
    h.check([&] { EXPECT_EQ(text(h, titlerow, 7), "A title"); }, "help");
    h.key("Alt+C");
    h.check(
        [&] {
            EXPECT_EQ(text(h, isbnrow, 15), std::string(15, ' '));
            EXPECT_EQ(text(h, titlerow, 7), std::string(7, ' '));
            EXPECT_EQ(h.attr(textx, isbnrow), currentattr);
        },
        "cleared");
    // "9" goes straight into the ISBN field, which Clear made current.
    h.type("9").key("Enter").type("B").key("Alt+A");
    h.check([&] { EXPECT_EQ(status(h).substr(1, 19), "Number of Books:  1"); }, "after");
    h.key("Alt+Q");
    ASSERT_EQ(h.run([&] {
        boot();
        bookapp app;
        app.addbooks();
        EXPECT_EQ(app.bookcount(), 1) << "only the book typed after Clear";
    }),
              "");
}

// The ten fields form a ring: Enter and Down go to the next field, Up and Ctrl+O to the
// previous one, from the last round to the first and back. Each step is seen by which
// field's text area wears the current field's colours.
TEST_F(AddBooks, TheFieldsFormARingBothWays) {
    // Screen row of each field and the column its text starts at (after its label).
    struct place {
        int y, x;
    };
    // Entry 0 is a filler so that the fields are numbered 1 to 10.
    const place fields[11] = {{},       {4, 14},  {6, 14},  {8, 14},  {10, 14}, {12, 14},
                              {14, 20}, {15, 20}, {16, 20}, {18, 13}, {19, 13}};
    struct {
        const char* key;
        // Ten presses make a full round: forwards the last one wraps from 10 to 1, backwards the
        // first one wraps from 1 to 10.
        std::vector<int> visits;  // the current field after each press, from ISBN
    } ways[] = {
        {"Enter", {2, 3, 4, 5, 6, 7, 8, 9, 10, 1}},
        {"Down", {2, 3, 4, 5, 6, 7, 8, 9, 10, 1}},
        {"Up", {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
        {"Ctrl+O", {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
    };
    for (auto& w : ways) {
        pc::scripted_host h;
        for (int f : w.visits) {
            h.key(w.key);
            // `f` is captured by value because the check runs after this loop has ended; what is
            // captured by reference outlives `run`.
            h.check(
                [&h, &fields, f, &w] {
                    // Looks at all ten fields, so a field that kept the current colours after
                    // being left fails as well.
                    for (int i = 1; i <= 10; ++i)
                        EXPECT_EQ(h.attr(fields[i].x, fields[i].y),
                                  i == f ? currentattr : fieldattr)
                            << w.key << ": field " << i << " when " << f << " should be current";
                },
                "field " + std::to_string(f));
        }
        h.key("Alt+Q");
        ASSERT_EQ(h.run([&] {
            boot();
            bookapp app;
            app.addbooks();
        }),
                  "")
            << w.key;
    }
}

TEST_F(AddBooks, EveryWayOutLeavesTheFormAndStoresNothing) {
    const char* ways[] = {"Alt+Q", "Esc", "F10", "Alt+F3", "close box"};
    for (const char* way : ways) {
        // The passes share one directory, so a book stored by an earlier way out would also upset
        // the later counts. ISBN and title are enough for Accept, so a wrongly saved form would
        // show.
        pc::scripted_host h;
        typebook(h, "0123456789012", "Typed");
        // Compared as a string because `way` is a pointer, and == on pointers would compare
        // addresses.
        if (std::string(way) == "close box")
            h.click(4, 2);
        else
            h.key(way);
        ASSERT_EQ(h.run([&] {
            boot();
            bookapp app;
            app.addbooks();
            EXPECT_EQ(app.bookcount(), 0) << way;
            // The last command reads 0 whichever key or click closed the form.
            EXPECT_EQ(app.getlastcmd(), 0) << way;
            EXPECT_FALSE(shows(h, "Add Books")) << way;
            EXPECT_EQ(status(h), std::string(80, ' ')) << way;
        }),
                  "")
            << way;
    }
}

// What the ISBN field is given, typed or scanned, and what Accept makes of it: an ISBN-13 with
// its hyphens fits whole and is stored as its digits; a wrong check digit, a shop's code too
// long for the record, and the ISBN-13 of a stored ISBN-10 are refused with their words and
// the form keeps its texts.
TEST_F(AddBooks, TheIsbnFieldTakesAHyphenatedIsbn13AndAcceptGoesByTheIsbnRule) {
    struct {
        const char* typed;
        const char* message;  // "" stored
    } cases[] = {
        {"978-84-9759-245-1", ""},
        {"978-84-9759-245-2", "ISBN 978-84-9759-245-2: the check digit should be 1"},
        {"SHOP-CODE-123456", "ISBN is too long: 16 characters, at most 15 fit"},
        {"0-553-27747-2", ""},
        {"9780553277470", "Duplicate ISBN found: # 1, 3"},  // the scanner's form of the last
        {"84-9759-245-X", "Duplicate ISBN found: # 1, 3"},  // the ISBN-10 of the first
    };
    pc::scripted_host h;
    int stored = 0;
    for (const auto& c : cases) {
        const std::string typed = c.typed, title = std::string("Title of ") + c.typed;
        typebook(h, typed, title);
        h.check(
            [&h, typed] {
                EXPECT_EQ(text(h, isbnrow, 18), typed + std::string(18 - typed.size(), ' '));
            },
            typed + " typed");
        h.key("Alt+A");
        if (c.message[0] == '\0') {
            ++stored;
            h.check(
                [&h, stored, typed] {
                    EXPECT_FALSE(shows(h, "Error Message")) << typed;
                    EXPECT_EQ(status(h).substr(1, 19),
                              "Number of Books:  " + std::to_string(stored))
                        << typed;
                },
                typed + " stored");
            continue;
        }
        const std::string message = c.message;
        h.check(
            [&h, message] {
                const int y = tomehold_test::rowof(h, " Error Message ");
                ASSERT_NE(y, 0) << message;
                EXPECT_NE(col(h, y + 2, message), 0) << h.text(y + 2);
            },
            typed + " refused");
        h.key("Enter").check(
            [&h, typed, title] {
                EXPECT_EQ(text(h, isbnrow, int(typed.size())), typed) << "the form keeps it";
                EXPECT_EQ(text(h, titlerow, int(title.size())), title);
            },
            typed + " kept");
        h.key("Alt+C");
    }
    h.key("Alt+Q");
    ASSERT_EQ(h.run([&] {
        boot();
        bookapp app;
        app.addbooks();
        EXPECT_EQ(app.bookcount(), 2);
    }),
              "");
    dbtable t("th", 0, 8192);
    ASSERT_EQ(t.reccount(), 2);
    char data[338] = {};
    t.readrec(0, data);
    EXPECT_EQ(tomehold_test::stored(data, 0), "9788497592451  ");
    t.readrec(1, data);
    EXPECT_EQ(tomehold_test::stored(data, 0), "0553277472     ");
}

// Nothing typed is dropped or cut without a word: a letter the PC's character set lacks is
// typed as its nearest letters and the status row says so; a character with none is refused
// with the bell and its note; a character typed into a full field is refused so, the text
// whole. A note stays while the typing goes on and goes when the form is emptied.
TEST_F(AddBooks, WhatIsTypedInsteadOrRefusedIsSaidOnTheStatusRow) {
    std::vector<pc::input_event> grave, euro;
    pc::typed_events(U'\u00C0', grave);  // A with grave
    pc::typed_events(U'\u20AC', euro);   // the euro sign
    pc::scripted_host h;
    const auto note = [&h] {
        std::string s = status(h).substr(31);
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    };
    h.key("Enter").burst(grave, "A grave").type(" la recherche");
    h.check(
        [&] {
            EXPECT_EQ(text(h, titlerow, 15), "A la recherche ");
            EXPECT_EQ(note(), "U+00C0 (A with grave) typed as A") << "still there after typing";
            EXPECT_EQ(h.bells(), 0);
            EXPECT_EQ(status(h).substr(1, 19), "Number of Books:  0") << "the count stays";
        },
        "typed instead");
    h.burst(euro, "euro sign");
    h.check(
        [&] {
            EXPECT_EQ(text(h, titlerow, 15), "A la recherche ") << "nothing typed";
            EXPECT_EQ(note(), "U+20AC is not in the PC's character set");
            EXPECT_EQ(h.bells(), 1);
        },
        "refused");
    // The ISBN field holds 17 characters: an 18th is refused, in insert and overtype mode.
    h.key("Up").type("978-84-9759-245-1").type("9");
    h.check(
        [&] {
            EXPECT_EQ(text(h, isbnrow, 18), "978-84-9759-245-1 ");
            EXPECT_EQ(note(), "ISBN is full: it holds 17 characters");
            EXPECT_EQ(h.bells(), 2);
        },
        "full");
    h.key("Home").type("X").key("Ins").key("End").type("Y");
    h.check(
        [&] {
            EXPECT_EQ(text(h, isbnrow, 18), "978-84-9759-245-1 ") << "not pushed out at the start";
            EXPECT_EQ(h.bells(), 4);
        },
        "full both ways");
    h.key("Home").type("8");  // overtype inside a full field replaces
    h.check([&] { EXPECT_EQ(text(h, isbnrow, 3), "878"); }, "overtyped");
    h.key("Alt+C");
    h.check([&] { EXPECT_EQ(note(), ""); }, "emptied");
    h.key("Alt+Q");
    ASSERT_EQ(h.run([&] {
        boot();
        bookapp app;
        app.addbooks();
    }),
              "");
}

}  // namespace
