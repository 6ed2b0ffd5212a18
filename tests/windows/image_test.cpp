// Images, the whole-screen copy and the virtual screen.
#include <gtest/gtest.h>

#include <vector>

#include "korva/oscreen.h"
#include "platform/memory.h"
#include "platform/scripted/scripted_host.h"
#include "tests/windows/screen_fixture.h"

namespace {

using namespace win_test;

// Saves columns 3 to 5 of rows 2 and 3 and expects len to be 2 rows, wid 3 columns, and 12 bytes
// with each character before its attribute, left to right and then down. Entry i = 4, for
// instance, is cell (4, 3), at bytes 8 and 9.
TEST(Image, SaveTakesTheRectangleRowAfterRow) {
    pc::scripted_host h;
    EXPECT_EQ(h.run([&] {
        boot();
        paint_background();
        oScreen s;
        image im;
        uint8_t* got = s.save_image(3, 2, 5, 3, im);
        EXPECT_EQ(got, im.cells);
        ASSERT_NE(im.cells, nullptr);
        EXPECT_EQ(im.len, 2);
        EXPECT_EQ(im.wid, 3);
        const int xs[] = {3, 4, 5, 3, 4, 5}, ys[] = {2, 2, 2, 3, 3, 3};
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(im.cells[2 * i], pattern_ch(xs[i], ys[i])) << i;
            EXPECT_EQ(im.cells[2 * i + 1], pattern_at(xs[i], ys[i])) << i;
        }
        delete[] im.cells;
    }),
              "");
}

TEST(Image, ShowRewritesExactlyTheImagesCells) {
    pc::scripted_host h;
    EXPECT_EQ(h.run([&] {
        boot();
        paint_background();
        oScreen s;
        image im;
        s.save_image(3, 2, 5, 3, im);
        std::vector<uint8_t> before = snapshot();
        s.show_image(10, 10, im);
        for (int y = 1; y <= 25; ++y)
            for (int x = 1; x <= 80; ++x) {
                // The 3 by 2 image shown at (10, 10) covers columns 10 to 12 of rows 10 and 11.
                // Its first cell came from (3, 2), hence the offsets 7 and 8 when looking up the
                // expected pattern.
                bool inside = x >= 10 && x <= 12 && y >= 10 && y <= 11;
                const uint8_t* was = &before[(y - 1) * 160 + 2 * (x - 1)];
                if (inside) {
                    EXPECT_EQ(ch(x, y), pattern_ch(x - 7, y - 8)) << x << "," << y;
                    EXPECT_EQ(at(x, y), pattern_at(x - 7, y - 8)) << x << "," << y;
                } else {
                    EXPECT_TRUE(ch(x, y) == was[0] && at(x, y) == was[1]) << x << "," << y;
                }
            }
        // show_image leaves the buffer with the image, so the test has to free it; after
        // restore_image there would be nothing left to free.
        delete[] im.cells;
    }),
              "");
}

TEST(Image, RestoreAtTheSamePlaceLeavesTheScreenAndEmptiesTheImage) {
    pc::scripted_host h;
    EXPECT_EQ(h.run([&] {
        boot();
        paint_background();
        oScreen s;
        image im;
        s.save_image(20, 5, 60, 15, im);
        // Overwrites the whole screen first, so that the background inside the rectangle can only
        // come from the image, and the '*' at column 19 shows that nothing was put back left of
        // it.
        s.absfillarea(1, 1, 80, 25, 1, 2, '*');
        s.restore_image(20, 5, im);
        EXPECT_EQ(im.cells, nullptr);
        for (int y = 5; y <= 15; ++y)
            for (int x = 20; x <= 60; ++x) ASSERT_TRUE(background(x, y)) << x << "," << y;
        EXPECT_EQ(ch(19, 5), '*');
        s.absfillarea(1, 1, 80, 25, 1, 2, '*');
        s.restore_image(20, 5, im);  // a second restore has nothing to put back
        EXPECT_EQ(ch(20, 5), '*');
    }),
              "");
}

TEST(Image, AnEmptyRectangleSavesNothing) {
    pc::scripted_host h;
    EXPECT_EQ(h.run([&] {
        boot();
        oScreen s;
        image im;
        // The right edge 9 lies left of the left edge 10, so the width is 9 - 10 + 1 = 0 although
        // there are three rows. No buffer results, and show_image and restore_image must accept
        // that.
        EXPECT_EQ(s.save_image(10, 10, 9, 12, im), nullptr);
        EXPECT_EQ(im.cells, nullptr);
        s.show_image(1, 1, im);
        s.restore_image(1, 1, im);
    }),
              "");
}

// show_screen keeps the copy for another call; restore_screen drops it. The screen is filled with
// '*' before each call that follows the save, so the result tells whether the copy was used.
TEST(WholeScreen, RestoreScreenPutsBackTheCopyOnce) {
    pc::scripted_host h;
    EXPECT_EQ(h.run([&] {
        boot();
        paint_background();
        oScreen s;
        std::vector<uint8_t> before = snapshot();
        s.show_screen();  // nothing saved yet: nothing happens
        EXPECT_EQ(snapshot(), before);
        s.save_screen();
        s.absfillscreen(1, 2, '*');
        s.show_screen();
        EXPECT_EQ(snapshot(), before);
        s.absfillscreen(1, 2, '*');
        s.restore_screen();
        EXPECT_EQ(snapshot(), before);
        s.absfillscreen(1, 2, '*');
        s.restore_screen();
        EXPECT_EQ(ch(1, 1), '*') << "the copy is gone after a restore";
    }),
              "");
}

// A copy taken on 25 rows and shown after the switch to 50 must not read past its end.
TEST(WholeScreen, ShowingACopyAfterASwitchToMoreRowsKeepsToTheCopy) {
    pc::scripted_host h;
    EXPECT_EQ(h.run([&] {
        boot();
        paint_background();
        oScreen s;
        s.save_screen();
        // On 25 rows the copy holds 80 * 25 * 2 = 4000 bytes, while 50 rows take 8000, so the
        // restore has to stop after the cells it has; the first and the last of them are checked.
        ASSERT_EQ(s.setvga50(), 1);
        s.absfillscreen(1, 2, '*');
        s.restore_screen();
        EXPECT_TRUE(background(1, 1));
        EXPECT_TRUE(background(80, 25));
    }),
              "");
}

// vvseg and vvofs name where output goes, vseg and vofs the display. Activation points the first
// pair at a new segment that starts as a copy of the display; deactivation copies it back,
// releases it and makes the pairs equal again.
TEST(VirtualScreen, OutputGoesToItsOwnSegmentUntilDisplayed) {
    pc::scripted_host h;
    EXPECT_EQ(h.run([&] {
        boot();
        paint_background();
        oScreen s;
        s.activate_virtual();
        ASSERT_EQ(virtualon, 1);
        EXPECT_NE(vvseg, vseg);
        EXPECT_NE(vvseg, pc::kColourSeg);
        EXPECT_NE(vvseg, pc::kMonoSeg);
        EXPECT_EQ(vvofs, 0);
        EXPECT_EQ(s.getvvseg(), vvseg);
        pc::span buf = pc::segment_span(vvseg, 0, 4000);
        ASSERT_EQ(buf.size, 4000u);
        EXPECT_EQ(buf.data[0], pattern_ch(1, 1)) << "starts as a copy of the display";
        EXPECT_EQ(buf.data[3999], pattern_at(80, 25));

        s.writeat(5, 5, 15, 1, "virtual");
        s.absdrawbox(30, 10, 40, 14, 14, 4, 1);
        EXPECT_TRUE(background(5, 5)) << "the display is untouched";
        EXPECT_TRUE(background(30, 10));
        EXPECT_EQ(buf.data[(4 * 80 + 4) * 2], 'v');

        s.display_virtual();
        EXPECT_EQ(ch(5, 5), 'v');
        EXPECT_EQ(at(5, 5), 0x1F);
        EXPECT_EQ(ch(30, 10), 0xC9);

        // Deactivating sets vvseg back to the display, so the old number is kept to ask afterwards
        // whether the segment is gone. buf points into that segment and must not be read after the
        // release.
        const uint16_t seg = vvseg;
        s.writeat(5, 6, 15, 1, "final");
        s.deactivate_virtual();
        EXPECT_EQ(virtualon, 0);
        EXPECT_EQ(vvseg, vseg);
        EXPECT_EQ(vvofs, vofs);
        EXPECT_EQ(ch(5, 6), 'f') << "deactivating shows the final state";
        EXPECT_EQ(pc::segment_span(seg, 0, 2).size, 0u) << "the segment is released";
        s.writeat(5, 7, 15, 1, "direct");
        EXPECT_EQ(ch(5, 7), 'd');
    }),
              "");
}

TEST(VirtualScreen, DeactivatingWithoutActivatingChangesNothing) {
    pc::scripted_host h;
    EXPECT_EQ(h.run([&] {
        boot();
        paint_background();
        oScreen s;
        std::vector<uint8_t> before = snapshot();
        const uint16_t seg = vvseg;
        s.deactivate_virtual();
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(vvseg, seg);
        s.display_virtual();  // the display onto itself
        EXPECT_EQ(snapshot(), before);
    }),
              "");
}

TEST(VirtualScreen, ImagesAndTheScreenCopyWorkOnTheVirtualScreen) {
    pc::scripted_host h;
    EXPECT_EQ(h.run([&] {
        boot();
        paint_background();
        oScreen s;
        s.activate_virtual();
        image im;
        s.absfillarea(1, 1, 10, 3, 1, 2, '@');
        s.save_image(1, 1, 10, 3, im);
        // Both the save and the show work on the virtual screen: the 10 by 3 image lands on
        // columns 50 to 59 of rows 20 to 22, but the display keeps its background until the
        // deactivation.
        s.show_image(50, 20, im);
        EXPECT_TRUE(background(50, 20));
        s.deactivate_virtual();
        EXPECT_EQ(ch(50, 20), '@');
        EXPECT_EQ(ch(59, 22), '@');
        EXPECT_TRUE(background(60, 22));
        delete[] im.cells;
    }),
              "");
}

}  // namespace
