// Output given to a window: interior coordinates, clipped to the interior.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "korva/owindow.h"
#include "platform/input.h"
#include "platform/scripted/scripted_host.h"
#include "tests/windows/screen_fixture.h"

namespace {

using namespace win_test;

// The window of the examples: left 10, top 5, 30 x 8, so the interior is screen columns
// 11 to 38 and rows 6 to 11.
struct open_window {
    // Foreground 15 on background 1 makes attribute 1 * 16 + 15 = 0x1F. The final 0 selects the
    // single-line frame, hence the 0xB3 that later tests expect in column 39.
    oWindow w{10, 5, 30, 8, 15, 1, 0};
    // The baseline that changed() compares against; it must hold a snapshot of the same layout as
    // the one taken there.
    std::vector<uint8_t> opened;
    open_window() {
        paint_background();
        w.setshadow(0, 0);
        w.openwin();
        // Taken last, so the frame and the cleared interior belong to the baseline and changed()
        // reports only what a test draws afterwards.
        opened = snapshot();
    }
    // The screen cells that changed since the window was opened, as "x,y" strings.
    std::vector<std::string> changed() const {
        std::vector<std::string> out;
        std::vector<uint8_t> now = snapshot();
        // Scans row by row, left to right. The tests compare whole vectors, so an expected list
        // has to be in this same order.
        for (int y = 1; y <= 25; ++y)
            for (int x = 1; x <= 80; ++x) {
                // A row takes 160 bytes, two for each of its 80 cells, and coordinates start at 1:
                // cell (11,6) begins at 5 * 160 + 2 * 10 = 820.
                std::size_t i = std::size_t((y - 1) * 160 + 2 * (x - 1));
                // Either byte differing counts as a change, but a cell rewritten with its old
                // character and attribute goes unnoticed. Cases therefore have to draw something
                // other than a blank in 0x1F.
                if (now[i] != opened[i] || now[i + 1] != opened[i + 1])
                    out.push_back(std::to_string(x) + "," + std::to_string(y));
            }
        return out;
    }
};

// Builds an expected list for one row in the format and order of changed(). Both ends are
// included, and x1 greater than x2 gives an empty list.
std::vector<std::string> cells(int y, int x1, int x2) {
    std::vector<std::string> out;
    for (int x = x1; x <= x2; ++x) out.push_back(std::to_string(x) + "," + std::to_string(y));
    return out;
}

// The draw calls use interior coordinates, the expected cells screen coordinates: add 10 to x and
// 5 to y. So writeat (25,1) starts at screen (35,6), and only columns 35 to 38 are left for its
// ten characters.
TEST(WindowOutput, ClippingTable) {
    struct {
        const char* what;
        std::function<void(oWindow&)> draw;
        // Screen cells expected to differ after draw, row by row; an empty list means that the
        // call must leave the screen untouched.
        std::vector<std::string> changed;
    } cases[] = {
        {"writeat (1,1) of 4 characters", [](oWindow& w) { w.writeat(1, 1, 14, 2, "abcd"); },
         cells(6, 11, 14)},
        {"writeat (25,1) of 10 characters keeps 4",
         [](oWindow& w) { w.writeat(25, 1, 14, 2, "0123456789"); }, cells(6, 35, 38)},
        {"writeat (29,1): outside", [](oWindow& w) { w.writeat(29, 1, 14, 2, "x"); }, {}},
        {"writeat (1,7): below", [](oWindow& w) { w.writeat(1, 7, 14, 2, "x"); }, {}},
        {"writeat (0,0) lands at (1,1)", [](oWindow& w) { w.writeat(0, 0, 14, 2, "xy"); },
         cells(6, 11, 12)},
        {"writeat (-5,-5) lands at (1,1)", [](oWindow& w) { w.writeat(-5, -5, 14, 2, "x"); },
         cells(6, 11, 11)},
        {"writeat of an empty string", [](oWindow& w) { w.writeat(3, 3, 14, 2, ""); }, {}},
        {"plainwriteat is clipped the same way",
         [](oWindow& w) { w.plainwriteat(27, 6, "abcdef"); }, cells(11, 37, 38)},
        {"chwriteat (28,6): the last interior cell",
         [](oWindow& w) { w.chwriteat(28, 6, 14, 2, '*'); }, cells(11, 38, 38)},
        {"chwriteat (29,6): outside", [](oWindow& w) { w.chwriteat(29, 6, 14, 2, '*'); }, {}},
        {"chwriteat (1,7): outside", [](oWindow& w) { w.chwriteat(1, 7, 14, 2, '*'); }, {}},
        {"chwriteat (0,1) is not raised: the frame",
         [](oWindow& w) { w.chwriteat(0, 1, 14, 2, '*'); }, cells(6, 10, 10)},
        {"plainchwriteat (28,1)", [](oWindow& w) { w.plainchwriteat(28, 1, '*'); },
         cells(6, 38, 38)},
        {"plainchwriteat (29,1): outside", [](oWindow& w) { w.plainchwriteat(29, 1, '*'); }, {}},
        {"writeshadow (2,2)", [](oWindow& w) { w.writeshadow(2, 2); }, cells(7, 12, 12)},
        {"writeshadow (1,7): outside", [](oWindow& w) { w.writeshadow(1, 7); }, {}},
        {"attribln (2,1,99) recolours columns 1 to 28",
         [](oWindow& w) { w.attribln(2, 1, 99, 14, 2); }, cells(7, 11, 38)},
        {"attribln below the last row", [](oWindow& w) { w.attribln(7, 1, 5, 14, 2); }, {}},
        {"clrscr clears the interior",
         [](oWindow& w) {
             // The fill puts '#' in the interior first. After clrscr the cells still count as
             // changed against the baseline, because it leaves attribute 0x0F where the opened
             // window had 0x1F.
             w.fillarea(1, 1, 28, 6, 0, 7, '#');
             w.clrscr();
         },
         [] {
             // Rows 6 to 11 of columns 11 to 38 give 6 * 28 = 168 cells, added in the order
             // changed() reports them.
             std::vector<std::string> v;
             for (int y = 6; y <= 11; ++y)
                 for (auto& c : cells(y, 11, 38)) v.push_back(c);
             return v;
         }()},
        {"fillarea across the whole screen fills the interior only",
         [](oWindow& w) { w.fillarea(-10, -10, 200, 200, 4, 3, '%'); },
         [] {
             // The rectangle starts outside the interior and ends far beyond it, yet the list
             // stops at the interior's edges: no frame cell may appear in it.
             std::vector<std::string> v;
             for (int y = 6; y <= 11; ++y)
                 for (auto& c : cells(y, 11, 38)) v.push_back(c);
             return v;
         }()},
        {"drawline past the right edge", [](oWindow& w) { w.drawline(3, 20, 50, 14, 2, 0); },
         cells(8, 30, 38)},
    };
    for (auto& c : cases) {
        // A new host for each case, so nothing drawn by one case can show up in the next.
        pc::scripted_host h;
        EXPECT_EQ(h.run([&] {
            boot();
            // Constructed after boot() because its constructor already paints the screen and opens
            // the window.
            open_window o;
            c.draw(o.w);
            EXPECT_EQ(o.changed(), c.changed) << c.what;
        }),
                  "");
    }
}

TEST(WindowOutput, WritesLandInTheirColoursAndPlainOnesKeepTheAttributes) {
    pc::scripted_host h;
    EXPECT_EQ(h.run([&] {
        boot();
        open_window o;
        // Interior column 25 is screen column 35, so the digits 0 to 3 fill columns 35 to 38 and
        // the fourth is the last one kept.
        o.w.writeat(25, 1, 14, 2, "0123456789");
        EXPECT_EQ(ch(35, 6), '0');
        EXPECT_EQ(ch(38, 6), '3');
        // Colours 14 on 2 combine to 2 * 16 + 14 = 0x2E.
        EXPECT_EQ(at(38, 6), 0x2E);
        EXPECT_EQ(ch(39, 6), 0xB3) << "the frame is not overwritten";
        o.w.plainwriteat(1, 2, "pq");
        EXPECT_EQ(ch(11, 7), 'p');
        // plainwriteat changes the character only; the cell keeps the 0x1F it got when the window
        // was opened.
        EXPECT_EQ(at(11, 7), 0x1F);
        o.w.clrscr();
        EXPECT_EQ(at(20, 9), 0x0F) << "clrscr uses the screen colours, not the window's";
    }),
              "");
}

TEST(WindowOutput, RelativeDrawingLandsInsideTheAbsoluteFamilyOnTheScreen) {
    pc::scripted_host h;
    EXPECT_EQ(h.run([&] {
        boot();
        open_window o;
        // Interior corners (1,1) and (10,5) become screen (11,6) and (20,10). The final 0 gives
        // single-line corners.
        o.w.drawbox(1, 1, 10, 5, 15, 1, 0);
        EXPECT_EQ(ch(11, 6), 0xDA);
        EXPECT_EQ(ch(20, 6), 0xBF);
        EXPECT_EQ(ch(11, 10), 0xC0);
        EXPECT_EQ(ch(20, 10), 0xD9);
        // On the screen this box would run from (30,9) to (50,14). Only its top edge up to column
        // 38 and its left edge down to row 11 fall inside the interior.
        o.w.drawbox(20, 4, 40, 9, 15, 1, 1);  // its right and bottom edges are dropped
        EXPECT_EQ(ch(30, 9), 0xC9);
        EXPECT_EQ(ch(38, 9), 0xCD);
        EXPECT_EQ(ch(39, 9), 0xB3) << "the frame stays";
        EXPECT_EQ(ch(30, 12), 0xC4) << "the bottom frame stays";
        // The abs form takes screen coordinates and is not held to the window, so this box lands
        // in the screen's top left corner.
        o.w.absdrawbox(1, 1, 10, 5, 14, 4, 1);
        EXPECT_EQ(ch(1, 1), 0xC9);
        EXPECT_EQ(ch(10, 5), 0xBC);
        // Three letters in 28 columns leave 25 blanks. The odd one goes to the left: 13 before the
        // text, 12 after it, which puts M at 11 + 13 = 24.
        o.w.writebetween(2, 1, 28, 14, 2, "MID");
        EXPECT_EQ(ch(24, 7), 'M') << "centred within the interior columns";
        std::vector<uint8_t> before = snapshot();
        o.w.writecenter(3, 14, 2, "ab");  // column 39 of the interior: outside it
        EXPECT_EQ(snapshot(), before) << "centred on the screen width, not the window's";
        o.w.writecenter(3, 14, 2, "0123456789012345678901234567890123456789012345");
        EXPECT_EQ(ch(27, 8), '0') << "interior column 40 - 23";
        // The text starts at screen column 27, so 12 of its 46 characters fit up to column 38. The
        // twelfth is the second '1' of the repeating digits.
        EXPECT_EQ(ch(38, 8), '1');
    }),
              "");
}

TEST(WindowOutput, TheCursorIsPlacedInsideOrSwitchedOff) {
    pc::scripted_host h;
    EXPECT_EQ(h.run([&] {
        boot();
        open_window o;
        // Switched on first, so that the hidden shape at the end of the test can only come from
        // the move outside the interior.
        o.w.cursoron();
        o.w.movexy(1, 1);
        pc::frame f = pc::current_frame();
        EXPECT_EQ(f.cursor.x, 10);  // 0-based: screen (11, 6)
        EXPECT_EQ(f.cursor.y, 5);
        EXPECT_NE(f.cursor.shape, pc::cursor_shape::hidden);
        o.w.movexy(28, 6);
        // The frame held in f is a copy, so it has to be fetched again after the cursor moves.
        f = pc::current_frame();
        EXPECT_EQ(f.cursor.x, 37);
        EXPECT_EQ(f.cursor.y, 10);
        // Column 40 lies beyond the 28 interior columns: the cursor is hidden rather than moved to
        // the nearest edge.
        o.w.movexy(40, 1);
        EXPECT_EQ(pc::current_frame().cursor.shape, pc::cursor_shape::hidden);
    }),
              "");
}

// Inside the interior getmouse subtracts 10 and 5, so screen (38,11) reads as (28,6). On the frame
// or outside the window the screen position comes back unchanged, so the numbers alone do not tell
// which of the two was meant.
TEST(WindowOutput, ThePointerIsReportedInInteriorCoordinatesInsideTheFrame) {
    struct {
        // px and py are the screen position given to setmouse; x and y are what getmouse must
        // report.
        int px, py, x, y;
    } cases[] = {{11, 6, 1, 1},  {38, 11, 28, 6},  {10, 6, 10, 6}, {39, 6, 39, 6},
                 {20, 5, 20, 5}, {20, 12, 20, 12}, {1, 1, 1, 1}};
    for (auto c : cases) {
        pc::scripted_host h;
        EXPECT_EQ(h.run([&] {
            boot();
            open_window o;
            o.w.setmouse(c.px, c.py);
            int x, y, b;
            o.w.getmouse(x, y, b);
            EXPECT_EQ(x, c.x) << c.px << "," << c.py;
            EXPECT_EQ(y, c.y) << c.px << "," << c.py;
            EXPECT_EQ(b, 0);
            // Calling through the base reference checks that the window's conversion also applies
            // to code that knows it only as a mouse.
            mouse& as_mouse = o.w;
            as_mouse.getmouse(x, y, b);  // the same answer through the mouse part
            EXPECT_EQ(x, c.x);
            EXPECT_EQ(y, c.y);
        }),
                  "");
    }
}

// The window is never opened here: the cut depends on its size alone. From column 25 four of the
// 28 columns remain, so ten digits become "0123".
TEST(WindowOutput, MakewinstrCopiesAndCuts) {
    struct {
        int x, y;
        const char* s;
        const char* want;
    } cases[] = {{1, 1, "abcd", "abcd"}, {25, 1, "0123456789", "0123"},
                 {28, 6, "xy", "x"},     {29, 1, "x", ""},
                 {1, 7, "x", ""},        {1, 6, "", ""}};
    pc::scripted_host h;
    EXPECT_EQ(h.run([&] {
        boot();
        oWindow w(10, 5, 30, 8, 15, 1, 0);
        for (auto c : cases) {
            char* t = w.makewinstr(c.x, c.y, c.s, nullptr);
            // Text that falls wholly outside still yields an allocated empty string, not null. The
            // assertion ends the run before a null could reach the comparison.
            ASSERT_NE(t, nullptr);
            EXPECT_STREQ(t, c.want) << c.x << "," << c.y << " " << c.s;
            // With nullptr as the last argument the result is a new array that belongs to the
            // caller.
            delete[] t;
        }
    }),
              "");
}

}  // namespace
