#include "korva/event_handler.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "korva/video.h"
#include "platform/mouse_driver.h"
#include "platform/scripted/scripted_host.h"
#include "tests/support/fresh_library.h"

namespace {

// Logs each event: 'M' and the position and buttons for mouse events, the key code for
// keys. Esc finishes.
struct recorder : event_handler {
    std::string log;
    int handle_mouse_event() override {
        log += "M" + std::to_string(buttonx()) + "," + std::to_string(buttony()) + "/" +
               std::to_string(buttonb()) + " ";
        return 0;
    }
    int handle_key_event() override {
        log += "K" + std::to_string(getkeycode()) + " ";
        return getkeycode() == 27 ? 1 : 0;
    }
};

// Also logs wheel events: 'W', the steps and the pointer's cell.
struct wheelrecorder : recorder {
    int handle_wheel_event() override {
        log += "W" + std::to_string(buttonw()) + "@" + std::to_string(buttonx()) + "," +
               std::to_string(buttony()) + " ";
        return 0;
    }
};

// Clears what an earlier test left in the library before starting it. It is called inside h.run,
// so that setup meets the scripted display and mouse.
void boot() {
    test_support::fresh_library();
    KORVA_SETUP();
}

TEST(EventHandler, APollWithNothingReturnsZeroAndKeepsTheCommand) {
    pc::scripted_host h;
    for (int i = 0; i < 4; ++i) h.burst({}, "nothing happens");
    recorder r;
    EXPECT_EQ(h.run([&] {
        boot();
        // 5 is neither 0 nor 1, so it shows whether an idle poll overwrites the command.
        r.setlastcmd(5);
        EXPECT_EQ(r.event(), 0);
        EXPECT_EQ(r.event(), 0);
        EXPECT_EQ(r.getlastevent(), 0);
        r.handle_events();
        EXPECT_EQ(r.getlastcmd(), 5);
    }),
              "");
    EXPECT_EQ(r.log, "");
}

TEST(EventHandler, AKeyIsNotReadWhileTheRightButtonIsHeld) {
    pc::scripted_host h;
    // Button and cell count from 0 here: pressed(1, 2, 3) is reported as 3,4 with button mask 1 <<
    // 1 = 2. The key is queued between press and release, yet must be logged after the last mouse
    // event.
    h.burst({pc::input_event::pressed(1, 2, 3), pc::input_event::byte('a'),
             pc::input_event::released(1, 2, 3)},
            "right button down, key a, release")
        .key("Esc");
    recorder r;
    EXPECT_EQ(h.run([&] {
        boot();
        r.run();
    }),
              "");
    // Mouse events while the button is held, at (3, 4) with bit 1; then the key; then Esc.
    EXPECT_TRUE(std::regex_match(r.log, std::regex("(M3,4/2 )+K97 K27 "))) << r.log;
}

TEST(EventHandler, AClickIsSeenAsAMouseEventThenNothing) {
    pc::scripted_host h;
    // click counts cells from 1, so the log shows 7,8 as given.
    h.click(7, 8).key("Esc");
    recorder r;
    EXPECT_EQ(h.run([&] {
        boot();
        r.run();
    }),
              "");
    // A held button is an event at every poll; the release makes none.
    EXPECT_TRUE(std::regex_match(r.log, std::regex("(M7,8/1 )+K27 "))) << r.log;
}

TEST(EventHandler, RunEndsOnCommandOneAndReturnsAtOnceWhenItIsAlreadyOne) {
    pc::scripted_host h;
    h.key("x").key("Esc");
    recorder r;
    EXPECT_EQ(h.run([&] {
        boot();
        EXPECT_EQ(r.run(), 1);
        int waits = h.waits();
        // lastcmd is still 1 from the Esc above.
        EXPECT_EQ(r.run(), 1);
        EXPECT_EQ(h.waits(), waits) << "no poll when lastcmd is already 1";
    }),
              "");
    EXPECT_EQ(r.log, "K120 K27 ");
}

TEST(EventHandler, DisabledPollingReportsNothingButShowsThePointer) {
    pc::scripted_host h;
    recorder r;
    EXPECT_EQ(h.run([&] {
        boot();
        r.disable_handler();
        EXPECT_EQ(r.isdisabled(), 1);
        // Nothing is scripted, so a disabled event() has to return without waiting; the wait count
        // at the end confirms it.
        EXPECT_EQ(r.event(), 0);
        bool visible;
        int x, y;
        uint16_t sm, cm;
        pc::mouse_pointer(visible, x, y, sm, cm);
        EXPECT_TRUE(visible);
        r.enable_handler();
        EXPECT_EQ(r.isdisabled(), 0);
    }),
              "");
    EXPECT_EQ(h.waits(), 0);
}

TEST(EventHandler, EventPositionCanBeRewritten) {
    recorder r;
    r.setbuttonx(5);
    r.setbuttony(6);
    EXPECT_EQ(r.buttonx(), 5);
    EXPECT_EQ(r.buttony(), 6);
    EXPECT_EQ(r.setlastevent(2), 2);
    EXPECT_EQ(r.getlastevent(), 2);
}

TEST(EventHandler, WithoutAMouseOnlyKeysMakeEvents) {
    pc::scripted_host h({.mouse = false});
    // The click is scripted, but the host has no mouse, so it must leave no entry in the log.
    h.click(3, 3).key("Esc");
    recorder r;
    EXPECT_EQ(h.run([&] {
        boot();
        r.run();
    }),
              "");
    EXPECT_EQ(r.log, "K27 ");
}

// A wheel turn is one wheel event of the steps turned since the last poll, at the pointer's
// cell, handed to handle_wheel_event; a held button comes first, and a handler that does not
// scroll answers 0 (lastcmd none). Without a mouse, and while polling is off, nothing.
TEST(EventHandler, WheelStepsAreAWheelEventBetweenButtonsAndKeys) {
    pc::scripted_host h;
    h.wheel(10, 4, 2)
        .burst({pc::input_event::wheeled(-1, 4, 5), pc::input_event::wheeled(-1, 5, 5)}, "spin")
        .burst({pc::input_event::pressed(0, 2, 2), pc::input_event::wheeled(1, 2, 2),
                pc::input_event::released(0, 2, 2)},
               "press, step, release")
        .key("Esc");
    wheelrecorder r;
    EXPECT_EQ(h.run([&] {
        boot();
        r.setlastcmd(7);
        while (r.getlastevent() != korva::eventkind::wheel) r.handle_events();
        EXPECT_EQ(r.getlastcmd(), 0) << "the wheel event's answer is the command";
        r.run();
    }),
              "");
    EXPECT_TRUE(std::regex_match(r.log, std::regex("W2@10,4 W-2@6,6 (M3,3/1 )+W1@3,3 K27 ")))
        << r.log;
    recorder plain;  // a handler that does not scroll
    pc::scripted_host p;
    p.wheel(3, 3, 1).key("Esc");
    EXPECT_EQ(p.run([&] {
        boot();
        plain.setlastcmd(5);
        while (plain.getlastevent() != korva::eventkind::wheel) plain.handle_events();
        EXPECT_EQ(plain.getlastcmd(), 0);
        EXPECT_EQ(plain.buttonw(), 1);
        plain.run();
    }),
              "");
    EXPECT_EQ(plain.log, "K27 ");
    pc::scripted_host none({.mouse = false});
    none.wheel(3, 3, 1).key("Esc");
    recorder nomouse;
    EXPECT_EQ(none.run([&] {
        boot();
        nomouse.run();
    }),
              "");
    EXPECT_EQ(nomouse.log, "K27 ");
}

}  // namespace
