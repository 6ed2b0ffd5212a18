/*
 * Drives the mouse functions against a scripted host and compares their answers with the driver's
 * raw position or with the scripted input. Text cells count from 1 and driver units from 0, eight
 * to a cell: getmouse and setmouse speak cells, while getbuttonpress and getwheel hand on driver
 * units. In each test a host is in place before fresh_library is called, and the driver is looked
 * for after that.
 */
#include "korva/mouse.h"

#include <gtest/gtest.h>

#include "korva/video.h"
#include "platform/mouse_driver.h"
#include "platform/scripted/scripted_host.h"
#include "tests/support/fresh_library.h"
#include "tests/support/service_call.h"

namespace {

// Raw driver position, bypassing the class's conversions.
void set_raw(int x, int y) {
    test_support::service(0x33, 4, 0, uint16_t(x), uint16_t(y));
}

std::pair<int, int> raw() {
    pc::regblock r = test_support::service(0x33, 3);
    return {r.x.cx, r.x.dx};
}

TEST(Mouse, DriverUnitsAndTextCells) {
    pc::scripted_host h;
    pc::attach_host(&h);
    test_support::fresh_library();
    ASSERT_NE(initmouse(), 0);
    mouse m;
    // From driver units to cells is a division by 8 that rounds down, plus 1: 632 / 8 + 1 = 80, 7
    // still lies in cell 1, and 15 / 8 + 1 = 2.
    struct {
        int rx, ry, x, y;
    } cases[] = {{0, 0, 1, 1}, {632, 192, 80, 25}, {7, 7, 1, 1}, {8, 15, 2, 2}};
    for (auto c : cases) {
        set_raw(c.rx, c.ry);
        int x, y, b;
        m.getmouse(x, y, b);
        EXPECT_EQ(x, c.x) << c.rx;
        EXPECT_EQ(y, c.y) << c.ry;
        EXPECT_EQ(b, 0);
    }
    // The way back gives the first unit of the cell: (80 - 1) * 8 = 632 and (25 - 1) * 8 = 192.
    m.setmouse(1, 1);
    EXPECT_EQ(raw(), std::make_pair(0, 0));
    m.setmouse(80, 25);
    EXPECT_EQ(raw(), std::make_pair(632, 192));
}

TEST(Mouse, WithoutADriverEveryCallIsHarmless) {
    pc::scripted_host h({.mouse = false});
    pc::attach_host(&h);
    test_support::fresh_library();
    EXPECT_EQ(installmousedriver(), 0);
    mouse m;
    // A marker value, so that the last check can tell that setmouse, the last call, loaded AX with
    // its function number 4.
    mregs.x.ax = 0x1234;
    int x = 9, y = 9, b = 9, s = 9, n = 9;
    m.getmouse(x, y, b);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(b, 0);
    m.getbuttonpress(0, s, n, x, y);
    EXPECT_EQ(s + n + x + y, 0);
    s = n = x = y = 9;
    m.getwheel(s, n, x, y);
    EXPECT_EQ(s + n + x + y, 0);
    EXPECT_EQ(m.haswheel(), 0);
    EXPECT_EQ(m.myint(), 0);
    m.showmouse();
    m.setmouse(5, 5);
    EXPECT_EQ(mregs.x.ax, 4) << "loaded, but no driver was called";
}

TEST(Mouse, ADragAfterSetmouseMovesFromThePinnedPlace) {
    pc::scripted_host h;
    h.drag(10, 5, 13, 7);
    mouse m;
    std::vector<std::pair<int, int>> seen;
    EXPECT_EQ(h.run([&] {
        test_support::fresh_library();
        initmouse();
        int x = 0, y = 0, b = 0;
        while (b != 1) m.getmouse(x, y, b);
        seen.push_back({x, y});
        m.setmouse(1, 1);  // pin the pointer, as a window drag does
        // Ends at the release. x and y still hold the cell from before the pin, so the pinned cell
        // can be recorded as a change too; only the first and last entries are compared.
        while (b == 1) {
            int nx, ny;
            m.getmouse(nx, ny, b);
            if (nx != x || ny != y) seen.push_back({nx, ny});
            x = nx;
            y = ny;
        }
    }),
              "");
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.front(), std::make_pair(10, 5));
    EXPECT_EQ(seen.back(), std::make_pair(4, 3)) << "moved 3 right and 2 down from (1, 1)";
}

TEST(Mouse, HeldButtonIsReportedWithNoNewPress) {
    pc::scripted_host h;
    h.press(4, 4).burst({}, "nothing new");
    mouse m;
    EXPECT_EQ(h.run([&] {
        test_support::fresh_library();
        initmouse();
        int s = 0, n = 0, x, y;
        while (!(s & 1)) m.getbuttonpress(0, s, n, x, y);
        // Asking takes the press count with it, so the second call gives 0 while bit 0 of s still
        // shows the button held. The x is in driver units: (4 - 1) * 8 = 24.
        EXPECT_EQ(n, 1);
        EXPECT_EQ(x, 24);
        m.getbuttonpress(0, s, n, x, y);
        EXPECT_EQ(s & 1, 1);
        EXPECT_EQ(n, 0);
    }),
              "");
}

TEST(Mouse, TheWheelsStepsComeSignedWithTheDriversPosition) {
    pc::scripted_host h;
    pc::attach_host(&h);
    test_support::fresh_library();
    EXPECT_NE(installmousedriver(), 0);
    mouse m;
    EXPECT_EQ(m.haswheel(), 1);
    // The event's cell counts from 0, so (9, 4) comes back as 9 * 8 = 72 and 4 * 8 = 32. The first
    // getwheel uses up the steps, and the second finds none.
    pc::mouse_apply(pc::input_event::wheeled(-4, 9, 4));
    int s = 9, n = 9, x = 9, y = 9;
    m.getwheel(s, n, x, y);
    EXPECT_EQ(n, -4);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(72, 32)) << "driver units, not cells";
    m.getwheel(s, n, x, y);
    EXPECT_EQ(n, 0);
}

}  // namespace
