#include "platform/bios_clock.h"

#include <chrono>

namespace pc {
namespace {

long power_on_ms = 0;
uint32_t last_day = 0;  // the day of the last read, to tell that a midnight passed

// The timer runs at 1193182 Hz and ticks every 65536 counts.
uint64_t ticks_since_power_on() {
    long ms = current_host().now_ms() - power_on_ms;
    return ms > 0 ? uint64_t(ms) * 1193182u / 65536000u : 0;
}

}  // namespace

long host::now_ms() {
    using namespace std::chrono;
    return long(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void clock_reset(host& h) {
    power_on_ms = h.now_ms();
    last_day = 0;
}

void clock_service(regblock& r) {
    if (r.h.ah != 0x00) return;
    const uint64_t t = ticks_since_power_on();
    const uint32_t day = uint32_t(t / kTicksPerDay), count = uint32_t(t % kTicksPerDay);
    r.h.al = day != last_day ? 1 : 0;
    last_day = day;
    r.x.cx = uint16_t(count >> 16);
    r.x.dx = uint16_t(count & 0xFFFF);
}

}  // namespace pc
