/*
 * Checks the video services of interrupt 10h and how the size and colour of the attached host
 * limit them. Requests go in through registers, and the outcome is read from the registers, the
 * video state, the current frame or display memory. A host is attached before the first call,
 * since the starting mode and the modes and fonts accepted depend on it.
 */
#include "platform/video_bios.h"

#include <gtest/gtest.h>

#include "platform/input.h"
#include "platform/memory.h"
#include "platform/scripted/scripted_host.h"
#include "tests/support/service_call.h"

namespace {

// The function number is the high byte of AX and its mode or subfunction the low byte: 1112h is
// function 11h, subfunction 12h.
pc::regblock call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    return test_support::service(0x10, ax, bx, cx, dx);
}

int mode() {
    return call(0x0F00).h.al;
}

TEST(VideoBios, StartsInMode3OrMode7WithoutColour) {
    pc::scripted_host colour;
    pc::attach_host(&colour);
    EXPECT_EQ(mode(), 0x03);
    EXPECT_EQ(call(0x0F00).h.ah, 80) << "columns";
    pc::scripted_host mono({.colour = false});
    pc::attach_host(&mono);
    EXPECT_EQ(mode(), 0x07);
}

TEST(VideoBios, ModesAreTakenOnlyWhereTheHostCanShowThem) {
    struct {
        int rows, cols;
        uint8_t mode;
        bool taken;
    } cases[] =
        {
            {25, 80, 0x53, false}, {25, 132, 0x53, true}, {43, 80, 0x51, true},
            {42, 80, 0x51, false}, {60, 132, 0x5A, true}, {50, 80, 0x07, false},
            {50, 80, 0x04, false},  // not a text mode of this adapter
        };
    for (auto c : cases) {
        pc::scripted_host h({.rows = c.rows, .cols = c.cols});
        // Attaching a host also starts the mode over. The case before the 42-row one leaves mode
        // 51h set, yet after the refusal mode 3 is expected.
        pc::attach_host(&h);
        // The mode alone leaves the high byte 0, which is the function that sets a mode.
        call(c.mode);
        EXPECT_EQ(mode(), c.taken ? c.mode : 0x03)
            << int(c.mode) << " on " << c.rows << "x" << c.cols;
    }
}

TEST(VideoBios, FiftyRowsComeFromTheEightByEightFont) {
    pc::scripted_host h({.rows = 50});
    pc::attach_host(&h);
    pc::regblock r = call(0x1A00);
    EXPECT_EQ(r.h.al, 0x1A);
    EXPECT_EQ(r.h.bl, 0x08) << "colour VGA";
    // Loads the 8 by 8 font without setting a mode: the 400 scan lines of mode 3 then hold 400 / 8
    // = 50 rows.
    call(0x1112);
    EXPECT_EQ(pc::video().rows, 50);
    EXPECT_EQ(pc::current_frame().rows, 50);
    call(0x0003);
    EXPECT_EQ(pc::video().rows, 25) << "a mode set brings back the mode's own font";
}

TEST(VideoBios, NoCombinationCodeWhereFiftyRowsCannotShow) {
    pc::scripted_host h({.rows = 25});
    pc::attach_host(&h);
    // A supported call answers 1Ah in AL. Here AL keeps the 0 it went in with, which is how a
    // program learns that the service is absent.
    pc::regblock r = call(0x1A00, 0x0011);
    EXPECT_EQ(r.h.al, 0x00);
    EXPECT_EQ(r.h.bl, 0x11) << "registers come back unchanged";
    call(0x1112);
    EXPECT_EQ(pc::video().rows, 25);
}

TEST(VideoBios, ThreeHundredFiftyLinesWithoutTheSmallFontStillShowTwentyFiveRows) {
    pc::scripted_host h({.rows = 50});
    pc::attach_host(&h);
    // Function 12h with BL 30h chooses the scan lines, here 350, for the next mode set, so the
    // mode is set again before the rows are read. With 14-line characters 350 lines give 25 rows;
    // with 8-line ones 43, the remainder being dropped.
    EXPECT_EQ(call(0x1201, 0x30).x.ax, 0x0012);
    call(0x0003);
    EXPECT_EQ(pc::video().rows, 25);
    call(0x1112);
    EXPECT_EQ(pc::video().rows, 43);
    pc::scripted_host small({.rows = 30});
    pc::attach_host(&small);
    EXPECT_NE(call(0x1201, 0x30).x.ax, 0x0012) << "the host cannot show 43 rows";
}

TEST(VideoBios, CursorPositionAndShape) {
    pc::scripted_host h;
    pc::attach_host(&h);
    call(0x0200, 0, 0, 0x0A05);  // row 10, column 5
    pc::regblock r = call(0x0300);
    EXPECT_EQ(r.h.dh, 10);
    EXPECT_EQ(r.h.dl, 5);
    call(0x0200, 0x0100, 0, 0x0302);  // page 1: there is one page, so nothing moves
    r = call(0x0300);
    EXPECT_EQ(r.h.dh, 10);
    EXPECT_EQ(r.h.dl, 5);
    // The high byte of CX is the cursor's first scan line and the low byte its last. Bit 5 of the
    // high byte (2000h) hides the cursor, and so does a first line below the last, as in 0706h.
    struct {
        uint16_t cx;
        pc::cursor_shape shape;
    } shapes[] = {{0x0607, pc::cursor_shape::line},
                  {0x0507, pc::cursor_shape::line},   // from start line 5 on a line
                  {0x0407, pc::cursor_shape::block},  // below it a block
                  {0x000F, pc::cursor_shape::block},
                  {0x2000, pc::cursor_shape::hidden},
                  {0x0706, pc::cursor_shape::hidden}};
    for (auto s : shapes) {
        call(0x0100, 0, s.cx);
        EXPECT_EQ(pc::current_frame().cursor.shape, s.shape) << std::hex << s.cx;
        // The value comes back as it was given, even for a hidden cursor, so a program can save
        // the shape and restore it later.
        EXPECT_EQ(call(0x0300).x.cx, s.cx);
    }
}

TEST(VideoBios, ModeSetBlanksTheDisplayUnlessAskedToKeepIt) {
    pc::scripted_host h;
    pc::attach_host(&h);
    pc::display_memory()[0] = 'X';
    // Bit 7 of the mode number asks to keep the memory: 83h is 80h + mode 3. Without it each cell
    // becomes a space with attribute 07h.
    call(0x0083);  // mode 3, keep memory
    EXPECT_EQ(pc::display_memory()[0], 'X');
    call(0x0003);
    EXPECT_EQ(pc::display_memory()[0], ' ');
    EXPECT_EQ(pc::display_memory()[1], 0x07);
}

}  // namespace
