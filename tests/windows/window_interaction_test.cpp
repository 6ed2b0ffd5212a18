// Windows driven through the scripted host: keys, clicks on the boxes, dragging by the
// title row, sizing from the grip, and what the display showed meanwhile.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "korva/owindow.h"
#include "platform/scripted/scripted_host.h"
#include "tests/windows/screen_fixture.h"

namespace {

using namespace win_test;

// A window that logs its handlers' results, the pointer after each mouse event and where
// the first press inside was reported, and draws a line of contents. Esc ends its loop
// (and is not logged), so a script can finish a test.
struct logged : oWindow {
    using oWindow::oWindow;
    // The results of both handlers in call order. The base handler runs first, so a code is added
    // only when its action, a whole drag included, is over.
    std::vector<int> codes;
    // The pointer after the latest mouse event, and the interior position of the first press
    // inside. Interior coordinates begin at 1, so a zero in at_event.first means that none has
    // been recorded.
    std::pair<int, int> pointer{0, 0}, at_event{0, 0};
    int helps = 0;

    int handle_mouse_event() override {
        int c = oWindow::handle_mouse_event();
        codes.push_back(c);
        if (c == 7 && at_event.first == 0) at_event = {buttonx(), buttony()};
        int x, y, b;
        mouse::getmouse(x, y, b);
        pointer = {x, y};
        return c;
    }
    int handle_key_event() override {
        // Esc, code 27, returns 1 without reaching the base handler. That ends run but leaves the
        // window open, so a test can still check its final geometry.
        if (getkeycode() == 27) return 1;
        int c = oWindow::handle_key_event();
        codes.push_back(c);
        return c;
    }
    void display_help() override { ++helps; }
    // Interior cell (2, 2) is two cells right of and two below the frame's corner, the place where
    // complete_window looks for this text.
    void display_info() override { writeat(2, 2, 14, 1, "CONTENTS"); }
    bool is_expanded() const { return expanded == 1; }
};

void finish(pc::scripted_host& h) {
    h.key("Esc");
}

// Geometry as one string, for readable failures.
std::string geometry(oWindow& w) {
    return std::to_string(w.getleft()) + "," + std::to_string(w.gettop()) + " " +
           std::to_string(w.getwid()) + "x" + std::to_string(w.getlen());
}

// Whether a shown frame (rows x cols cells) holds exactly one complete window with the
// double frame: corners, edges, title bar boxes, grip, the contents line; every other cell
// the painted background, or its shaded form beside the window's right and bottom edges.
std::string complete_window(const pc::scripted_host::shown_frame& f) {
    // Coordinates are 1-based and a cell is two bytes, character then attribute; the row length
    // comes from the frame itself. In an 80-column frame, (3, 2) begins at byte (80 + 2) * 2 =
    // 164.
    auto c = [&](int x, int y) { return f.cells[std::size_t(((y - 1) * f.cols + x - 1) * 2)]; };
    auto a = [&](int x, int y) { return f.cells[std::size_t(((y - 1) * f.cols + x - 1) * 2 + 1)]; };
    int L = 0, T = 0;
    // Scanning row by row makes the first 0xC9 the top left corner. The background consists of the
    // letters a to z, so it cannot be mistaken for a frame character.
    for (int y = 1; y <= f.rows && L == 0; ++y)
        for (int x = 1; x <= f.cols; ++x)
            if (c(x, y) == 0xC9) {
                L = x;
                T = y;
                break;
            }
    if (L == 0) return "no window";
    int R = L, B = T;
    while (R < f.cols && c(R, T) != 0xBB) ++R;
    while (B < f.rows && c(L, B) != 0xC8) ++B;
    const std::string at = " of the window at " + std::to_string(L) + "," + std::to_string(T);
    if (c(R, T) != 0xBB || c(L, B) != 0xC8) return "corner missing" + at;
    // The grip takes the last two cells of the bottom row in single-line characters, which is why
    // the check of the bottom edge further down ends at R - 2.
    if (c(R, B) != 0xD9 || c(R - 1, B) != 0xC4) return "grip missing" + at;
    if (c(L + 2, T) != '[' || c(L + 3, T) != 0xFE || c(L + 4, T) != ']') return "close box" + at;
    if (c(R - 4, T) != '[' || c(R - 2, T) != ']') return "expand box" + at;
    for (int y = T + 1; y < B; ++y)
        if (c(L, y) != 0xBA || c(R, y) != 0xBA) return "side missing" + at;
    for (int x = L + 1; x < R - 1; ++x)
        if (c(x, B) != 0xCD) return "bottom edge" + at;
    const char* text = "CONTENTS";
    for (int i = 0; i < 8; ++i)
        if (c(L + 2 + i, T + 2) != uint8_t(text[i])) return "contents missing" + at;
    for (int y = 1; y <= f.rows; ++y)
        for (int x = 1; x <= f.cols; ++x) {
            if (x >= L && x <= R && y >= T && y <= B) continue;
            bool bg = c(x, y) == pattern_ch(x, y) && a(x, y) == pattern_at(x, y);
            // The shadow lies in the two columns right of the window, from its second row down,
            // and in the row below it from L + 2 to R + 2. These cells may be shaded or plain, so
            // a frame passes with the shadow on or off.
            bool beside = (x > R && x <= R + 2 && y > T && y <= B) ||
                          (y == B + 1 && x >= L + 2 && x <= R + 2);
            bool shade = c(x, y) == pattern_ch(x, y) && a(x, y) == (pattern_at(x, y) & 7);
            if (!bg && !(beside && shade))
                return "stray cell " + std::to_string(x) + "," + std::to_string(y) + at;
        }
    return "";
}

// The checks run between the queued keys, while w.run is active, so they see each state in turn.
// The arrow sits three cells left of the right edge: column 77 on 80 columns, column 36 for the
// window from 10 to 39. Code 2 is expanding, 3 contracting and 1 closing.
TEST(WindowKeys, F5ExpandsAndContractsBackToTheOldGeometry) {
    pc::scripted_host h;
    logged w(10, 5, 30, 8, 15, 1, 1);
    h.key("F5")
        .check([&] {
            EXPECT_EQ(geometry(w), "1,1 80x25");
            EXPECT_EQ(h.ch(77, 1), 0x19) << "the expand box shows the down arrow";
            EXPECT_TRUE(w.is_expanded());
        })
        .key("F5")
        .check([&] {
            EXPECT_EQ(geometry(w), "10,5 30x8");
            EXPECT_EQ(h.ch(36, 5), 0x18);
            EXPECT_TRUE(background(1, 1));
        })
        .key("Alt+F3");
    std::vector<uint8_t> before;
    EXPECT_EQ(h.run([&] {
        boot();
        paint_background();
        before = snapshot();
        w.openwin();
        EXPECT_EQ(w.run(), 1);
    }),
              "");
    EXPECT_EQ(w.codes, (std::vector<int>{2, 3, 1}));
    EXPECT_EQ(snapshot(), before) << "Alt+F3 closed the window";
}

// F1 answers 8 and asks for help once, Ctrl+F5 answers 4, and a plain letter and F10 answer 0.
// Once expanding and closing are switched off, F5 and Alt+F3 answer 0 too and leave the geometry
// alone, so Esc has to end the loop.
TEST(WindowKeys, TheOtherKeys) {
    pc::scripted_host h;
    logged w(10, 5, 30, 8, 15, 1, 1);
    h.key("F1").key("Ctrl+F5").key("a").key("F10");
    h.check([&] {
        w.expanding(0);
        w.closing(0);
    });
    h.key("F5").key("Alt+F3");
    h.check([&] { EXPECT_EQ(geometry(w), "10,5 30x8"); });
    finish(h);
    EXPECT_EQ(h.run([&] {
        boot();
        w.openwin();
        w.run();
    }),
              "");
    EXPECT_EQ(w.codes, (std::vector<int>{8, 4, 0, 0, 0, 0}));
    EXPECT_EQ(w.helps, 1);
}

// The press itself closes the window; the move and the release belong to the same click and have
// to be consumed before run returns. That is why no step may be left over and only one code is
// logged.
TEST(WindowMouse, AClickOnTheCloseBoxClosesDrainsAndEndsRun) {
    pc::scripted_host h;
    logged w(10, 5, 30, 8, 15, 1, 1);
    std::vector<uint8_t> before;
    h.press(13, 5)
        .check([&] { EXPECT_EQ(snapshot(), before) << "closed while the button is still held"; })
        .move(14, 5)
        .release(14, 5);
    int result = 0;
    EXPECT_EQ(h.run([&] {
        boot();
        paint_background();
        before = snapshot();
        w.openwin();
        result = w.run();
    }),
              "");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(w.codes, (std::vector<int>{1})) << "the held button acts once";
    EXPECT_EQ(h.steps_left(), 0u);
}

// Each cell of the frame answers by its hot area, the cells at both ends of an area and
// their neighbours outside it alike: the close box is columns left + 2 to left + 4 of the top
// row, the expand box right - 4 to right - 2, the grip the last two cells of the bottom row;
// the rest of the top row drags; the sides and the rest of the bottom row mean nothing; a
// press inside is 7.
TEST(WindowMouse, EachFrameCellAnswersByItsHotArea) {
    struct {
        int x, y, code;
    } cases[] = {
        {10, 5, 4},  {11, 5, 4},  {12, 5, 1}, {14, 5, 1}, {15, 5, 4},  {34, 5, 4},
        {35, 5, 2},  {37, 5, 2},  {38, 5, 4}, {39, 5, 4}, {37, 12, 0}, {38, 12, 5},
        {39, 12, 5}, {10, 12, 0}, {10, 8, 0}, {39, 8, 0}, {11, 6, 7},  {38, 11, 7},
    };
    for (auto& c : cases) {
        pc::scripted_host h;
        logged w(10, 5, 30, 8, 15, 1, 1);
        h.click(c.x, c.y);
        if (c.code != 1) finish(h);
        EXPECT_EQ(h.run([&] {
            boot();
            w.openwin();
            w.run();
        }),
                  "");
        ASSERT_FALSE(w.codes.empty()) << c.x << "," << c.y;
        // Only the first code is compared, because a press inside or on a cell without a meaning
        // can be polled several times before the release.
        EXPECT_EQ(w.codes.front(), c.code) << c.x << "," << c.y;
    }
}

TEST(WindowMouse, RightAndMiddleClicksMeanNothing) {
    pc::scripted_host h;
    logged w(10, 5, 30, 8, 15, 1, 1);
    // With the left button these cells would answer 1 and 7. Buttons 1 and 2 must answer 0 at
    // every poll and neither close nor move the window.
    h.click(13, 5, 1).click(20, 8, 1).click(13, 5, 2);
    finish(h);
    EXPECT_EQ(h.run([&] {
        boot();
        w.openwin();
        w.run();
    }),
              "");
    ASSERT_FALSE(w.codes.empty());
    for (int c : w.codes) EXPECT_EQ(c, 0);
    EXPECT_EQ(geometry(w), "10,5 30x8");
}

TEST(WindowMouse, ALeftPressInsideGivesSevenAndInteriorCoordinates) {
    pc::scripted_host h;
    logged w(10, 5, 30, 8, 15, 1, 1);
    h.click(15, 8);
    finish(h);
    EXPECT_EQ(h.run([&] {
        boot();
        w.openwin();
        w.run();
    }),
              "");
    // 7 at every poll while the button is held (a poll that meets the release halfway
    // finds no left button and answers 0)
    ASSERT_FALSE(w.codes.empty());
    EXPECT_EQ(w.codes.front(), 7);
    for (int c : w.codes) EXPECT_TRUE(c == 7 || c == 0) << c;
    EXPECT_EQ(w.at_event, (std::pair<int, int>{5, 3}));
}

// Column 36 is the middle of the expand box, and column 77 is the same cell once the window fills
// 80 columns. Each click gives one code.
TEST(WindowMouse, TheExpandBoxExpandsAndContracts) {
    pc::scripted_host h;
    logged w(10, 5, 30, 8, 15, 1, 1);
    h.click(36, 5).check([&] { EXPECT_EQ(geometry(w), "1,1 80x25"); }).click(77, 1).check([&] {
        EXPECT_EQ(geometry(w), "10,5 30x8");
    });
    finish(h);
    EXPECT_EQ(h.run([&] {
        boot();
        w.openwin();
        w.run();
    }),
              "");
    EXPECT_EQ(w.codes, (std::vector<int>{2, 3}));
}

// The move asks for left edge 69, but 30 columns fit on the screen only up to 80 - 30 + 1 = 51.
// The pointer is then set to the cell it grabbed, 51 + 10 = 61, and the whole drag counts as one
// event with code 4.
TEST(WindowMouse, ADragAgainstTheRightEdgeStopsAtColumn51WithThePointerAtItsGrip) {
    pc::scripted_host h;
    logged w(10, 5, 30, 8, 15, 1, 1);
    std::vector<uint8_t> before;
    h.press(20, 5).move(79, 5).release(79, 5).check([&] {
        EXPECT_EQ(geometry(w), "51,5 30x8");
        EXPECT_EQ(h.ch(51, 5), 0xC9);
        EXPECT_EQ(h.ch(80, 12), 0xD9);
        for (int x = 10; x <= 50; ++x) EXPECT_TRUE(background(x, 5)) << x;
        EXPECT_TRUE(shaded(53, 13)) << "the shadow is back";
    });
    h.key("Alt+F3");
    EXPECT_EQ(h.run([&] {
        boot();
        paint_background();
        before = snapshot();
        w.openwin();
        w.run();
    }),
              "");
    EXPECT_EQ(w.codes, (std::vector<int>{4, 1}));
    EXPECT_EQ(w.pointer, (std::pair<int, int>{61, 5})) << "grabbed 10 cells right of the edge";
    EXPECT_EQ(snapshot(), before);
}

TEST(WindowMouse, EveryFrameShownDuringADragIsACompleteWindow) {
    pc::scripted_host h;
    logged w(10, 5, 30, 8, 15, 1, 1);
    h.check([&] { h.record_frames(true); }, "record")
        .press(20, 5)
        .move(25, 8)
        .move(40, 12)
        .move(79, 20)
        .move(60, 3)
        .release(60, 3)
        .check([&] { h.record_frames(false); }, "stop");
    finish(h);
    EXPECT_EQ(h.run([&] {
        boot();
        paint_background();
        w.openwin();
        w.run();
    }),
              "");
    // At (79, 20) the window stops at left 51, top 25 - 8 + 1 = 18, and the pointer is put back to
    // (61, 18). The next move is 19 left and 17 up from there, which gives pointer (42, 1) and, 10
    // cells left of it, the window at (32, 1).
    EXPECT_EQ(geometry(w), "32,1 30x8") << "the drag was clamped at the bottom on the way";
    EXPECT_EQ(w.pointer, (std::pair<int, int>{42, 1}));
    // Guards against an empty recording, with which the loop below would pass without looking at
    // anything.
    ASSERT_GE(h.frames().size(), 4u);
    for (std::size_t i = 0; i < h.frames().size(); ++i)
        EXPECT_EQ(complete_window(h.frames()[i]), "") << "frame " << i;
}

TEST(WindowMouse, EveryFrameShownDuringASizeIsACompleteWindow) {
    pc::scripted_host h;
    logged w(10, 5, 30, 8, 15, 1, 1);
    h.check([&] { h.record_frames(true); }, "record")
        .press(39, 12)
        .move(50, 15)
        .move(70, 20)
        .move(30, 9)
        .release(30, 9)
        .check([&] { h.record_frames(false); }, "stop");
    finish(h);
    EXPECT_EQ(h.run([&] {
        boot();
        paint_background();
        w.openwin();
        w.run();
    }),
              "");
    // The grip follows the pointer to (30, 9) without meeting a limit, so the size is 30 - 10 + 1
    // = 21 by 9 - 5 + 1 = 5.
    EXPECT_EQ(geometry(w), "10,5 21x5");
    ASSERT_GE(h.frames().size(), 4u);
    for (std::size_t i = 0; i < h.frames().size(); ++i)
        EXPECT_EQ(complete_window(h.frames()[i]), "") << "frame " << i;
}

// Pulling the grip to (12, 6) asks for 3 by 2, and the window stops at 20 by 3. Its last cell, and
// with it the pointer, is then (10 + 19, 5 + 2) = (29, 7).
TEST(WindowMouse, SizingStopsAtTheSmallestSize) {
    pc::scripted_host h;
    logged w(10, 5, 30, 8, 15, 1, 1);
    std::vector<uint8_t> before;
    h.press(39, 12).move(12, 6).release(12, 6).check([&] {
        EXPECT_EQ(geometry(w), "10,5 20x3");
        EXPECT_EQ(h.ch(29, 7), 0xD9);
    });
    h.key("Alt+F3");
    EXPECT_EQ(h.run([&] {
        boot();
        paint_background();
        before = snapshot();
        w.openwin();
        w.run();
    }),
              "");
    EXPECT_EQ(w.codes, (std::vector<int>{5, 1}));
    EXPECT_EQ(w.pointer, (std::pair<int, int>{29, 7})) << "the pointer was held at the limit";
    EXPECT_EQ(snapshot(), before) << "the shadow came back with the window and went with it";
}

// The boundaries stop a drag at the left and the top and a size at the right and the
// bottom; the pointer ends where the window stopped (a drag's at the cell it grabbed).
TEST(WindowMouse, TheBoundariesStopADragAndASize) {
    struct {
        const char* what;
        int px, py, tox, toy;          // pressed, then moved and released there
        int left, top, right, bottom;  // the boundaries
        const char* geometry;
        std::pair<int, int> pointer;
    } cases[] = {
        {"a drag to the left and up", 20, 5, 1, 2, 3, 2, 80, 24, "3,2 30x8", {13, 2}},
        {"a size to the right and down", 39, 12, 79, 24, 1, 2, 60, 20, "10,5 51x16", {60, 20}},
    };
    for (const auto& c : cases) {
        pc::scripted_host h;
        logged w(10, 5, 30, 8, 15, 1, 1);
        // The drag asks for left edge 1 - 10 = -9 and stops at 3, which leaves the pointer at 3 +
        // 10 = 13. The size stops at (60, 20), which makes 60 - 10 + 1 = 51 by 20 - 5 + 1 = 16.
        h.press(c.px, c.py).move(c.tox, c.toy).release(c.tox, c.toy).check([&] {
            EXPECT_EQ(geometry(w), c.geometry) << c.what;
        });
        finish(h);
        EXPECT_EQ(h.run([&] {
            boot();
            w.setboundaries(c.left, c.top, c.right, c.bottom);
            w.openwin();
            w.run();
        }),
                  "")
            << c.what;
        EXPECT_EQ(w.pointer, c.pointer) << c.what;
    }
}

// A window sized to fill its boundaries counts as expanded: the arrow points down, and F5
// contracts it with code 3 instead of expanding it with code 2.
TEST(WindowMouse, SizingToTheBoundariesCountsAsExpanded) {
    pc::scripted_host h;
    logged w(1, 1, 30, 8, 15, 1, 1);
    h.press(30, 8)
        .move(80, 25)
        .release(80, 25)
        .check([&] {
            EXPECT_EQ(geometry(w), "1,1 80x25");
            EXPECT_TRUE(w.is_expanded());
            EXPECT_EQ(h.ch(77, 1), 0x19);
        })
        .key("F5")
        .check([&] { EXPECT_EQ(geometry(w), "1,1 30x8") << "back to the constructed size"; });
    finish(h);
    EXPECT_EQ(h.run([&] {
        boot();
        paint_background();
        w.openwin();
        w.run();
    }),
              "");
    EXPECT_EQ(w.codes, (std::vector<int>{5, 3}));
}

// The grip at (49, 14) makes 49 - 10 + 1 = 40 by 14 - 5 + 1 = 10. Expanding must remember this
// size, not the constructed one, so that contracting brings it back.
TEST(WindowMouse, ASizedWindowExpandedAndContractedComesBackAsSized) {
    pc::scripted_host h;
    logged w(10, 5, 30, 8, 15, 1, 1);
    h.press(39, 12)
        .move(49, 14)
        .release(49, 14)
        .check([&] { EXPECT_EQ(geometry(w), "10,5 40x10"); })
        .key("F5")
        .check([&] { EXPECT_EQ(geometry(w), "1,1 80x25"); })
        .key("F5")
        .check([&] { EXPECT_EQ(geometry(w), "10,5 40x10") << "the size it had, not the first"; });
    finish(h);
    EXPECT_EQ(h.run([&] {
        boot();
        w.openwin();
        w.run();
    }),
              "");
    EXPECT_EQ(w.codes, (std::vector<int>{5, 2, 3}));
}

TEST(WindowMouse, WithoutTheCloseBoxItsCellsStartADrag) {
    pc::scripted_host h;
    logged w(10, 5, 30, 8, 15, 1, 1);
    // The box is switched off by a script step, after the window has opened. Column 13 then starts
    // a drag, code 4, and the move by one column and one row takes the window from (10, 5) to (11,
    // 6).
    h.check([&] { w.closing(0); }).press(13, 5).move(14, 6).release(14, 6);
    finish(h);
    EXPECT_EQ(h.run([&] {
        boot();
        w.openwin();
        w.run();
    }),
              "");
    EXPECT_EQ(w.codes, (std::vector<int>{4}));
    EXPECT_EQ(geometry(w), "11,6 30x8");
}

TEST(WindowMouse, RefusedDragsStillAnswerFour) {
    struct {
        const char* what;
        void (*setup)(logged&);
        int px, py;  // a cell of the title row as the window stands
    } cases[] = {
        {"dragging off", [](logged& w) { w.dragging(0); }, 20, 5},
        {"justified", [](logged& w) { w.setjustify(horizjust); }, 30, 5},
        {"expanded", [](logged& w) { w.expanding(1); }, 20, 1},
    };
    for (auto& c : cases) {
        pc::scripted_host h;
        logged w(10, 5, 30, 8, 15, 1, 1);
        std::string before;
        h.press(c.px, c.py).move(c.px + 10, c.py).release(c.px + 10, c.py);
        finish(h);
        EXPECT_EQ(h.run([&] {
            boot();
            c.setup(w);
            w.openwin();
            if (c.py == 1) w.expandwin();
            // Read only after the setup and the opening, because justifying and expanding can
            // change where the window stands.
            before = geometry(w);
            w.run();
        }),
                  "");
        // the held button is not drained: 4 at every poll until it is released
        ASSERT_FALSE(w.codes.empty()) << c.what;
        EXPECT_EQ(w.codes.front(), 4) << c.what;
        for (int code : w.codes) EXPECT_TRUE(code == 4 || code == 0) << c.what << " " << code;
        EXPECT_EQ(geometry(w), before) << c.what;
    }
}

}  // namespace
