// oWindow as drawn: frame, title bar, boxes, grip, shadow, placement, and closing that puts
// back every cell it covered.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "korva/owindow.h"
#include "platform/scripted/scripted_host.h"
#include "tests/windows/screen_fixture.h"

namespace {

using namespace win_test;

// Reaches the settings a window keeps to itself.
struct probe : oWindow {
    using oWindow::oWindow;
    const char* stored_title() const { return title; }
    // Packs the four permissions into one decimal number, a digit each: drag, close, expand,
    // resize. 1111 means that all are on, 100 that only closing is. This reads correctly only
    // while each is 0 or 1.
    int flags() const { return candrag * 1000 + canclose * 100 + canexpand * 10 + canresize; }
};

// A block of screen cells with both corners included. Corners in reverse order, as in {0, 0, -1,
// -1}, contain no cell, which the tests use to say that no window is left.
struct rect {
    int x1, y1, x2, y2;
    bool has(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};

// Every cell of the screen: in `frame` it belongs to the window, in a shadow rectangle it
// is the background shaded, anywhere else it is the background as painted.
void expect_only(rect frame, std::vector<rect> shadow) {
    // The bounds follow the current screen mode, so the same check covers 25 and 50 rows.
    for (int y = 1; y <= sLen; ++y)
        for (int x = 1; x <= sWid; ++x) {
            // Cells of the window are skipped, not checked; what is drawn there needs its own
            // expectations.
            if (frame.has(x, y)) continue;
            bool in_shadow = false;
            // The strips may overlap or be absent: one hit is enough, and with an empty list the
            // cells outside the frame must all be plain background.
            for (rect r : shadow) in_shadow = in_shadow || r.has(x, y);
            if (in_shadow)
                EXPECT_TRUE(shaded(x, y)) << "shadow expected at " << x << "," << y;
            else
                EXPECT_TRUE(background(x, y)) << "background expected at " << x << "," << y;
        }
}

// The 30 x 8 window at (10, 5), double frame, white on blue, defaults otherwise.
void expect_standard_window() {
    // The corners follow from position and size: right is 10 + 30 - 1 = 39, bottom is 5 + 8 - 1 =
    // 12.
    EXPECT_EQ(ch(10, 5), 0xC9);
    EXPECT_EQ(ch(39, 5), 0xBB);
    EXPECT_EQ(ch(10, 12), 0xC8);
    EXPECT_EQ(ch(10, 6), 0xBA);
    EXPECT_EQ(ch(39, 11), 0xBA);
    EXPECT_EQ(ch(11, 12), 0xCD);
    // title bar: spaces in title colours between the corners, the two boxes
    EXPECT_EQ(ch(11, 5), ' ');
    EXPECT_EQ(at(11, 5), 0x1F);
    // The close box starts two columns in from the left edge, and the expand box ends two columns
    // before the right edge, at 37.
    EXPECT_EQ(ch(12, 5), '[');
    EXPECT_EQ(ch(13, 5), 0xFE);
    EXPECT_EQ(ch(14, 5), ']');
    EXPECT_EQ(at(12, 5), 0x1F);
    // Colour 10 on background 1 gives 0x1A, while the brackets around the mark keep the 0x1F of
    // the bar.
    EXPECT_EQ(at(13, 5), 0x1A) << "mark in light green on the header";
    EXPECT_EQ(ch(15, 5), ' ');
    EXPECT_EQ(ch(34, 5), ' ');
    EXPECT_EQ(ch(35, 5), '[');
    EXPECT_EQ(ch(36, 5), 0x18);
    EXPECT_EQ(ch(37, 5), ']');
    EXPECT_EQ(at(36, 5), 0x1A);
    // resize grip
    EXPECT_EQ(ch(38, 12), 0xC4);
    EXPECT_EQ(ch(39, 12), 0xD9);
    EXPECT_EQ(at(39, 12), 0x1A);
    // interior cleared in the frame colours
    for (int y = 6; y <= 11; ++y)
        for (int x = 11; x <= 38; ++x) {
            // ASSERT leaves this helper at the first wrong cell instead of reporting up to 168 of
            // them; the calling test still carries on.
            ASSERT_EQ(ch(x, y), ' ') << x << "," << y;
            ASSERT_EQ(at(x, y), 0x1F) << x << "," << y;
        }
}

TEST(Window, TheStandardWindowOnTwentyFiveRows) {
    pc::scripted_host h;
    EXPECT_EQ(h.run([&] {
        boot();
        paint_background();
        oWindow w(10, 5, 30, 8, 15, 1, 1);
        w.openwin();
        EXPECT_EQ(w.getleft(), 10);
        EXPECT_EQ(w.getright(), 39);
        EXPECT_EQ(w.getbottom(), 12);
        expect_standard_window();
        // Without a call to setshadow the shadow falls down and to the right, shifted by two
        // columns and one row: a strip under the window up to column 41, and columns 40 and 41
        // beside it.
        expect_only({10, 5, 39, 12}, {{12, 13, 41, 13}, {40, 6, 41, 12}});
    }),
              "");
}

TEST(Window, TheStandardWindowOnFiftyRowsHasANarrowerShadow) {
    pc::scripted_host h;
    EXPECT_EQ(h.run([&] {
        boot();
        oScreen screen;
        // The mode has to change before the window is constructed, since the constructor takes its
        // boundaries from the screen.
        ASSERT_EQ(screen.setvga50(), 1);
        paint_background();
        oWindow w(10, 5, 30, 8, 15, 1, 1);  // boundaries taken now: 80 x 50
        w.openwin();
        expect_standard_window();
        // The side strip is one column wide here instead of two, and the lower strip ends at
        // column 40; it still begins at column 12.
        expect_only({10, 5, 39, 12}, {{12, 13, 40, 13}, {40, 6, 40, 12}});
    }),
              "");
}

// Directions 1 to 4 are up-left, up-right, down-left and down-right. For up-left on 25 rows the
// window at 10 to 39 by 5 to 12 shifts by two columns and one row to 8 to 37 by 4 to 11, and what
// the window does not cover is the shadow.
TEST(Window, ShadowDirectionsAndBoundaries) {
    struct {
        const char* what;
        int rows, x, y, dir;
        // Expected strips, already cut at the screen edges. A window at column 50 ends at 79, so
        // just column 80 is left for its side strip; at column 51 there is none.
        std::vector<rect> shadow;
    } cases[] = {
        {"up-left, 25 rows", 25, 10, 5, 1, {{8, 4, 37, 4}, {8, 5, 9, 11}}},
        {"up-right, 25 rows", 25, 10, 5, 2, {{12, 4, 41, 4}, {40, 5, 41, 11}}},
        {"down-left, 25 rows", 25, 10, 5, 3, {{8, 13, 37, 13}, {8, 6, 9, 12}}},
        {"up-left, 50 rows", 50, 10, 5, 1, {{9, 4, 37, 4}, {9, 5, 9, 11}}},
        {"down-left, 50 rows", 50, 10, 5, 3, {{9, 13, 37, 13}, {9, 6, 9, 12}}},
        {"down-right at the right edge: no vertical strip", 25, 51, 5, 4, {{53, 13, 80, 13}}},
        {"up-right at the right edge: no vertical strip", 25, 51, 5, 2, {{53, 4, 80, 4}}},
        {"down-right one short of the edge", 25, 50, 5, 4, {{52, 13, 80, 13}, {80, 6, 80, 12}}},
        {"up-left in the corner: nothing", 25, 1, 1, 1, {}},
        {"down-left at the left edge: only the row", 25, 1, 5, 3, {{1, 13, 28, 13}}},
        {"down-right on the bottom row: only the strip", 25, 10, 18, 4, {{40, 19, 41, 25}}},
        {"up-left at column 2: one column", 25, 2, 5, 1, {{1, 4, 29, 4}, {1, 5, 1, 11}}},
        {"no direction 5", 25, 10, 5, 5, {}},
    };
    for (auto& c : cases) {
        pc::scripted_host h;
        EXPECT_EQ(h.run([&] {
            boot();
            oScreen screen;
            if (c.rows == 50) {
                ASSERT_EQ(screen.setvga50(), 1);
            }
            paint_background();
            oWindow w(c.x, c.y, 30, 8, 15, 1, 0);
            // The first argument switches the shadow on, the second picks its direction. Both are
            // set before openwin, which draws the shadow.
            w.setshadow(1, c.dir);
            w.openwin();
            // Failures inside expect_only name only a cell, so the trace adds which case was
            // running.
            SCOPED_TRACE(c.what);
            expect_only({c.x, c.y, c.x + 29, c.y + 7}, c.shadow);
        }),
                  "");
    }
}

TEST(Window, OpenThenCloseLeavesEveryCellAsBefore) {
    const struct {
        // Sizes run from nearly the full screen down to a single cell, with places in two screen
        // corners, so saving and restoring is also tried where the shadow is cut off or the window
        // has no interior.
        int x, y, w, l;
    } places[] = {{10, 5, 30, 8}, {1, 1, 30, 8},  {51, 18, 30, 8}, {2, 2, 78, 23},
                  {60, 3, 5, 3},  {40, 10, 4, 3}, {40, 10, 2, 2},  {40, 10, 1, 1}};
    // Two modes, five shadow settings and eight places make 80 runs, each on a host of its own.
    for (int rows : {25, 50})
        for (int dir = 0; dir <= 4; ++dir)
            for (auto p : places) {
                pc::scripted_host h;
                EXPECT_EQ(h.run([&] {
                    boot();
                    oScreen screen;
                    if (rows == 50) {
                        ASSERT_EQ(screen.setvga50(), 1);
                    }
                    paint_background();
                    std::vector<uint8_t> before = snapshot();
                    oWindow w(p.x, p.y, p.w, p.l, 14, 4, 0);
                    w.settitle("A TITLE", 2, 15, 1);
                    // Direction 0 stands for no shadow in this loop: the first argument is then 0
                    // as well.
                    w.setshadow(dir != 0, dir);
                    w.openwin();
                    // Proves that opening drew something; otherwise a window that never appeared
                    // would pass the restore check below.
                    EXPECT_NE(snapshot(), before);
                    w.closewin();
                    EXPECT_EQ(snapshot(), before)
                        << rows << " rows, direction " << dir << ", at " << p.x << "," << p.y;
                    w.closewin();  // closed already: nothing happens
                    EXPECT_EQ(snapshot(), before);
                }),
                          "");
            }
}

// The close and expand boxes need 5 columns and the grip 2; a narrower window goes without
// them rather than draw them beside its frame.
TEST(Window, NarrowWindowsDrawOnlyInsideTheirFrame) {
    for (int w = 1; w <= 7; ++w) {
        pc::scripted_host h;
        EXPECT_EQ(h.run([&] {
            boot();
            paint_background();
            // Both edges are included, so a width of 1 gives right equal to left, and three rows
            // from 10 end at row 12.
            const int left = 40, top = 10, right = left + w - 1, bottom = 12;
            oWindow win(left, top, w, 3, 14, 4, 1);
            win.setshadow(0, 0);
            win.openwin();
            expect_only({left, top, right, bottom}, {});
            // Counts characters that belong to the two boxes, so even a part of a box on a window
            // narrower than five columns is noticed.
            int marks = 0;
            for (int x = left; x <= right; ++x)
                marks += ch(x, top) == '[' || ch(x, top) == ']' || ch(x, top) == 0xFE ||
                         ch(x, top) == 0x18;
            if (w >= 5)
                EXPECT_EQ(ch(right - 3, top), 0x18) << w << " columns: the expand box";
            else
                EXPECT_EQ(marks, 0) << w << " columns: no box";
            // At width 1 there is no room for the grip and the double frame's own corner 0xBC
            // remains.
            EXPECT_EQ(ch(right, bottom), w >= 2 ? 0xD9 : 0xBC) << w << " columns: the grip";
            win.closewin();
            // The reversed rectangle holds no cell, so the whole screen must be background again.
            expect_only({0, 0, -1, -1}, {});
        }),
                  "")
            << w << " columns";
    }
}

TEST(Window, ClosingInReverseOrderRestoresOverlappingWindows) {
    pc::scripted_host h;
    EXPECT_EQ(h.run([&] {
        boot();
        paint_background();
        std::vector<uint8_t> before = snapshot();
        // The windows share columns 20 to 39 of rows 8 to 12. There b covers cells of a, so
        // closing b has to bring back a and not the background; that is why b closes first.
        oWindow a(10, 5, 30, 8, 15, 1, 1), b(20, 8, 30, 8, 14, 2, 0);
        a.openwin();
        std::vector<uint8_t> with_a = snapshot();
        b.openwin();
        b.closewin();
        EXPECT_EQ(snapshot(), with_a);
        a.closewin();
        EXPECT_EQ(snapshot(), before);
    }),
              "");
}

TEST(Window, JustifiedWindowsAreCentredWhenOpened) {
    struct {
        windowjust j;
        // Expected corner on a screen of 80 by 25: (80 - 30) / 2 = 25 and (25 - 8) / 2 = 8,
        // rounded down. An axis that is not justified keeps the constructor's value.
        int left, top;
    } cases[] = {{horizjust, 25, 5}, {vertjust, 10, 8}, {centerjust, 25, 8}, {nojust, 10, 5}};
    for (auto c : cases) {
        pc::scripted_host h;
        EXPECT_EQ(h.run([&] {
            boot();
            paint_background();
            std::vector<uint8_t> before = snapshot();
            oWindow w(10, 5, 30, 8, 15, 1, 1);
            // Set before opening, because the position is worked out when the window opens.
            w.setjustify(c.j);
            w.openwin();
            EXPECT_EQ(w.getleft(), c.left) << c.j;
            EXPECT_EQ(w.gettop(), c.top) << c.j;
            EXPECT_EQ(w.getwid(), 30);
            EXPECT_EQ(w.getlen(), 8);
            EXPECT_EQ(ch(c.left, c.top), 0xC9) << c.j;
            w.closewin();
            // Closing must restore the cells at the justified place, not at the position given to
            // the constructor.
            EXPECT_EQ(snapshot(), before);
        }),
                  "");
    }
}

TEST(Window, SnapToCentreMovesTheWindowAndKeepsItsPlacement) {
    pc::scripted_host h;
    EXPECT_EQ(h.run([&] {
        boot();
        paint_background();
        std::vector<uint8_t> before = snapshot();
        probe w(10, 5, 30, 8, 15, 1, 1);
        w.openwin();
        // Moves a window that is already open, so it must repair the old place and save what lies
        // beneath the new one; the last snapshot checks the second part.
        w.snaptocenter();
        EXPECT_EQ(w.getleft(), 25);
        EXPECT_EQ(w.gettop(), 8);
        EXPECT_TRUE(background(10, 5)) << "the old place is restored";
        EXPECT_EQ(ch(25, 8), 0xC9);
        EXPECT_EQ(w.flags(), 1111) << "still placed freely: dragging stays allowed";
        w.closewin();
        EXPECT_EQ(snapshot(), before);
    }),
              "");
}

TEST(Window, JustifyingTurnsOffTheMouseActionsButNotClosing) {
    pc::scripted_host h;
    EXPECT_EQ(h.run([&] {
        boot();
        probe w(10, 5, 30, 8, 15, 1, 1);
        // Closing is switched off by hand, since setjustify leaves it alone. The 0 that follows
        // then shows that setjustify cleared the other three.
        w.closing(0);
        w.setjustify(horizjust);
        EXPECT_EQ(w.flags(), 0);
        // While the window is justified these three requests are ignored and only closing takes
        // effect, giving 100.
        w.dragging(1);
        w.expanding(1);
        w.resizing(1);
        w.closing(1);
        EXPECT_EQ(w.flags(), 100);
        w.setjustify(nojust);
        w.dragging(1);
        // Back to free placement, dragging can be granted again. Expanding and resizing stay off
        // until asked for, so the sum is 1000 + 100.
        EXPECT_EQ(w.flags(), 1100);
    }),
              "");
}

// The title row of a window at column 10: where its upper-case letters are.
std::string title_cells(int y, int& first) {
    std::string s;
    // Columns start at 1, so 0 can mean that no letter was found.
    first = 0;
    // The whole row is searched, not just the window, so a title that spills past the frame would
    // be picked up too.
    for (int x = 1; x <= 80; ++x)
        if (ch(x, y) >= 'A' && ch(x, y) <= 'Z') {
            if (first == 0) first = x;
            s += char(ch(x, y));
        }
    return s;
}

TEST(Window, TitlesAreCutAndPlaced) {
    const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    struct {
        const char* what;
        // tj places the title: 0 left, 1 right, 2 centred, and another value such as 9 acts like
        // 2. With 26 letters in 40 columns, (40 - 26) / 2 = 7 puts the first at 10 + 7 = 17.
        int wid, tj;
        const char* title;
        // Screen column of the first letter, or 0 where no title fits. On the right in 30 columns
        // the expand box starts at 35, so HELLO takes 29 to 33 with a blank after it.
        int first;
        const char* shown;
    } cases[] = {
        {"centred, cut to wid - 10", 30, 2, abc, 15, "ABCDEFGHIJKLMNOPQRST"},
        {"centred, whole", 40, 2, abc, 17, abc},
        {"centred on a narrow window", 14, 2, abc, 15, "ABCD"},
        {"out-of-range placement is centred", 40, 9, abc, 17, abc},
        {"left, one cell after the close box", 30, 0, "HELLO", 16, "HELLO"},
        {"right, one cell before the expand box", 30, 1, "HELLO", 29, "HELLO"},
        {"left, cut to wid - 12", 30, 0, abc, 16, "ABCDEFGHIJKLMNOPQR"},
        {"right, cut to wid - 12", 30, 1, abc, 16, "ABCDEFGHIJKLMNOPQR"},
        {"right on a narrow window", 13, 1, abc, 16, "A"},
        {"a 10-column window shows no title", 10, 2, abc, 0, ""},
        {"narrower than 10 columns: none either", 9, 2, abc, 0, ""},
        {"narrow, left-placed: none", 12, 0, abc, 0, ""},
        {"narrow, right-placed: none", 6, 1, abc, 0, ""},
    };
    for (auto& c : cases) {
        pc::scripted_host h;
        EXPECT_EQ(h.run([&] {
            boot();
            paint_background();
            oWindow w(10, 5, c.wid, 8, 15, 1, 0);
            w.setshadow(0, 0);
            w.settitle(c.title, c.tj, 14, 1);
            w.openwin();
            int first;
            EXPECT_EQ(title_cells(5, first), c.shown) << c.what;
            EXPECT_EQ(first, c.first) << c.what;
            // With no title there is no cell to look at, as column 0 is off the screen.
            if (c.first != 0) {
                EXPECT_EQ(at(c.first, 5), 0x1E) << c.what;
            }
            expect_only({10, 5, 10 + c.wid - 1, 12}, {});
        }),
                  "");
    }
}

TEST(Window, ALongTitleIsStoredAs129Characters) {
    pc::scripted_host h;
    EXPECT_EQ(h.run([&] {
        boot();
        probe w(10, 5, 40, 8, 15, 1, 0);
        // Longer than the limit for storing and the limit for showing, so the two cuts can be told
        // apart: 129 characters kept, 40 - 10 = 30 shown.
        std::string t(200, 'T');
        w.settitle(t.c_str(), 2, 15, 1);
        EXPECT_EQ(std::strlen(w.stored_title()), 129u);
        w.openwin();
        int n = 0;
        for (int x = 1; x <= 80; ++x) n += ch(x, 5) == 'T';
        EXPECT_EQ(n, 30);
    }),
              "");
}

TEST(Window, WithoutSolidHeaderOrPermissionsTheBarIsPlain) {
    pc::scripted_host h;
    EXPECT_EQ(h.run([&] {
        boot();
        paint_background();
        oWindow w(10, 5, 30, 8, 14, 2, 0);
        // The header style and the permissions are set before openwin, which draws the bar, the
        // boxes and the grip according to them.
        w.setsolidheader(0);
        EXPECT_EQ(w.getsolidheader(), 0);
        w.closing(0);
        w.resizing(0);
        w.openwin();
        EXPECT_EQ(ch(12, 5), 0xC4) << "no close box";
        EXPECT_EQ(ch(13, 5), 0xC4);
        EXPECT_EQ(ch(35, 5), '[') << "the expand box stays";
        EXPECT_EQ(at(35, 5), 0x2E) << "brackets on the frame background";
        // The mark keeps light green but takes the frame's background: 2 * 16 + 10 = 0x2A.
        EXPECT_EQ(at(36, 5), 0x2A);
        EXPECT_EQ(at(20, 5), 0x2E) << "no header fill";
        // A single-line frame has the same two characters here as the grip, so only the attribute
        // checked last can tell them apart.
        EXPECT_EQ(ch(38, 12), 0xC4);
        EXPECT_EQ(ch(39, 12), 0xD9);
        EXPECT_EQ(at(39, 12), 0x2E) << "the frame's own corner, not the grip";
    }),
              "");
}

TEST(Window, DestroyingAnOpenWindowResetsTheLoopAndLeavesTheScreen) {
    pc::scripted_host h;
    EXPECT_EQ(h.run([&] {
        boot();
        paint_background();
        {
            oWindow w(10, 5, 30, 8, 15, 1, 1);
            w.openwin();
            // Nonzero values, so that the zeros read after the block can only come from the
            // destructor.
            w.setlastcmd(1);
            w.setlastevent(2);
        }
        // A different object reads the values, which works because the last command and event are
        // shared and not kept per window.
        oScreen s;
        EXPECT_EQ(s.getlastcmd(), 0);
        EXPECT_EQ(s.getlastevent(), 0);
        EXPECT_EQ(ch(10, 5), 0xC9) << "disposed, not restored";
    }),
              "");
}

}  // namespace
