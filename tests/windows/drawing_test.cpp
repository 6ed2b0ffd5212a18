// oScreen's relative and absolute drawing families on the display.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "korva/oscreen.h"
#include "korva/owindow.h"
#include "platform/input.h"
#include "platform/scripted/scripted_host.h"
#include "tests/windows/screen_fixture.h"

namespace {

using win_test::at;
using win_test::boot;
using win_test::ch;

// Reads characters x1 to x2 of row y, both ends included, straight from display memory, so a
// comparison sees what was really drawn. An x2 below x1 gives an empty string.
std::string row_text(int y, int x1, int x2) {
    std::string s;
    for (int x = x1; x <= x2; ++x) s += char(ch(x, y));
    return s;
}

bool pointer_visible() {
    return pc::current_frame().pointer.visible;
}

// Ten characters on 80 columns begin at 35 and end at 44. Five between columns 10 and 30 leave 16
// of the 21 cells free, so the text begins at 10 + 8 = 18. Twenty-five characters exceed that
// span: they begin at 9, one cell left of it, and end at 33.
TEST(Drawing, CentringOnTheScreenAndBetweenColumns) {
    struct {
        const char* what;
        std::function<void(oScreen&)> draw;
        int y, x;
        const char* s;
    } cases[] = {
        {"writecenter 10 chars", [](oScreen& s) { s.writecenter(3, 15, 0, "0123456789"); }, 3, 35,
         "0123456789"},
        {"abswritecenter 10 chars", [](oScreen& s) { s.abswritecenter(4, 15, 0, "0123456789"); }, 4,
         35, "0123456789"},
        {"writebetween 5 chars", [](oScreen& s) { s.writebetween(5, 10, 30, 15, 0, "abcde"); }, 5,
         18, "abcde"},
        {"writebetween longer than the span starts left of it",
         [](oScreen& s) { s.writebetween(6, 10, 30, 15, 0, "ABCDEFGHIJKLMNOPQRSTUVWXY"); }, 6, 9,
         "ABCDEFGHIJKLMNOPQRSTUVWXY"},
        {"abswritebetween 5 chars",
         [](oScreen& s) { s.abswritebetween(7, 10, 30, 15, 0, "abcde"); }, 7, 18, "abcde"},
    };
    for (auto& c : cases) {
        pc::scripted_host h;
        EXPECT_EQ(h.run([&] {
            boot();
            oScreen s;
            s.absclrscr();
            c.draw(s);
            int n = int(std::strlen(c.s));
            EXPECT_EQ(row_text(c.y, c.x, c.x + n - 1), c.s) << c.what;
            EXPECT_EQ(ch(c.x - 1, c.y), ' ') << c.what;
            EXPECT_EQ(ch(c.x + n, c.y), ' ') << c.what;
        }),
                  "");
    }
}

// Runs the same checks on drawbox and absdrawbox, since both must leave the same cells. Style 0 is
// the single line of code page 437, and colours 15 on 1 pack into the attribute 1 * 16 + 15 =
// 0x1F.
TEST(Drawing, BoxesInBothFamiliesHaveCornersEdgesAndAClearedInterior) {
    for (bool absolute : {false, true}) {
        pc::scripted_host h;
        EXPECT_EQ(h.run([&] {
            boot();
            oScreen s;
            // The dots mark cells that nothing has drawn on: inside the box they must turn into
            // blanks, just outside it they must survive.
            s.absfillscreen(7, 0, '.');
            if (absolute)
                s.absdrawbox(1, 1, 10, 5, 15, 1, 0);
            else
                s.drawbox(1, 1, 10, 5, 15, 1, 0);
            EXPECT_EQ(ch(1, 1), 0xDA);
            EXPECT_EQ(ch(10, 1), 0xBF);
            EXPECT_EQ(ch(1, 5), 0xC0);
            EXPECT_EQ(ch(10, 5), 0xD9);
            for (int x = 2; x <= 9; ++x) {
                EXPECT_EQ(ch(x, 1), 0xC4);
                EXPECT_EQ(ch(x, 5), 0xC4);
            }
            for (int y = 2; y <= 4; ++y) {
                EXPECT_EQ(ch(1, y), 0xB3);
                EXPECT_EQ(ch(10, y), 0xB3);
                for (int x = 2; x <= 9; ++x) {
                    EXPECT_EQ(ch(x, y), ' ');
                    EXPECT_EQ(at(x, y), 0x1F);
                }
            }
            for (int y = 1; y <= 5; ++y) EXPECT_EQ(ch(11, y), '.') << "nothing right of the box";
            EXPECT_EQ(ch(1, 6), '.') << "nothing below the box";
        }),
                  "")
            << (absolute ? "absdrawbox" : "drawbox");
    }
}

// Passes styles 7, -1 and 3, above and below the known range, and expects the code page 437 double
// line each time: 0xCD across, 0xBA down, 0xC9 and 0xBC at two corners.
TEST(Drawing, StylesOutsideZeroAndOneAreTheDoubleLine) {
    pc::scripted_host h;
    EXPECT_EQ(h.run([&] {
        boot();
        oScreen s;
        s.drawline(2, 5, 8, 15, 0, 7);
        s.absdrawline(3, 5, 8, 15, 0, -1);
        s.drawbox(20, 5, 25, 8, 15, 0, 3);
        for (int x = 5; x <= 8; ++x) {
            EXPECT_EQ(ch(x, 2), 0xCD);
            EXPECT_EQ(ch(x, 3), 0xCD);
        }
        EXPECT_EQ(ch(20, 5), 0xC9);
        EXPECT_EQ(ch(25, 8), 0xBC);
        EXPECT_EQ(ch(20, 6), 0xBA);
    }),
              "");
}

TEST(Drawing, ClearlineFillareaAndAttribareaCoverExactlyTheirCells) {
    pc::scripted_host h;
    EXPECT_EQ(h.run([&] {
        boot();
        oScreen s;
        s.absfillscreen(14, 1, '#');
        s.clearline(3, 7, 0);
        for (int x = 1; x <= 80; ++x) {
            EXPECT_EQ(ch(x, 3), ' ');
            EXPECT_EQ(at(x, 3), 0x07);
        }
        EXPECT_EQ(ch(1, 2), '#');
        EXPECT_EQ(ch(1, 4), '#');

        s.absclearline(5, 10, 12, 2, 4);
        // Columns 10 to 12 are blank while 9 and 13 still hold '#', so both limits are inclusive.
        // Colour 2 on 4 gives 4 * 16 + 2 = 0x42.
        EXPECT_EQ(row_text(5, 9, 13), "#   #");
        EXPECT_EQ(at(10, 5), 0x42);

        // The attribute runs fall inside the filled block, so they must come after it. Columns 31
        // and 32 of row 11 turn from 0x0F to 0x70 and column 30 of row 12 to 0x24, while 30 and 33
        // in row 11 keep the fill's colour.
        s.fillarea(30, 10, 33, 12, 15, 0, 'x');
        s.attribarea(31, 11, 32, 11, 0, 7);
        s.absattribarea(30, 12, 30, 12, 4, 2);
        for (int y = 10; y <= 12; ++y) EXPECT_EQ(row_text(y, 29, 34), "#xxxx#");
        EXPECT_EQ(at(30, 11), 0x0F);
        EXPECT_EQ(at(31, 11), 0x70);
        EXPECT_EQ(at(32, 11), 0x70);
        EXPECT_EQ(at(33, 11), 0x0F);
        EXPECT_EQ(at(30, 12), 0x24);
        EXPECT_EQ(ch(31, 11), 'x') << "attribute runs keep the characters";
    }),
              "");
}

TEST(Drawing, ClrscrUsesTheScreenColoursAndFillCharacter) {
    pc::scripted_host h;
    EXPECT_EQ(h.run([&] {
        boot();
        oScreen s;
        // clrscr takes no colours, so these settings must reach it: 2 on 3 gives 0x32, checked in
        // the last cell to show that the fill ran to the end.
        s.setfgcolor(2);
        s.setbkcolor(3);
        s.setfillchar(0xB0);
        s.clrscr();
        EXPECT_EQ(ch(1, 1), 0xB0);
        EXPECT_EQ(at(80, 25), 0x32);
        s.setfillchar('-');
        s.absclrscr();
        EXPECT_EQ(ch(40, 12), '-');
        s.fillscreen(1, 6, '+');
        EXPECT_EQ(at(1, 25), 0x61);
        // Attribute runs leave the characters alone: the '+' of fillscreen must outlast both
        // calls, and 0x59 is the colour of the second, 9 on 5.
        s.attribscreen(4, 5);
        s.absattribscreen(9, 5);
        EXPECT_EQ(at(80, 1), 0x59);
        EXPECT_EQ(ch(80, 1), '+');
    }),
              "");
}

// The pointer is part of video memory on a PC: output must hide it first. The absolute
// family hides it once per operation, so one show brings it back.
TEST(Drawing, EveryOperationHidesThePointerAndTheAbsoluteFamilyHidesItOnce) {
    struct {
        const char* what;
        std::function<void(oScreen&)> draw;
        // True where a single showmouse must undo the whole operation. Where it is false, the test
        // asks only that the pointer ends up hidden.
        bool once;
    } cases[] = {
        {"writecenter", [](oScreen& s) { s.writecenter(2, 1, 2, "abc"); }, true},
        {"fillarea", [](oScreen& s) { s.fillarea(1, 1, 5, 3, 1, 2, 'x'); }, false},
        {"attribarea", [](oScreen& s) { s.attribarea(1, 1, 5, 3, 1, 2); }, false},
        {"drawbox", [](oScreen& s) { s.drawbox(1, 1, 9, 9, 1, 2, 0); }, false},
        {"abswritebetween", [](oScreen& s) { s.abswritebetween(2, 1, 9, 1, 2, "abc"); }, true},
        {"absfillarea", [](oScreen& s) { s.absfillarea(1, 1, 5, 9, 1, 2, 'x'); }, true},
        {"absattribarea", [](oScreen& s) { s.absattribarea(1, 1, 5, 9, 1, 2); }, true},
        {"absclrscr", [](oScreen& s) { s.absclrscr(); }, true},
        {"absdrawline", [](oScreen& s) { s.absdrawline(1, 1, 5, 1, 2, 0); }, true},
        {"absdrawbox", [](oScreen& s) { s.absdrawbox(1, 1, 9, 9, 1, 2, 0); }, true},
    };
    for (auto& c : cases) {
        pc::scripted_host h;
        EXPECT_EQ(h.run([&] {
            boot();
            oScreen s;
            s.showmouse();
            ASSERT_TRUE(pointer_visible()) << c.what;
            c.draw(s);
            EXPECT_FALSE(pointer_visible()) << c.what;
            if (c.once) {
                // Hides and shows are counted, so the pointer returns only when the shows match
                // the hides. absfillarea covers nine rows here, yet one show must be enough; a
                // hide for each row would leave the pointer hidden.
                s.showmouse();
                EXPECT_TRUE(pointer_visible()) << c.what << " hid the pointer more than once";
            }
        }),
                  "");
    }
}

// Coordinates far off the screen reach no memory outside the target (the sanitizer build
// checks the virtual screen's heap buffer; the display's block is cut likewise).
TEST(Drawing, WildCoordinatesStayInsideTheTarget) {
    for (bool onvirtual : {false, true}) {
        pc::scripted_host h;
        EXPECT_EQ(h.run([&] {
            boot();
            oScreen s;
            if (onvirtual) s.activate_virtual();
            s.absfillarea(-1000, -1000, 1000, 1000, 1, 2, 'x');
            s.fillarea(70, 20, 300, 300, 1, 2, 'y');
            s.drawbox(-30000, -30000, 30000, 30000, 1, 2, 0);
            s.absdrawbox(60, 20, 200, 80, 1, 2, 1);
            s.absattribarea(-5, -5, 32000, 90, 1, 2);
            s.writebetween(30000, -32000, 32000, 1, 2, "zz");
            s.chwriteat(32767, 32767, 1, 2, 'q');
            s.writeshadow(-32768, -32768);
            image im;
            // Most of this rectangle lies off the screen when it is saved, and again when it is
            // shown at column 75 of row 24. restore_image comes last because it also empties the
            // image.
            s.save_image(-40, -40, 200, 120, im);
            s.show_image(75, 24, im);
            s.restore_image(-32000, 32000, im);
            if (onvirtual) s.deactivate_virtual();
        }),
                  "");
    }
}

}  // namespace
