/*
 * Calls each area's reset in turn, leaving the display alone.
 */
#include "korva/library_state.h"

namespace korva {

void KORVA_RESET() {
    reset_video_state();
    reset_mouse_state();
    reset_event_state();
    reset_virtual_screen();
}

}  // namespace korva
