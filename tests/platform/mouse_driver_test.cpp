/*
 * Drives the mouse services of interrupt 33h as a program would, with a function number in AX, and
 * checks the registers that come back. Events from the host's side enter through mouse_apply, and
 * mouse_pointer tells whether the pointer shows, where, and with which masks. The driver's state
 * is shared by the tests and not held in the host object, so the tests that need a known start
 * attach a host and call function 0 first.
 */
#include "platform/mouse_driver.h"

#include <gtest/gtest.h>

#include <utility>

#include "platform/scripted/scripted_host.h"
#include "tests/support/service_call.h"

namespace {

// SI and DI cannot be passed through here, so a function that needs them has to fill a regblock
// and call pc::interrupt itself.
pc::regblock mouse(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    return test_support::service(0x33, ax, bx, cx, dx);
}

TEST(MouseDriver, ResetReportsTheDriverOnlyWhereTheHostHasAMouse) {
    pc::scripted_host with;
    pc::attach_host(&with);
    pc::regblock r = mouse(0);
    EXPECT_EQ(r.x.ax, 0xFFFF);
    EXPECT_EQ(r.x.bx, 3);
    pc::scripted_host without({.mouse = false});
    pc::attach_host(&without);
    EXPECT_EQ(mouse(0).x.ax, 0);
}

TEST(MouseDriver, ShowHideCounterAndSetPosition) {
    pc::scripted_host h;
    pc::attach_host(&h);
    mouse(0);
    auto visible = [] {
        bool v;
        int x, y;
        uint16_t s, c;
        pc::mouse_pointer(v, x, y, s, c);
        return v;
    };
    EXPECT_FALSE(visible()) << "hidden after reset";
    mouse(1);
    EXPECT_TRUE(visible());
    // Shows do not add up: show, show, hide leaves the pointer hidden, where a plain sum would
    // still have one show left over.
    mouse(1);
    mouse(2);
    EXPECT_FALSE(visible()) << "one show is undone by one hide";
    mouse(1);
    // A text cell is 8 by 8 units, so 632 and 192 are the last column and row of an 80 by 25
    // display: 79 * 8 and 24 * 8.
    mouse(4, 0, 632, 192);
    pc::regblock r = mouse(3);
    EXPECT_EQ(r.x.cx, 632);
    EXPECT_EQ(r.x.dx, 192);
    // The limits are the last unit and not the last cell: 80 * 8 - 1 = 639 and 25 * 8 - 1 = 199.
    mouse(4, 0, 5000, 5000);
    r = mouse(3);
    EXPECT_EQ(r.x.cx, 639) << "positions stay within the limits";
    EXPECT_EQ(r.x.dx, 199);
    // The range becomes 16 to 80, and the pointer standing at 639 is pulled to 80 at once, without
    // another move.
    mouse(7, 0, 80, 16);  // limits given the wrong way round are swapped
    r = mouse(3);
    EXPECT_EQ(r.x.cx, 80);
}

// The exclusion area (function 10h, edges given in driver units) hides the pointer while it
// is inside, its edges included, until the next show.
TEST(MouseDriver, TheExclusionAreaHidesThePointerInsideItUntilTheNextShow) {
    pc::scripted_host h;
    pc::attach_host(&h);
    mouse(0);
    mouse(1);
    auto visibleat = [](uint16_t x, uint16_t y) {
        mouse(4, 0, x, y);
        bool v;
        int cx, cy;
        uint16_t s, c;
        pc::mouse_pointer(v, cx, cy, s, c);
        return v;
    };
    pc::regblock r{};
    r.x.ax = 0x10;
    r.x.cx = 80;
    r.x.dx = 40;
    r.x.si = 160;
    r.x.di = 96;
    pc::interrupt(0x33, r);
    // The area spans 80 to 160 across and 40 to 96 down. The hidden points are its middle and one
    // on each edge; 72, 168, 32 and 104 each lie one cell of 8 units beyond an edge.
    struct {
        uint16_t x, y;
        bool visible;
    } at[] = {
        {120, 64, false}, {80, 64, false}, {160, 64, false}, {120, 40, false}, {120, 96, false},
        {72, 64, true},   {168, 64, true}, {120, 32, true},  {120, 104, true}, {0, 0, true},
    };
    // The inside points come first, so the later visible ones also prove that leaving the area
    // brings the pointer back without a show.
    for (auto& a : at) EXPECT_EQ(visibleat(a.x, a.y), a.visible) << a.x << "," << a.y;
    mouse(1);
    EXPECT_TRUE(visibleat(120, 64)) << "a show ends the exclusion";
}

// Function 0Ah with BX 0 gives the software text pointer its masks (the pointer cell is
// (cell AND screen mask) XOR pointer mask); the hardware pointer (BX 1) keeps the masks.
TEST(MouseDriver, TheSoftwarePointerTakesTheMasksGiven) {
    pc::scripted_host h;
    pc::attach_host(&h);
    mouse(0);
    auto masks = [] {
        bool v;
        int x, y;
        uint16_t s, c;
        pc::mouse_pointer(v, x, y, s, c);
        return std::pair<uint16_t, uint16_t>{s, c};
    };
    // These masks keep the character and change only the colours: a cell 1F41h AND 77FFh is 1741h,
    // and XOR 7700h makes it 6041h, still character 41h.
    EXPECT_EQ(masks(), (std::pair<uint16_t, uint16_t>{0x77FF, 0x7700})) << "after a reset";
    // This screen mask drops the cell's own attribute, so the pointer has attribute 1Eh whatever
    // lies under it.
    mouse(0x0A, 0, 0x00FF, 0x1E00);
    EXPECT_EQ(masks(), (std::pair<uint16_t, uint16_t>{0x00FF, 0x1E00}));
    mouse(0x0A, 1, 0x0006, 0x0007);
    EXPECT_EQ(masks(), (std::pair<uint16_t, uint16_t>{0x00FF, 0x1E00})) << "a hardware pointer";
}

// Hides must not pile up here: after fifty of them a single show, followed by polls of function 3,
// has to leave the pointer visible. The second half guards the other side, since polling after a
// hide must not bring the pointer up by itself.
TEST(MouseDriver, APointerBeingShownComesUpWhileTheProgramWaits) {
    pc::scripted_host h;
    h.burst({}, "wait").burst({}, "wait again");
    auto visible = [] {
        bool v;
        int x, y;
        uint16_t s, c;
        pc::mouse_pointer(v, x, y, s, c);
        return v;
    };
    bool after_output_and_show = true, after_hide = true;
    EXPECT_EQ(h.run([&] {
        mouse(0);
        for (int i = 0; i < 50; ++i) mouse(2);  // fifty outputs
        mouse(1);                               // one poll shows the pointer
        for (int i = 0; i < 3; ++i) mouse(3);   // and the program waits
        after_output_and_show = visible();
        mouse(2);  // a drag hides it and waits without showing
        mouse(3);
        after_hide = visible();
    }),
              "");
    EXPECT_TRUE(after_output_and_show);
    EXPECT_FALSE(after_hide);
}

TEST(MouseDriver, HeldButtonMovesRelativelyAndANewPressSnapsBack) {
    pc::scripted_host h;
    pc::attach_host(&h);
    mouse(0);
    pc::mouse_apply(pc::input_event::pressed(0, 9, 4));  // cell (10, 5)
    pc::regblock r = mouse(3);
    EXPECT_EQ(r.x.cx, 9 * 8);
    EXPECT_EQ(r.x.bx, 1);
    mouse(4, 0, 0, 0);                               // the program pins the pointer at (1, 1)
    // With the button held, only the host's change of place counts: from (9, 4) to (12, 6) is +3
    // and +2, added to the pinned 0, 0 to give 24 and 16.
    pc::mouse_apply(pc::input_event::moved(12, 6));  // the host pointer moves 3 right, 2 down
    r = mouse(3);
    EXPECT_EQ(r.x.cx, 3 * 8);
    EXPECT_EQ(r.x.dx, 2 * 8);
    pc::mouse_apply(pc::input_event::released(0, 12, 6));
    // The press is at the same cell as the release, so the jump from 24, 16 to 96, 48 comes from
    // the press and not from a move.
    pc::mouse_apply(pc::input_event::pressed(0, 12, 6));
    r = mouse(3);
    EXPECT_EQ(r.x.cx, 12 * 8) << "a new press is back under the host's pointer";
    EXPECT_EQ(r.x.dx, 6 * 8);
}

TEST(MouseDriver, PressAndReleaseCountsPerButton) {
    pc::scripted_host h;
    pc::attach_host(&h);
    mouse(0);
    pc::mouse_apply(pc::input_event::pressed(1, 2, 3));
    pc::mouse_apply(pc::input_event::released(1, 2, 3));
    pc::mouse_apply(pc::input_event::pressed(0, 4, 5));
    // AX is the state of all buttons now, while BX, CX and DX belong to the button asked for. The
    // position is therefore that of the right press, 2 * 8 and 3 * 8, although the left press at
    // (4, 5) came later.
    pc::regblock r = mouse(5, 1);
    EXPECT_EQ(r.x.ax, 1) << "status: the left button is down now";
    EXPECT_EQ(r.x.bx, 1) << "one press of the right button";
    EXPECT_EQ(r.x.cx, 16);
    EXPECT_EQ(r.x.dx, 24);
    EXPECT_EQ(mouse(5, 1).x.bx, 0) << "counts clear when read";
    r = mouse(5, 0);
    EXPECT_EQ(r.x.bx, 1);
    r = mouse(5, 0);
    EXPECT_EQ(r.x.ax & 1, 1) << "held: bit 0 even with count 0";
    EXPECT_EQ(r.x.bx, 0);
    // Releases are counted apart from presses, so reading the right button's presses twice has
    // left its one release in place.
    EXPECT_EQ(mouse(6, 1).x.bx, 1);
    EXPECT_EQ(mouse(5, 7).x.bx, 0) << "an unknown button has no counts";
}

// The wheel: function 11h says the driver has one; function 5 for the wheel (BX FFFFh) gives
// the steps since it was last asked, signed, where the pointer was at the last one, and
// starts again; the buttons' own counts are not touched.
TEST(MouseDriver, TheWheelCountIsReadAndResetByOneCall) {
    pc::scripted_host h;
    pc::attach_host(&h);
    mouse(0);
    pc::regblock r = mouse(0x11);
    EXPECT_EQ(r.x.ax, 0x574D);
    EXPECT_EQ(r.x.cx & 1, 1) << "a wheel";
    EXPECT_EQ(mouse(5, 0xFFFF).x.bx, 0) << "no steps yet";
    pc::mouse_apply(pc::input_event::wheeled(1, 9, 4));
    pc::mouse_apply(pc::input_event::wheeled(1, 10, 4));
    // A press between wheel steps must neither add to the wheel count nor clear it.
    pc::mouse_apply(pc::input_event::pressed(0, 10, 4));
    pc::mouse_apply(pc::input_event::wheeled(1, 11, 4));
    r = mouse(5, 0xFFFF);
    EXPECT_EQ(r.x.bx, 3) << "three steps toward the user";
    EXPECT_EQ(r.x.ax, 1) << "the buttons down now";
    EXPECT_EQ(r.x.cx, 11 * 8) << "where the last step was";
    EXPECT_EQ(r.x.dx, 4 * 8);
    EXPECT_EQ(mouse(5, 0xFFFF).x.bx, 0) << "the count starts again when read";
    EXPECT_EQ(mouse(5, 0).x.bx, 1) << "the left button's press is still counted";
    pc::mouse_apply(pc::input_event::wheeled(-2, 11, 4));
    // BX is unsigned and holds -2 as FFFEh, hence the cast.
    EXPECT_EQ(int16_t(mouse(5, 0xFFFF).x.bx), -2) << "away from the user: negative";
    // The sum would be -40000, which does not fit 16 bits and would wrap to 25536; the count has
    // to stop at -32768.
    for (int i = 0; i < 40; ++i) pc::mouse_apply(pc::input_event::wheeled(-1000, 0, 0));
    EXPECT_EQ(int16_t(mouse(5, 0xFFFF).x.bx), -32768) << "the count holds at its least";
    // The read above has already cleared the count, so new steps are needed to show that the reset
    // drops them.
    pc::mouse_apply(pc::input_event::wheeled(5, 0, 0));
    mouse(0);
    EXPECT_EQ(mouse(5, 0xFFFF).x.bx, 0) << "a reset forgets the steps";
}

TEST(MouseDriver, WithoutAMouseThereIsNoWheel) {
    pc::scripted_host h({.mouse = false});
    pc::attach_host(&h);
    pc::mouse_apply(pc::input_event::wheeled(3, 1, 1));
    EXPECT_NE(mouse(0x11).x.ax, 0x574D);
    // FFFFh is the BX passed in. A driver with a mouse would have put the three steps there.
    EXPECT_EQ(mouse(5, 0xFFFF).x.bx, 0xFFFF) << "registers come back as they went";
}

}  // namespace
