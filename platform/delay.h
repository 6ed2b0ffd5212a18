// A millisecond delay. The display is shown first, so a pause shows what was drawn.
#pragma once

namespace pc {

// Pauses for ms milliseconds (the host's time: none on the scripted host).
void delay_ms(int ms);

}  // namespace pc
