// The scrolling list on the scripted host: what keys, clicks, the scroll bar, the wheel,
// typed search and resizing leave current and in view; a source that changes while shown;
// an empty source; rows longer than the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "korva/olist.h"
#include "tests/controls/controls_support.h"

namespace {

using controls_test::boot;
using controls_test::cells;
using controls_test::next_command;

// Rows "0000001" to the count, in order, so a typed text finds the first row at or after it
// (a binary search over the rows' texts, as a caller searches a sorted index).
struct numbered : korva::listsource {
    int32_t count;
    int asked = 0;  // rowtext calls
    char text[16];
    explicit numbered(int32_t n) : count(n) {}
    int32_t rowcount() override { return count; }
    const char* rowtext(int32_t n) override {
        ++asked;
        std::snprintf(text, sizeof text, "%07d", int(n));
        return text;
    }
    int32_t findrow(const char* typed, int32_t) override {
        int32_t lo = 1, hi = count + 1;
        while (lo < hi) {
            int32_t mid = lo + (hi - lo) / 2;
            char t[16];
            std::snprintf(t, sizeof t, "%07d", int(mid));
            if (std::strcmp(t, typed) < 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo <= count ? lo : 0;
    }
};

std::string row(int32_t n) {
    char t[16];
    std::snprintf(t, sizeof t, "%07d", int(n));
    return t;
}

// The list's window at (1, 1), 30 by 12: interior rows 2 to 11 (ten rows in view), text from
// column 3 (gap 1); the scroll bar on column 30: arrows on rows 2 and 11, the track 3 to 10.
constexpr int barx = 30, uprow = 2, downrow = 11;
constexpr uint8_t lit = 0x30, plain = 0x1F;

struct list : korva::oList {
    list() {
        setlist(1, 1, 30, 12, 15, 1, 15, 0, 3, 0);
        settitle(" Rows ", 2, 15, 1);
    }
};

// The rows on the screen are first, first + 1, ... (blank past the count), the bar on
// `current`, the scroll bar drawn; "" when so, else what differs.
std::string shown(const pc::scripted_host& h, const korva::oList& l, int32_t count) {
    korva::oList& m = const_cast<korva::oList&>(l);
    const int32_t first = m.getfirst(), current = m.getcurrent();
    std::string bad;
    for (int i = 0; i < m.getrowsshown(); ++i) {
        const int32_t n = first + i;
        const int y = m.gettop() + 1 + i;
        std::string want = n <= count ? row(n) : std::string(7, ' ');
        if (cells(h, m.getleft() + 2, y, 7) != want)
            bad += " row " + std::to_string(y) + " not " + want;
        const uint8_t a = h.attr(m.getleft() + 1, y);
        if (a != (n == current && count > 0 ? lit : plain))
            bad += " row " + std::to_string(y) + " colour " + std::to_string(a);
    }
    if (h.ch(m.getright(), m.gettop() + 1) != korva::scrollbar::uparrow) bad += " no up arrow";
    if (h.ch(m.getright(), m.getbottom() - 1) != korva::scrollbar::downarrow)
        bad += " no down arrow";
    return bad;
}

struct listcase {
    const char* what;
    std::function<void(pc::scripted_host&)> steps;
    int32_t current, first;  // what the list leaves
    int32_t pick = 0;        // the row chosen last (Enter, double click)
};

// Each case starts from a fresh list of 1000 rows, bar on row 1, and ends with Esc.
const listcase kCases[] = {
    {"Down three times", [](auto& h) { h.key("Down").key("Down").key("Down"); }, 4, 1},
    {"Up on the first row stays", [](auto& h) { h.key("Up"); }, 1, 1},
    {"Down past the view scrolls one row",
     [](auto& h) {
         for (int i = 0; i < 12; ++i) h.key("Down");
     },
     13, 4},
    {"End", [](auto& h) { h.key("End"); }, 1000, 991},
    {"End then Down stays", [](auto& h) { h.key("End").key("Down"); }, 1000, 991},
    {"End then Home", [](auto& h) { h.key("End").key("Home"); }, 1, 1},
    {"PgDn moves bar and view a page", [](auto& h) { h.key("Down").key("PgDn"); }, 12, 11},
    {"PgDn twice, PgUp", [](auto& h) { h.key("PgDn").key("PgDn").key("PgUp"); }, 11, 11},
    {"PgUp at the top", [](auto& h) { h.key("Down").key("PgUp"); }, 1, 1},
    {"PgDn at the end stays", [](auto& h) { h.key("End").key("PgDn"); }, 1000, 991},
    {"Enter chooses the current row", [](auto& h) { h.key("Down").key("Enter"); }, 2, 1, 2},
    {"a click makes its row current", [](auto& h) { h.click(10, 6); }, 5, 1},
    {"a click past the frame is nothing", [](auto& h) { h.click(10, 13); }, 1, 1},
    {"a double click chooses", [](auto& h) { h.click(10, 4).click(12, 4); }, 3, 1, 3},
    {"two clicks half a second apart are two clicks",
     [](auto& h) { h.click(10, 4).pause(600).click(10, 4); }, 3, 1},
    {"two quick clicks on two rows are two clicks", [](auto& h) { h.click(10, 4).click(10, 5); }, 4,
     1},
    {"a press released on another row moves the bar, chooses nothing",
     [](auto& h) { h.press(10, 4).move(10, 5).release(10, 5).click(10, 4); }, 3, 1},
    {"the wheel a step down: three rows, the bar pulled into view",
     [](auto& h) { h.wheel(10, 5, 1); }, 4, 4},
    {"the wheel two down, one up: the bar stays while in view",
     [](auto& h) { h.wheel(10, 5, 2).wheel(10, 5, -1); }, 7, 4},
    {"the wheel anywhere on the screen", [](auto& h) { h.wheel(70, 20, 1); }, 4, 4},
    {"the wheel up at the top", [](auto& h) { h.wheel(10, 5, -3); }, 1, 1},
    {"the wheel past the end", [](auto& h) { h.wheel(10, 5, 400); }, 991, 991},
    {"the down arrow", [](auto& h) { h.click(barx, downrow); }, 2, 2},
    {"the up arrow after End", [](auto& h) { h.key("End").click(barx, uprow); }, 999, 990},
    {"the track below the thumb pages down", [](auto& h) { h.click(barx, 9); }, 11, 11},
    {"the track above the thumb pages up, after End", [](auto& h) { h.key("End").click(barx, 3); },
     990, 981},
    {"the thumb dragged to the bottom", [](auto& h) { h.drag(barx, 3, barx, 10); }, 991, 991},
    {"the thumb dragged to the middle", [](auto& h) { h.drag(barx, 3, barx, 6); }, 425, 425},
    {"the thumb dragged down and back up: the bar pulled along",
     [](auto& h) { h.drag(barx, 3, barx, 10).drag(barx, 10, barx, 3); }, 10, 1},
    {"the thumb follows the pointer's row off the bar", [](auto& h) { h.drag(barx, 3, 60, 6); },
     425, 425},
    {"typed search puts the row found at the top", [](auto& h) { h.type("00005"); }, 500, 500},
    {"typed search to a row in view moves the bar only", [](auto& h) { h.type("0000008"); }, 8, 1},
    {"typed text goes on without a pause", [](auto& h) { h.type("00002").type("00007"); }, 201,
     200},
    {"a pause starts a new typed text", [](auto& h) { h.type("00002").pause(1500).type("00007"); },
     700, 700},
    {"Backspace edits the typed text", [](auto& h) { h.type("00009").key("Backspace").type("5"); },
     500, 500},
    {"Backspace to a shorter text searches again",
     [](auto& h) { h.type("00009").key("Backspace"); }, 1, 1},
    {"a text that names no row leaves the bar", [](auto& h) { h.key("Down").type("9"); }, 2, 1},
    {"a taller window shows more rows, the bar kept",
     [](auto& h) { h.key("End").drag(30, 12, 30, 17); }, 1000, 986},
    {"a shorter window shows fewer rows, the bar kept in view",
     [](auto& h) { h.key("End").drag(30, 12, 30, 8); }, 1000, 995},
    {"a shorter window keeps the bar in view from the top",
     [](auto& h) {
         for (int i = 0; i < 9; ++i) h.key("Down");
         h.drag(30, 12, 30, 8);
     },
     10, 5},
};

TEST(Lists, KeysClicksTheBarTheWheelSearchAndResizeLeaveTheirRow) {
    for (const listcase& c : kCases) {
        pc::scripted_host h;
        c.steps(h);
        h.key("Esc");
        numbered rows(1000);
        list l;
        std::string failure = h.run([&] {
            boot();
            l.setsource(&rows);
            int code;
            int32_t pick = 0;
            while ((code = l.run()) == korva::oList::chosen) pick = l.getpick();
            EXPECT_EQ(code, korva::command::finished) << c.what;
            EXPECT_EQ(l.getpick(), 0) << c.what << ": Esc chooses nothing";
            EXPECT_EQ(pick, c.pick) << c.what;
            EXPECT_EQ(l.getcurrent(), c.current) << c.what;
            EXPECT_EQ(l.getfirst(), c.first) << c.what;
            EXPECT_EQ(shown(h, l, 1000), "") << c.what;
        });
        EXPECT_EQ(failure, "") << c.what;
    }
}

// The thumb stands for the view: at the top of the track exactly when row 1 is in view, at
// the bottom exactly when the last is, one cell of eight for ten rows of 1000.
TEST(Lists, TheThumbShowsWhereTheViewIs) {
    pc::scripted_host h;
    auto thumbrow = [&] {
        for (int y = 3; y <= 10; ++y)
            if (h.ch(barx, y) == korva::scrollbar::thumbcell) return y;
        return 0;
    };
    std::vector<int> rows;
    for (const char* k : {"PgDn", "End", "Up", "Home"})
        h.key(k).check([&] { rows.push_back(thumbrow()); }, k);
    h.key("Esc");
    numbered source(1000);
    EXPECT_EQ(h.run([&] {
        boot();
        list l;
        l.setsource(&source);
        l.openlist();
        EXPECT_EQ(thumbrow(), 3);
        EXPECT_EQ(h.ch(barx, 4), korva::scrollbar::track);
        l.run();
    }),
              "");
    // Down a page: no longer the top; End: the bottom; one row up: the view shows the last row
    // still, so the thumb stays at the bottom; Home: the top.
    EXPECT_EQ(rows, (std::vector<int>{4, 10, 10, 3}));
}

// The source is asked at every redraw: more rows show at the next key, fewer pull the bar
// back to the last row, none leave an empty list that chooses nothing and counts again.
TEST(Lists, ASourceThatGrowsOrShrinksWhileShownIsFollowed) {
    numbered rows(5);
    pc::scripted_host h;
    h.key("End");
    h.check([&] { rows.count = 1000; }, "another program adds rows");
    h.key("End");
    h.check([&] { rows.count = 3; }, "rows go away");
    h.key("Down");
    h.check([&] { rows.count = 0; }, "all go away");
    h.key("Down").key("Enter").click(10, 3).wheel(10, 3, 1);
    h.check([&] { rows.count = 2; }, "two come back");
    h.key("Down").key("Esc");
    EXPECT_EQ(h.run([&] {
        boot();
        list l;
        l.setsource(&rows);
        l.openlist();
        EXPECT_EQ(shown(h, l, 5), "");
        EXPECT_EQ(h.ch(barx, 10), korva::scrollbar::thumbcell)
            << "five rows fit: the thumb fills the track";
        EXPECT_EQ(next_command(l), korva::oList::scrolled);
        EXPECT_EQ(l.getcurrent(), 5);
        EXPECT_EQ(next_command(l), korva::oList::scrolled) << "End goes to the new last row";
        EXPECT_EQ(l.getcurrent(), 1000);
        EXPECT_EQ(l.getfirst(), 991);
        EXPECT_EQ(shown(h, l, 1000), "");
        EXPECT_EQ(next_command(l), korva::command::none);
        EXPECT_EQ(l.getcurrent(), 3) << "the bar comes back to the last row there is";
        EXPECT_EQ(l.getfirst(), 1);
        EXPECT_EQ(shown(h, l, 3), "") << "the rows after the third are blank";
        EXPECT_EQ(h.ch(barx, 10), korva::scrollbar::thumbcell);
        EXPECT_EQ(next_command(l), korva::command::none);
        EXPECT_EQ(l.getcurrent(), 0) << "an empty list has no current row";
        EXPECT_EQ(shown(h, l, 0), "");
        EXPECT_EQ(next_command(l), korva::command::none) << "Enter chooses nothing";
        EXPECT_EQ(l.getpick(), 0);
        EXPECT_EQ(controls_test::click_command(l), korva::command::none)
            << "a click chooses nothing";
        EXPECT_EQ(next_command(l), korva::command::none) << "the wheel moves nothing";
        EXPECT_EQ(next_command(l), korva::oList::scrolled);
        EXPECT_EQ(l.getcurrent(), 2);
        EXPECT_EQ(shown(h, l, 2), "");
        EXPECT_EQ(l.run(), korva::command::finished);
    }),
              "");
}

TEST(Lists, RedrawShowsAChangeAtOnceAndAListWithoutASourceIsEmpty) {
    numbered rows(3);
    pc::scripted_host h;
    h.key("Enter").key("a").key("Esc");
    EXPECT_EQ(h.run([&] {
        boot();
        list l;
        l.openlist();
        EXPECT_EQ(l.getcount(), 0);
        EXPECT_EQ(shown(h, l, 0), "");
        EXPECT_EQ(next_command(l), korva::command::none) << "Enter in an empty list";
        EXPECT_EQ(next_command(l), korva::command::none) << "no source, no search";
        EXPECT_EQ(l.gettyped()[0], '\0');
        l.setsource(&rows);
        EXPECT_EQ(shown(h, l, 3), "") << "a new source shows at once";
        rows.count = 12;
        l.redraw();
        EXPECT_EQ(shown(h, l, 12), "");
        EXPECT_EQ(h.ch(barx, 10), korva::scrollbar::track)
            << "twelve rows do not fit: a smaller thumb";
        EXPECT_EQ(l.run(), korva::command::finished);
    }),
              "");
}

// A row longer than the interior is cut at its edge: the scroll bar and the frame stay, and
// nothing of it reaches the next row or the screen beyond.
TEST(Lists, RowsLongerThanTheWindowAreCutAtItsEdge) {
    struct longrows : korva::listsource {
        std::string text = std::string(300, 'w');
        int32_t rowcount() override { return 20; }
        const char* rowtext(int32_t) override { return text.c_str(); }
    } rows;
    pc::scripted_host h;
    h.key("Down").key("Esc");
    EXPECT_EQ(h.run([&] {
        boot();
        oScreen screen;
        screen.fillscreen(7, 0, '.');
        list l;
        l.setshadow(0, 0);
        l.setsource(&rows);
        l.run();
        EXPECT_EQ(cells(h, 2, 3, 28), " " + std::string(27, 'w'));
        EXPECT_EQ(h.ch(barx, 3), korva::scrollbar::thumbcell);
        EXPECT_EQ(h.ch(31, 3), '.') << "the screen beside the window is as it was";
        EXPECT_EQ(h.ch(1, 4), 0xB3) << "the next row starts with the frame";
    }),
              "");
}

// The typed text shows on the bottom frame while it lasts; a pause takes it off there too.
TEST(Lists, TheTypedTextShowsOnTheFrameUntilAPause) {
    numbered rows(1000);
    pc::scripted_host h;
    h.type("0004").check([&] { EXPECT_EQ(cells(h, 3, 12, 6), " 0004 "); }, "typed");
    h.key("Backspace").check([&] { EXPECT_EQ(cells(h, 3, 12, 6), " 000 \xC4"); }, "edited");
    h.pause(1500).check([&] { EXPECT_EQ(cells(h, 3, 12, 6), std::string(6, '\xC4')); }, "paused");
    h.type("0000007").key("Down").check([&] { EXPECT_EQ(h.ch(4, 12), 0xC4); }, "moved");
    h.key("Esc");
    EXPECT_EQ(h.run([&] {
        boot();
        list l;
        l.setsource(&rows);
        l.run();
        EXPECT_EQ(l.getcurrent(), 8) << "the arrow goes on from the row found";
    }),
              "");
}

// Typing without a search of the source's is not the list's: its keys go to other handlers.
TEST(Lists, ASourceWithoutASearchLeavesPrintableKeysAlone) {
    struct plainrows : korva::listsource {
        int32_t rowcount() override { return 50; }
        const char* rowtext(int32_t) override { return "row"; }
    } rows;
    pc::scripted_host h;
    h.type("ab").key("Esc");
    EXPECT_EQ(h.run([&] {
        boot();
        list l;
        l.setsource(&rows);
        l.openlist();
        EXPECT_EQ(next_command(l), korva::command::none);
        EXPECT_EQ(next_command(l), korva::command::none);
        EXPECT_STREQ(l.gettyped(), "");
        EXPECT_EQ(h.ch(3, 12), 0xC4) << "nothing on the frame";
        EXPECT_EQ(l.run(), korva::command::finished);
    }),
              "");
}

// A list of a million rows asks for the rows it shows and no others, whatever it does.
TEST(Lists, AMillionRowsAreAskedForOnlyWhereShown) {
    numbered rows(1000000);
    pc::scripted_host h;
    // After End and two steps up the view is near the end: the thumb on the track's last cell
    // but one.
    h.key("End").wheel(10, 5, -2).drag(barx, 9, barx, 6).type("05").key("Esc");
    EXPECT_EQ(h.run([&] {
        boot();
        list l;
        l.setsource(&rows);
        l.openlist();
        EXPECT_EQ(rows.asked, 10);
        l.run();
        EXPECT_EQ(l.getcurrent(), 500000);
        EXPECT_LT(rows.asked, 10 * 12) << "each step redraws the rows in view at most";
    }),
              "");
}

// The largest count a source can give: steps past its end stop there, with no overflow.
TEST(Lists, TheLargestCountStopsAtItsEnd) {
    numbered rows(INT32_MAX);
    pc::scripted_host h;
    h.key("End").key("PgDn").key("Down").wheel(10, 5, 32767).drag(barx, 10, barx, 3);
    h.key("End").key("Esc");
    EXPECT_EQ(h.run([&] {
        boot();
        list l;
        l.setsource(&rows);
        l.openlist();
        EXPECT_EQ(next_command(l), korva::oList::scrolled);
        EXPECT_EQ(l.getcurrent(), INT32_MAX);
        EXPECT_EQ(l.getfirst(), INT32_MAX - 9);
        EXPECT_EQ(next_command(l), korva::command::none) << "PgDn at the end";
        EXPECT_EQ(next_command(l), korva::command::none) << "Down at the end";
        EXPECT_EQ(next_command(l), korva::command::none) << "the wheel at the end";
        EXPECT_EQ(next_command(l), korva::oList::scrolled) << "the thumb back to the top";
        EXPECT_EQ(l.getfirst(), 1);
        l.run();
        EXPECT_EQ(l.getcurrent(), INT32_MAX);
    }),
              "");
}

TEST(Lists, TheCloseBoxAndAltF3LeaveWithoutAChoice) {
    numbered rows(40);
    pc::scripted_host h;
    h.key("Down").key("Enter").key("Alt+F3");
    EXPECT_EQ(h.run([&] {
        boot();
        list l;
        l.setsource(&rows);
        EXPECT_EQ(l.run(), korva::oList::chosen);
        EXPECT_EQ(l.getpick(), 2);
        EXPECT_EQ(l.run(), korva::command::finished);
        EXPECT_EQ(l.getpick(), 0);
        EXPECT_EQ(l.getcurrent(), 2) << "the bar's row is kept for the next time";
    }),
              "");
    pc::scripted_host c;
    c.click(3, 1);  // the close box
    EXPECT_EQ(c.run([&] {
        boot();
        list l;
        l.setsource(&rows);
        EXPECT_EQ(l.run(), korva::command::finished);
        EXPECT_NE(c.ch(1, 1), 0xDA) << "closed: the frame is gone";
    }),
              "");
}

}  // namespace
