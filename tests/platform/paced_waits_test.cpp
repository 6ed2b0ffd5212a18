// A program that draws between polls (an animation, a clock) waits only until the next
// display frame; an event loop whose display stays as it was waits for input.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/console.h"
#include "platform/memory.h"
#include "platform/regs.h"
#include "platform/scripted/scripted_host.h"

namespace {

// Polls the keyboard until a key comes, drawing the count of polls in the top-left cells
// for the first `drawing` polls. Returns the count when the key came.
long poll_drawing(long drawing) {
    long polls = 0;
    for (;;) {
        if (polls < drawing) {
            char digits[16];
            int n = std::snprintf(digits, sizeof digits, "%ld", polls);
            for (int i = 0; i < n; ++i) pc::display_memory()[2 * i] = uint8_t(digits[i]);
        }
        ++polls;
        if (pc::key_waiting()) {
            pc::read_key_byte();
            return polls;
        }
    }
}

TEST(PacedWaits, AProgramDrawingBetweenPollsGoesOnAtEveryFrame) {
    pc::scripted_host h;
    h.pause(1000).type("q");
    long polls = 0;
    EXPECT_EQ(h.run([&] { polls = poll_drawing(1L << 40); }), "");
    EXPECT_GE(h.virtual_ms(), 1000);
    double per_second = double(polls) * 1000.0 / double(h.virtual_ms());
    EXPECT_GE(per_second, 50.0) << polls << " polls in " << h.virtual_ms() << " ms";
    EXPECT_GE(h.frame_waits(), 55) << "one a frame, 60 a second";
    EXPECT_LE(h.frame_waits(), 62);
    EXPECT_EQ(h.frame_waits(), h.waits());
}

// The event loop's poll asks two questions (the button presses, then the keyboard); it too
// goes on at every frame while it draws: a wait that brought nothing starts the count of
// quiet questions again, so the second question of the next poll does not wait for input.
TEST(PacedWaits, ADrawingLoopThatAsksTwoQuestionsAPollGoesOnAtEveryFrame) {
    pc::scripted_host h;
    h.pause(1000).type("q");
    long polls = 0;
    EXPECT_EQ(h.run([&] {
        for (;;) {
            pc::display_memory()[0] = uint8_t('0' + polls % 10);
            ++polls;
            pc::regblock r{};
            r.x.ax = 5;  // press data of the left button
            pc::interrupt(0x33, r);
            if (pc::key_waiting()) {
                pc::read_key_byte();
                return;
            }
        }
    }),
              "");
    double per_second = double(polls) * 1000.0 / double(h.virtual_ms());
    EXPECT_GE(per_second, 50.0) << polls << " polls in " << h.virtual_ms() << " ms";
    EXPECT_EQ(h.frame_waits(), h.waits()) << "never a wait for input while it draws";
}

TEST(PacedWaits, AnEventLoopWhoseDisplayStaysTheSameWaitsForInput) {
    pc::scripted_host h;
    h.pause(1000).type("q");
    EXPECT_EQ(h.run([&] { poll_drawing(0); }), "");
    EXPECT_LE(h.frame_waits(), 1) << "at most the first: the display is new to it";
    EXPECT_LE(h.waits(), 3) << "the rest of the pause is one wait";
    EXPECT_GE(h.virtual_ms(), 1000);
}

TEST(PacedWaits, OnceTheDrawingStopsTheWaitsAreForInputAgain) {
    pc::scripted_host h;
    h.pause(1000).type("q");
    EXPECT_EQ(h.run([&] { poll_drawing(20); }), "");
    EXPECT_GE(h.frame_waits(), 5);
    EXPECT_LE(h.frame_waits(), 21);
    EXPECT_LE(h.waits() - h.frame_waits(), 3);
}

}  // namespace
