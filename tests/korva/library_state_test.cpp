/*
 * Dirties the library's global state, resets it and checks that the values are back as they were
 * at load. The dirt comes from ordinary calls, such as a 50-row mode and an active virtual screen,
 * and from direct writes to the registers and event statics. A second start then shows that the
 * virtual screen can be switched on and off again.
 */
#include "korva/library_state.h"

#include <gtest/gtest.h>

#include <vector>

#include "korva/event_handler.h"
#include "korva/mouse.h"
#include "korva/oscreen.h"
#include "korva/video.h"
#include "platform/memory.h"
#include "platform/scripted/scripted_host.h"

namespace {

// Sets the event statics, which only the library's own classes reach.
struct events : event_handler {
    // None of these values is 0, which the getters must return after the reset, so a static that
    // was missed shows.
    static void dirty() {
        lastcmd = 3;
        mousex = 4;
        mousey = 5;
        mouseb = 2;
        lastevent = 1;
        disabled = 1;
    }
};

bool zero(const pc::wordregs& r) {
    return r.ax == 0 && r.bx == 0 && r.cx == 0 && r.dx == 0 && r.si == 0 && r.di == 0;
}

std::vector<uint8_t> display() {
    const uint8_t* d = pc::display_memory();
    return std::vector<uint8_t>(d, d + pc::kDisplayBytes);
}

TEST(LibraryState, ResetPutsEveryGlobalBackAsAtLoad) {
    pc::scripted_host h;
    EXPECT_EQ(h.run([&] {
        korva::KORVA_RESET();
        KORVA_SETUP();
        oScreen s;
        ASSERT_EQ(s.setvga50(), 1);
        s.writeat(1, 1, 15, 1, "on the display");
        s.activate_virtual();
        ASSERT_EQ(virtualon, 1);
        // Copied now because the reset clears vvseg, and the later check needs the old segment to
        // ask whether its memory is gone.
        const uint16_t virtual_seg = vvseg;
        s.writeat(1, 1, 15, 1, "only in the virtual screen");
        regs.x.ax = 0x1234;
        sregs.es = 0x5678;
        mregs.x.di = 9;
        events::dirty();
        // Taken after the second writeat, which aimed at the same cell, so a reset that copied the
        // virtual screen out would change this picture.
        const std::vector<uint8_t> shown = display();

        korva::KORVA_RESET();

        EXPECT_EQ(sLen, 25);
        EXPECT_EQ(sWid, 80);
        EXPECT_EQ(FWIDTH, 0);
        EXPECT_EQ(Oldvmode, 0);
        EXPECT_EQ(vseg | vofs | vvseg | vvofs, 0);
        EXPECT_TRUE(zero(regs.x));
        EXPECT_EQ(sregs.es | sregs.cs | sregs.ss | sregs.ds, 0);
        EXPECT_EQ(amouse, 0);
        EXPECT_TRUE(zero(mregs.x));
        event_handler e;
        EXPECT_EQ(e.getlastcmd(), 0);
        EXPECT_EQ(e.buttonx(), 0);
        EXPECT_EQ(e.buttony(), 0);
        EXPECT_EQ(e.buttonb(), 0);
        EXPECT_EQ(e.getlastevent(), 0);
        EXPECT_EQ(e.isdisabled(), 0);
        EXPECT_EQ(virtualon, 0);
        EXPECT_EQ(pc::segment_span(virtual_seg, 0, 2).size, 0u)
            << "the virtual screen's segment is given back";
        EXPECT_EQ(display(), shown) << "the virtual screen is dropped, not shown";

        // The next start is a first one: a virtual screen can be had again.
        KORVA_SETUP();
        oScreen t;
        t.activate_virtual();
        EXPECT_EQ(virtualon, 1);
        t.deactivate_virtual();
        EXPECT_EQ(virtualon, 0);
    }),
              "");
}

}  // namespace
