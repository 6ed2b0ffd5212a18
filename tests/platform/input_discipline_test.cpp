// The stand-in applies a host's burst of events one at a time, and only while the program
// waits; these tests poll the services the way the library's event loop does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/input.h"
#include "platform/regs.h"
#include "platform/scripted/scripted_host.h"
#include "tests/support/service_call.h"

namespace {

int buttons() {  // as the event poll asks: press data of the left button
    return test_support::service(0x33, 5).x.ax;
}

void reset_mouse() {
    test_support::service(0x33, 0);
}

// Polls like the event loop until `done`, writing 'L' / 'R' while a button is down (once per
// change), '-' when it goes up, and each key's byte.
std::string poll_until(const std::function<bool(const std::string&)>& done) {
    std::string seen;
    int last = 0;
    while (!done(seen)) {
        int b = buttons();
        if (b != last) seen += b == 0 ? '-' : (b & 1) ? 'L' : 'R';
        last = b;
        if (b & 3) continue;  // while a button is down no key is read
        if (pc::key_waiting()) seen += char(pc::read_key_byte());
    }
    return seen;
}

TEST(InputDiscipline, PressAndReleaseInOneBurstAreSeenOneAfterTheOther) {
    pc::scripted_host h;
    h.click(5, 5);
    std::string seen;
    EXPECT_EQ(h.run([&] {
        reset_mouse();
        seen = poll_until([](const std::string& s) { return s.find('-') != std::string::npos; });
    }),
              "");
    EXPECT_EQ(seen, "L-");
}

TEST(InputDiscipline, AKeyBeforeAClickIsReadFirst) {
    pc::scripted_host h;
    h.burst({pc::input_event::byte('a'), pc::input_event::pressed(0, 1, 1),
             pc::input_event::released(0, 1, 1), pc::input_event::byte('b')},
            "key, click, key");
    std::string seen;
    EXPECT_EQ(h.run([&] {
        reset_mouse();
        seen = poll_until([](const std::string& s) { return s.size() == 4; });
    }),
              "");
    EXPECT_EQ(seen, "aL-b");
}

TEST(InputDiscipline, AKeyTypedWhileAButtonIsHeldWaitsForTheRelease) {
    pc::scripted_host h;
    h.burst({pc::input_event::pressed(1, 1, 1), pc::input_event::byte('k'),
             pc::input_event::released(1, 1, 1)},
            "right held, key, release");
    h.check([] {}, "a second wait");
    std::string seen, waits;
    int polls = 0;  // from the first event seen to the last
    EXPECT_EQ(h.run([&] {
        reset_mouse();
        // The burst came with the first wait; each of its events is applied at one of the
        // two polls that follow the one before, with no wait in between.
        poll_until([&](const std::string& s) {
            waits += std::string(s.size() - seen.size(), char('0' + h.waits()));
            seen = s;
            if (!s.empty() && s.size() < 3) ++polls;
            return s.size() == 3;
        });
    }),
              "");
    EXPECT_EQ(seen, "R-k");
    EXPECT_EQ(waits, "111");
    EXPECT_LE(polls, 4) << "no spinning before the next event is applied";
    EXPECT_EQ(h.steps_left(), 1u) << "no second wait was needed";
}

TEST(InputDiscipline, StepsAreDeliveredOnlyWhenTheProgramWaits) {
    pc::scripted_host h;
    h.type("xy");
    EXPECT_EQ(h.run([&] {
        EXPECT_EQ(h.waits(), 0);
        EXPECT_TRUE(pc::key_waiting() == 0) << "the first look finds nothing yet";
        while (!pc::key_waiting()) {
        }
        EXPECT_EQ(h.waits(), 1);
        EXPECT_EQ(pc::read_key_byte(), 'x');
        EXPECT_EQ(h.steps_left(), 1u) << "y is not delivered while x is being handled";
        EXPECT_EQ(pc::read_key_byte(), 'y') << "a read waits for the next step";
    }),
              "");
}

TEST(InputDiscipline, ExtendedKeysArriveAsZeroAndTheScanCode) {
    pc::scripted_host h;
    h.key("Down").key("Alt+F3");
    std::string bytes;
    EXPECT_EQ(h.run([&] {
        for (int i = 0; i < 4; ++i) bytes += char(pc::read_key_byte());
    }),
              "");
    EXPECT_EQ(bytes, std::string("\0\x50\0\x6A", 4));
}

// Wheel steps the host posts in a row are one event of all their steps, so a fast spin
// costs one wait; a step after other input is an event of its own.
TEST(InputDiscipline, WheelStepsInARowAddUpToOneEvent) {
    pc::scripted_host h;
    h.burst({pc::input_event::wheeled(1, 2, 2), pc::input_event::wheeled(1, 3, 2),
             pc::input_event::wheeled(-3, 4, 2), pc::input_event::byte('a'),
             pc::input_event::wheeled(2, 5, 2)},
            "a spin, a key, a step");
    std::vector<int> counts;
    EXPECT_EQ(h.run([&] {
        reset_mouse();
        while (counts.size() < 2) {
            int n = int16_t(test_support::service(0x33, 5, 0xFFFF).x.bx);
            if (n != 0) counts.push_back(n);
            if (pc::key_waiting()) pc::read_key_byte();
        }
    }),
              "");
    EXPECT_EQ(counts, (std::vector<int>{-1, 2}));
}

}  // namespace
