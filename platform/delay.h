// A millisecond delay. The display is shown first, so a pause shows what was drawn.
#pragma once

namespace pc {

void delay_ms(int ms);

}  // namespace pc
