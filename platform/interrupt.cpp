#include "platform/bios_clock.h"
#include "platform/host.h"
#include "platform/mouse_driver.h"
#include "platform/regs.h"
#include "platform/video_bios.h"

namespace pc {

void interrupt(int vector, regblock& r) {
    current_host();  // the machine is powered on by its first use
    switch (vector) {
        case 0x10:
            video_service(r);
            break;
        case 0x1A:
            clock_service(r);
            break;
        case 0x33:
            mouse_service(r);
            break;
        default:
            break;
    }
}

}  // namespace pc
