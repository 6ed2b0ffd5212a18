// The BIOS clock's ticks follow the host's clock (here the scripted host's virtual one, which
// a pause moves on): 1193182 / 65536 ticks a second from 0 at power-on, back to 0 at
// midnight with the flag set once.
#include "platform/bios_clock.h"

#include <gtest/gtest.h>

#include "platform/delay.h"
#include "platform/scripted/scripted_host.h"
#include "tests/support/service_call.h"

namespace {

struct reading {
    uint32_t ticks;
    int midnight;
};

reading clock() {
    pc::regblock r = test_support::service(0x1A, 0x0000);
    return {(uint32_t(r.x.cx) << 16) | r.x.dx, r.h.al};
}

TEST(BiosClock, TicksCountTheHostsTimeAndStartAgainAtMidnight) {
    pc::scripted_host h;
    pc::attach_host(&h);
    struct {
        int ms;  // the time passed since the step before
        uint32_t ticks;
        int midnight;
    } steps[] = {
        {0, 0, 0},
        {54, 0, 0},    // 0.98 of a tick
        {1, 1, 0},     // 55 ms: the first tick
        {945, 18, 0},  // one second: 18.2 ticks
        {9000, 182, 0},
        // Midnight after 1573040 ticks (a day less 0.13 s); the flag once.
        {86400000 - 10000, 2, 1},
        {0, 2, 0},
    };
    for (auto& s : steps) {
        pc::delay_ms(s.ms);
        reading r = clock();
        EXPECT_EQ(r.ticks, s.ticks) << "after " << h.virtual_ms() << " ms";
        EXPECT_EQ(r.midnight, s.midnight) << "after " << h.virtual_ms() << " ms";
    }
    pc::attach_host(&h);
    EXPECT_EQ(clock().ticks, 0u) << "power-on starts the count again";
}

TEST(BiosClock, OtherFunctionsLeaveTheRegistersAlone) {
    pc::scripted_host h;
    pc::attach_host(&h);
    pc::regblock r = test_support::service(0x1A, 0x0100, 0, 0x1234, 0x5678);
    EXPECT_EQ(r.x.cx, 0x1234);
    EXPECT_EQ(r.x.dx, 0x5678);
}

}  // namespace
