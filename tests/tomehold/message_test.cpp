// The Error Message window: fitted to its text, wrapped onto more rows when the text is
// wider than the screen allows, never past the screen, and the screen as before once it is
// dismissed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/video_bios.h"
#include "tests/tomehold/tomehold_support.h"
#include "tomehold/bookapp.h"
#include "tomehold/dialogs.h"

namespace {

using tomehold_test::boot;
using tomehold_test::row;
using tomehold_test::rowof;

class ErrorMessage : public tomehold_test::workdir {};

// The last letter cycles through the alphabet, so words(3) gives "worda wordb wordc" and the 27th
// word is "worda" again. Single spaces leave a place to break after each word.
std::string words(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += (i ? " " : "") + std::string("word") + char('a' + i % 26);
    return s;
}

TEST_F(ErrorMessage, TheWindowFitsItsTextAndWrapsOnlyWhatTheScreenCannotHold) {
    const std::string name = "Book not stored: Th.002 could not be written";
    struct {
        const char* what;
        std::string text;
        std::vector<std::string> lines;  // as shown, one row each
        // Width of the whole frame, borders included: the longest wrapped row plus four columns,
        // but no less than 25. The text broken at spaces has a first row of 69 characters, hence
        // 73; "device)" would bring that row to 77, past the 74 a row can hold.
        int wid;
    } cases[] = {
        {"short: as wide as its title needs", "x", {"x"}, 25},
        {"as wide as the screen allows", std::string(74, 'w'), {std::string(74, 'w')}, 78},
        {"one wider", std::string(75, 'w'), {std::string(74, 'w'), "w"}, 78},
        {"a long text, broken at spaces",
         name + " (Inappropriate ioctl for device) and more",
         {name + " (Inappropriate ioctl for", "device) and more"},
         73},
        {"one word longer than a row",
         std::string(200, 'z'),
         {std::string(74, 'z'), std::string(74, 'z'), std::string(52, 'z')},
         78},
    };
    for (auto& c : cases) {
        pc::scripted_host h;
        std::vector<uint8_t> before;
        // Queued ahead of the Enter key, so the window is looked at while showerror is still
        // waiting to be dismissed.
        h.check(
            [&] {
                int top = rowof(h, " Error Message ");
                ASSERT_NE(top, 0) << c.what;
                // The frame is centred on column 40 with integer division: a width of 25 runs from
                // column 28 to 52, and 78 from column 1 to 78.
                const int n = int(c.lines.size()), left = 40 - c.wid / 2;
                EXPECT_EQ(h.ch(left, top), 0xC9) << c.what << "\n" << row(h, top);
                EXPECT_EQ(h.ch(left + c.wid - 1, top), 0xBB) << c.what;
                // With one line of text, the text is at top + 2, OK at top + 4 and the bottom
                // border at top + 6, seven rows in all; each further line moves the last two down
                // by one.
                EXPECT_EQ(h.ch(left, top + n + 5), 0xC8) << c.what << ": " << n + 6 << " rows";
                for (int i = 0; i < n; ++i)
                    EXPECT_NE(row(h, top + 2 + i).find(c.lines[size_t(i)]), std::string::npos)
                        << c.what << ": line " << i << "\n"
                        << row(h, top + 2 + i);
                EXPECT_NE(row(h, top + n + 3).find("OK"), std::string::npos) << c.what;
            },
            "shown");
        h.key("Enter");
        ASSERT_EQ(h.run([&] {
            boot();
            bookapp app;
            // Taken once bookapp is up and before the message is drawn, so the comparison after
            // showerror covers the whole screen the window was laid over.
            before = tomehold_test::snapshot(h);
            showerror(c.text.c_str());
            EXPECT_EQ(tomehold_test::snapshot(h), before) << c.what << ": the screen is restored";
        }),
                  "")
            << c.what;
    }
}

TEST_F(ErrorMessage, ATextLongerThanTheScreenHoldsStaysWithinTheWorkingArea) {
    pc::scripted_host h;
    // 400 words of five letters and 399 spaces make 2399 characters, more than the 2000 cells of
    // an 80 by 25 screen, so no wrapping can show them all.
    const std::string text = words(400);
    h.check(
        [&] {
            int top = rowof(h, " Error Message ");
            ASSERT_GE(top, 2);
            // The height isn't known beforehand here, so the corners are searched for; a missing
            // bottom corner leaves bottom at 26, which the next assertion rejects.
            int left = 1, bottom = top;
            while (left <= 80 && h.ch(left, top) != 0xC9) ++left;
            while (bottom <= 25 && h.ch(left, bottom) != 0xC8) ++bottom;
            ASSERT_LE(bottom, 23) << "the frame and its shadow end above the status row";
            EXPECT_NE(row(h, bottom - 2).find("OK"), std::string::npos);
            EXPECT_NE(row(h, top + 2).find("worda wordb"), std::string::npos) << "from the start";
            EXPECT_NE(tomehold_test::col(h, 1, "Tomehold v1.0"), 0) << "the banner stays";
        },
        "shown");
    h.key("Enter");
    ASSERT_EQ(h.run([&] {
        boot();
        bookapp app;
        showerror(text.c_str());
    }),
              "");
}

// While the message is up the cursor of what lies under it (a form's field) is hidden; it
// comes back where and as it was, a block (typing over) as a block, a line as a line.
TEST_F(ErrorMessage, TheCursorUnderItIsHiddenMeanwhileAndComesBackAsItWas) {
    for (bool block : {true, false}) {
        pc::scripted_host h;
        // Bit 0x20 of the cursor's start line is what turns a text-mode cursor off.
        h.check([&] { EXPECT_NE(pc::video().cursor_start & 0x20, 0) << "hidden"; }, "shown");
        h.key("Enter");
        ASSERT_EQ(h.run([&] {
            boot();
            bookapp app;
            app.movexy(30, 12);
            if (block) {
                app.blockcursor();
            } else {
                app.linecursor();
            }
            showerror("Duplicate ISBN found: # 1, 3");
            const pc::video_state& v = pc::video();
            // movexy counts from 1 and the video state from 0, so (30, 12) reads back as (29, 11).
            EXPECT_EQ(v.cursor_x, 29) << block;
            EXPECT_EQ(v.cursor_y, 11) << block;
            EXPECT_EQ(v.cursor_start, block ? 0 : 6) << block;
            EXPECT_EQ(v.cursor_end, block ? 15 : 7) << block;
        }),
                  "");
    }
}

}  // namespace
