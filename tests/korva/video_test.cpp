/*
 * Starts the library on scripted displays of different sizes and kinds, then checks that its
 * globals, the video BIOS state and the frame on show agree. A mode call is judged on both sides:
 * what it leaves in sLen, sWid and FWIDTH, and what the display really shows. Calls the display
 * cannot satisfy must leave a usable mode behind. The cursor tests compare the library's cells,
 * counted from 1, with the BIOS position, counted from 0.
 */
#include "korva/video.h"

#include <gtest/gtest.h>

#include "korva/oscreen.h"
#include "platform/input.h"
#include "platform/memory.h"
#include "platform/scripted/scripted_host.h"
#include "platform/video_bios.h"
#include "tests/support/fresh_library.h"

namespace {

// The host must be attached first, because KORVA_SETUP takes the start-up mode, the video segment
// and the mouse from it. A test may boot several hosts in turn; the library's globals then
// describe the latest one.
void boot(pc::scripted_host& h) {
    pc::attach_host(&h);
    test_support::fresh_library();
    KORVA_SETUP();
}

TEST(Video, SetupRecordsTheModeAndPicksTheVideoMemory) {
    pc::scripted_host colour;
    boot(colour);
    EXPECT_EQ(Oldvmode, 3);
    EXPECT_EQ(vseg, 0xB800);
    EXPECT_EQ(vvseg, 0xB800);
    EXPECT_EQ(FWIDTH, 160);
    EXPECT_NE(amouse, 0);
    pc::scripted_host mono({.colour = false, .mouse = false});
    boot(mono);
    EXPECT_EQ(Oldvmode, 7);
    EXPECT_EQ(vseg, 0xB000);
    EXPECT_EQ(amouse, 0);
    oScreen s;
    EXPECT_EQ(s.getvvseg(), 0xB000);
}

TEST(Video, SetvidmodeTakesTheModeOrFallsBackToTheStartUpMode) {
    // Modes 8 and -1 are not accepted, and mode 4 needs 132 columns, which an 80-column display
    // lacks, so these end in the start-up mode 3. On a 132-column display modes 4 and 6 fit and
    // are taken, with 25 and 43 rows.
    struct {
        int cols, m;
        int rows_after, cols_after, mode_after;
    } cases[] = {
        {80, 8, 25, 80, 3},      {80, -1, 25, 80, 3}, {80, 4, 25, 80, 3},
        {132, 4, 25, 132, 0x53}, {132, 7, 25, 80, 3},  // 132 x 60 does not fit 50 rows
        {132, 6, 43, 132, 0x59}, {80, 0, 25, 80, 3},
    };
    for (auto c : cases) {
        pc::scripted_host h({.rows = 50, .cols = c.cols});
        boot(h);
        oScreen s;
        s.setvidmode(c.m);
        EXPECT_EQ(sLen, c.rows_after) << c.m << " on " << c.cols;
        EXPECT_EQ(sWid, c.cols_after) << c.m;
        // FWIDTH is the length of a row in bytes, two for each cell: 264 for 132 columns and 160
        // for 80.
        EXPECT_EQ(FWIDTH, 2 * c.cols_after) << c.m;
        EXPECT_EQ(video_mode(), c.mode_after) << c.m;
        EXPECT_EQ(pc::video().cols, c.cols_after) << "the display shows what the globals say";
    }
}

TEST(Video, FiftyRowsOnlyWhereTheDisplayCanShowThem) {
    pc::scripted_host tall({.rows = 50});
    boot(tall);
    oScreen s;
    EXPECT_EQ(s.setvga50(), 1);
    EXPECT_EQ(sLen, 50);
    EXPECT_EQ(FWIDTH, 160);
    EXPECT_EQ(pc::current_frame().rows, 50);
    s.setvidmode(0);
    EXPECT_EQ(sLen, 25);
    EXPECT_EQ(pc::current_frame().rows, 25);

    // A refusal returns 0 and must leave the row count alone, since later drawing relies on it.
    pc::scripted_host low({.rows = 25});
    boot(low);
    EXPECT_EQ(s.setvga50(), 0);
    EXPECT_EQ(sLen, 25);
    EXPECT_EQ(s.setvga43(), 0);
    EXPECT_EQ(sLen, 25);

    pc::scripted_host mono({.colour = false});
    boot(mono);
    EXPECT_EQ(s.setvga50(), 0) << "no colour VGA";
}

// 43 rows are shown as the globals say; a mode set afterwards is the ordinary 25 rows again,
// on which setvga50 gives 50, not 43.
TEST(Video, FortyThreeRowsShownAndTheNextModeTheOrdinaryOne) {
    pc::scripted_host h({.rows = 50});
    boot(h);
    oScreen s;
    EXPECT_EQ(s.setvga43(), 1);
    EXPECT_EQ(sLen, 43);
    EXPECT_EQ(pc::current_frame().rows, 43);
    // Going back must undo the row count and the font together: 25 rows of 16 dots. If a smaller
    // font stayed behind, the display would show a different number of rows from sLen.
    s.restoreoldvmode();
    EXPECT_EQ(sLen, 25);
    EXPECT_EQ(video_mode(), 3);
    EXPECT_EQ(pc::current_frame().rows, 25);
    EXPECT_EQ(pc::video().font_height, 16);
    EXPECT_EQ(s.setvga50(), 1);
    EXPECT_EQ(pc::current_frame().rows, 50);
    s.setvidmode(0);
    EXPECT_EQ(s.setvga43(), 1);
    s.setvidmode(0);
    EXPECT_EQ(pc::current_frame().rows, 25);

    // 45 rows lie between the two sizes, so 50 is refused and 43 still fits. This shows that each
    // call tests its own height.
    pc::scripted_host between({.rows = 45});
    boot(between);
    EXPECT_EQ(s.setvga50(), 0);
    EXPECT_EQ(s.setvga43(), 1);
    EXPECT_EQ(pc::current_frame().rows, 43);
}

TEST(Video, CursorPositionAndShapes) {
    pc::scripted_host h;
    boot(h);
    oScreen s;
    s.movexy(1, 1);
    EXPECT_EQ(pc::video().cursor_x, 0);
    EXPECT_EQ(pc::video().cursor_y, 0);
    s.movexy(80, 25);
    int x = 0, y = 0;
    s.wherexy(x, y);
    EXPECT_EQ(x, 80) << "wherexy answers what movexy was given";
    EXPECT_EQ(y, 25);
    s.cursoroff();
    EXPECT_EQ(pc::current_frame().cursor.shape, pc::cursor_shape::hidden);
    s.blockcursor();
    EXPECT_EQ(pc::current_frame().cursor.shape, pc::cursor_shape::block);
    s.cursoron();
    EXPECT_EQ(pc::current_frame().cursor.shape, pc::cursor_shape::line);
    EXPECT_EQ(pc::video().cursor_start, 6);
    EXPECT_EQ(pc::video().cursor_end, 7);
    EXPECT_EQ(sLen, 25) << "cursor operations change no global";
}

// What savecursor found comes back, cell and shape, however the cursor was moved and shaped
// meanwhile; a hidden cursor comes back hidden, at its cell.
TEST(Video, ASavedCursorIsPutBackWhereAndAsItWas) {
    pc::scripted_host h;
    boot(h);
    oScreen s;
    // Two opposite corners and a cell between them, each with another shape, so that position and
    // shape are both put to the test at the edges of the screen.
    struct {
        int x, y;
        void (oScreen::*shape)();
        pc::cursor_shape shown;
    } cases[] = {
        {1, 1, &oScreen::linecursor, pc::cursor_shape::line},
        {80, 25, &oScreen::blockcursor, pc::cursor_shape::block},
        {17, 3, &oScreen::cursoroff, pc::cursor_shape::hidden},
    };
    for (const auto& c : cases) {
        s.movexy(c.x, c.y);
        (s.*c.shape)();
        // Read before savecursor, so the comparison at the end also catches a save that itself
        // disturbs the cursor.
        const uint8_t start = pc::video().cursor_start, end = pc::video().cursor_end;
        const korva::cursorstate saved = s.savecursor();
        EXPECT_EQ(saved.x, c.x);
        EXPECT_EQ(saved.y, c.y);
        s.movexy(40, 12);
        // Picks a shape that differs from the saved one: a block is hidden, and a line or hidden
        // cursor becomes a block. Without the difference, a restorecursor that forgot the shape
        // would still pass.
        c.shape == &oScreen::blockcursor ? s.cursoroff() : s.blockcursor();
        s.restorecursor(saved);
        EXPECT_EQ(pc::video().cursor_x, c.x - 1) << c.x;
        EXPECT_EQ(pc::video().cursor_y, c.y - 1) << c.x;
        EXPECT_EQ(pc::video().cursor_start, start) << c.x;
        EXPECT_EQ(pc::video().cursor_end, end) << c.x;
        EXPECT_EQ(pc::current_frame().cursor.shape, c.shown) << c.x;
    }
}

TEST(Video, FrameTablesAndModeTable) {
    const uint8_t single[] = {0xC4, 0xB3, 0xDA, 0xBF, 0xC0, 0xD9};
    const uint8_t dbl[] = {0xCD, 0xBA, 0xC9, 0xBB, 0xC8, 0xBC};
    // boxstyles holds the two frame styles one after the other, six bytes each, so the double
    // style starts at index 6 and its order must match the single one.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(boxstyles[i], single[i]);
        EXPECT_EQ(boxstyles[6 + i], dbl[i]);
    }
    // A row of vmodes holds the mode number, the rows and the columns, in that order. Row 4 is the
    // one that setvidmode(4) sets as 0x53 above.
    EXPECT_EQ(vmodes[4][0], 0x53);
    EXPECT_EQ(vmodes[7][1], 60);
    EXPECT_EQ(vmodes[7][2], 132);
}

}  // namespace
