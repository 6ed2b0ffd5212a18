// The library's process-wide state: the screen globals and the video registers, the mouse
// driver's presence and registers, the event statics, and the virtual screen. A program
// starts with it as at load and never resets it; tests do, so that each one starts like a
// new program.
//
// Every file that defines such state resets it beside its definitions, and KORVA_RESET
// calls them all: a new global goes into the reset of its file, a new file with state adds
// its reset here.
#pragma once

namespace korva {

// All of the library's state as at load. A virtual screen left active is released (its
// buffer and its segment number) without being shown; the display is not touched.
void KORVA_RESET();

void reset_video_state();     // the screen globals and video registers (video.cpp)
void reset_mouse_state();     // the mouse driver's presence and registers (mouse.cpp)
void reset_event_state();     // the event statics (event_handler.cpp)
void reset_virtual_screen();  // the virtual screen (oscreen_image.cpp)

}  // namespace korva
