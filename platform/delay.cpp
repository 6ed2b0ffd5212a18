/*
 * Shows the display, then sleeps; zero or negative times do neither.
 */
#include "platform/delay.h"

#include "platform/host.h"
#include "platform/input.h"

namespace pc {

void delay_ms(int ms) {
    if (ms <= 0) return;
    show_display();
    current_host().sleep(ms);
}

}  // namespace pc
