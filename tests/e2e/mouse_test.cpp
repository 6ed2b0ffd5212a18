// Mouse actions in a terminal reach the program with the right cells and button bits.
#include <gtest/gtest.h>

#include "tests/e2e/probe_screen.h"

namespace {

// Terminal descriptions whose mouse prefix (kmous) is the SGR form (xterm) or the X10 form
// (screen); the program asks for SGR reports in both.
class MouseIn : public testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        s_ = std::make_unique<e2e::pty_session>(probe::path(), std::vector<std::string>{},
                                                e2e::options{.term = GetParam()});
        ASSERT_TRUE(probe::started(*s_));
        ASSERT_TRUE(s_->wait_until([&] { return s_->mouse_reporting(); }));
    }
    // The last poll that saw a button down (each such poll is one mouse event).
    bool event_is(int x, int y, int b) {
        return s_->wait_until([&] {
            probe::mouse_line m = probe::last_event(*s_);
            return m.x == x && m.y == y && m.b == b && m.n >= 1;
        });
    }
    // The driver now, and (unless -1) the releases of the left, right and middle buttons.
    bool driver_is(int x, int y, int b, int left = -1, int right = -1, int middle = -1) {
        return s_->wait_until([&] {
            probe::mouse_line m = probe::driver_now(*s_);
            return m.x == x && m.y == y && m.b == b && (left < 0 || m.n == left) &&
                   (right < 0 || m.right == right) && (middle < 0 || m.middle == middle);
        });
    }
    std::unique_ptr<e2e::pty_session> s_;
};

TEST_P(MouseIn, AFastClickIsSeenPressedThenReleased) {
    ASSERT_TRUE(s_->click(10, 5));
    EXPECT_TRUE(event_is(10, 5, 1)) << s_->screen_text();
    EXPECT_TRUE(driver_is(10, 5, 0, 1, 0, 0)) << s_->screen_text();
}

TEST_P(MouseIn, AHeldLeftButtonDragsCellByCell) {
    ASSERT_TRUE(s_->press(10, 5));
    ASSERT_TRUE(event_is(10, 5, 1)) << s_->screen_text();
    for (int i = 1; i <= 5; ++i) s_->move(10 + i, 5 + (i + 1) / 2);
    EXPECT_TRUE(event_is(15, 8, 1)) << s_->screen_text();
    EXPECT_TRUE(driver_is(15, 8, 1));
    ASSERT_TRUE(s_->release(15, 8));
    EXPECT_TRUE(driver_is(15, 8, 0, 1, 0, 0)) << s_->screen_text();
}

TEST_P(MouseIn, ARightClickHasTheRightButtonBit) {
    ASSERT_TRUE(s_->click(20, 12, 1));
    EXPECT_TRUE(event_is(20, 12, 2)) << s_->screen_text();
    EXPECT_TRUE(driver_is(20, 12, 0, 0, 1, 0)) << s_->screen_text();
}

TEST_P(MouseIn, TheMiddleButtonIsHeldAndReleased) {
    ASSERT_TRUE(s_->press(30, 9, 2));
    EXPECT_TRUE(driver_is(30, 9, 4)) << s_->screen_text();
    ASSERT_TRUE(s_->release(30, 9, 2));
    EXPECT_TRUE(driver_is(30, 9, 0, 0, 0, 1)) << s_->screen_text();
}

TEST_P(MouseIn, ThePointerShowsOnlyOnceTheMouseIsUsed) {
    // Cell (9, 20) is 'a', bright white on black (0Fh); the pointer shows it as 70h.
    ASSERT_TRUE(s_->wait_settled());
    e2e::cell before = s_->at(41, 13);  // under the driver's start position, the centre
    e2e::cell plain = s_->at(9, 20);
    ASSERT_EQ(plain.ch, U'a');
    ASSERT_TRUE(s_->click(9, 20));
    ASSERT_TRUE(event_is(9, 20, 1));
    ASSERT_TRUE(s_->wait_until([&] { return s_->at(9, 20).bg != plain.bg; }));
    e2e::cell pointer = s_->at(9, 20);
    EXPECT_EQ(pointer.ch, U'a');
    EXPECT_EQ(pointer.fg, s_->at(9, 10 + 3).fg) << "black, as row 13's glyphs (0 on 7)";
    EXPECT_EQ(pointer.bg, s_->at(9, 10 + 3).bg);
    EXPECT_EQ(s_->at(41, 13).bg, before.bg) << "no pointer was drawn before the mouse was used";
}

INSTANTIATE_TEST_SUITE_P(Terminals, MouseIn, testing::Values("xterm-256color", "screen-256color"),
                         [](const auto& info) {
                             return std::string(info.param[0] == 'x' ? "xterm" : "screen");
                         });

// Keys and the mouse apart: a key typed while a button is reported down is read at once,
// not after the release; the button goes up first, as the PC's poll reads no key while one
// is down.
TEST(Mouse, AKeyTypedWhileAButtonIsHeldIsReadAtOnce) {
    e2e::pty_session s(probe::path());
    ASSERT_TRUE(probe::started(s));
    ASSERT_TRUE(s.wait_until([&] { return s.mouse_reporting(); }));
    ASSERT_TRUE(s.press(10, 5));
    ASSERT_TRUE(s.wait_until([&] { return probe::driver_now(s).b == 1; })) << s.screen_text();
    s.key("k");
    // The button stays held and the mouse keeps moving, as in a drag: nothing but the key
    // lets it up.
    int x = 10;
    ASSERT_TRUE(s.wait_until([&] {
        x = x == 10 ? 11 : 10;
        s.move(x, 5);
        return probe::key_count(s) >= 1;
    })) << "the key waits for a release that never comes:\n"
        << s.screen_text();
    EXPECT_EQ(probe::last_codes(s, 1), std::vector<int>{107});
    EXPECT_TRUE(s.wait_until([&] {
        probe::mouse_line m = probe::driver_now(s);
        return m.b == 0 && m.n == 1;
    })) << "let up once:\n"
        << s.screen_text();
    ASSERT_TRUE(s.release(x, 5));
    s.key("j");
    ASSERT_TRUE(probe::wait_keys(s, 2));
    EXPECT_EQ(probe::driver_now(s).n, 1) << "the late release is no second one";
}

TEST(Mouse, AButtonWhoseReleaseNeverComesIsLetGo) {
    e2e::pty_session s(probe::path());
    ASSERT_TRUE(probe::started(s));
    ASSERT_TRUE(s.wait_until([&] { return s.mouse_reporting(); }));
    ASSERT_TRUE(s.press(20, 7));
    ASSERT_TRUE(s.wait_until([&] { return probe::driver_now(s).b == 1; })) << s.screen_text();
    // No report of the mouse comes again: after a while the button is up where it was.
    EXPECT_TRUE(s.wait_until([&] {
        probe::mouse_line m = probe::driver_now(s);
        return m.b == 0 && m.n == 1 && m.x == 20 && m.y == 7;
    })) << s.screen_text();
}

TEST(Mouse, TheOlderX10ReportsWorkToo) {
    e2e::pty_session s(probe::path());
    ASSERT_TRUE(probe::started(s));
    ASSERT_TRUE(s.wait_until([&] { return s.mouse_reporting(); }));
    // Press at (12, 6) with the right button, release (button 3: any).
    s.raw(std::string("\x1b[M") + char(32 + 2) + char(32 + 12) + char(32 + 6) + "\x1b[M" +
          char(32 + 3) + char(32 + 12) + char(32 + 6));
    EXPECT_TRUE(s.wait_until([&] {
        probe::mouse_line e = probe::last_event(s), now = probe::driver_now(s);
        return e.x == 12 && e.y == 6 && e.b == 2 && now.b == 0 && now.right == 1;
    })) << s.screen_text();
}

TEST(Mouse, WheelReportsAreWheelStepsNeverButtons) {
    e2e::pty_session s(probe::path());
    ASSERT_TRUE(probe::started(s));
    ASSERT_TRUE(s.wait_until([&] { return s.mouse_reporting(); }));
    s.raw("\x1b[<64;10;5M\x1b[<65;10;5M");
    s.key("k");
    ASSERT_TRUE(probe::wait_keys(s, 1));
    EXPECT_TRUE(s.wait_settled());
    EXPECT_EQ(probe::last_event(s).n, 0) << "no button event";
    probe::mouse_line now = probe::driver_now(s);
    EXPECT_EQ(now.b, 0);
    EXPECT_EQ(now.n, 0) << "no release";
    EXPECT_EQ(now.x, 10) << "the pointer is where the wheel turned";
    EXPECT_EQ(now.y, 5);
}

TEST(Mouse, ClicksReachEveryCellOfALargerScreen) {
    e2e::pty_session s(probe::path(), {"--50"}, {.rows = 60, .cols = 140});
    ASSERT_TRUE(s.wait_for_text("screen: 80x50"));
    ASSERT_TRUE(s.wait_until([&] { return s.mouse_reporting(); }));
    ASSERT_TRUE(s.click(80, 50, 1));
    EXPECT_TRUE(s.wait_until([&] {
        probe::mouse_line m = probe::last_event(s);
        return m.x == 80 && m.y == 50 && m.b == 2;
    })) << s.screen_text();
}

TEST(Mouse, ATerminalWithoutMouseReportingMeansNoMouseDriver) {
    e2e::pty_session s(probe::path(), {}, {.term = "vt220"});
    ASSERT_TRUE(probe::started(s));
    EXPECT_TRUE(s.wait_for_text("mouse: none"));
    EXPECT_FALSE(s.mouse_reporting());
    s.key("Down");
    EXPECT_TRUE(probe::wait_keys(s, 1)) << "the keyboard works alone";
}

}  // namespace
