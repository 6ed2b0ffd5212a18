// The input discipline, the same for every host.
//
// On a PC a click lasts long enough for polling loops to see the button down; a host may
// deliver a press and its release, or a key and a click, in one burst. So events the host
// posts wait in a queue and are applied to the keyboard and the mouse driver one at a time,
// in order, and only while the program is waiting: a query of the keyboard or the mouse
// that finds nothing new is "quiet", and the program waits when it asks the same kind of
// query a second time, still quiet (one poll of the event loop asks two kinds, so events
// are applied at the start of a poll, never between its two looks). A key the program has
// not read yet holds the next event back unless a button is held (keys cannot be read then
// anyway), for a bounded number of quiet queries. When the program waits the host shows
// the display and the next event is applied; with none queued the host waits first: for
// input while the display is as the last wait left it, at most until the next frame when
// the program changed it (it draws between polls).
//
//   query (key waiting? pointer? presses?) ── nothing new ──> quiet, per kind of query
//        same kind quiet twice ──> host.show(display) ──> apply next queued event
//                                                 └─ none queued: host.wait(), then apply
//
// So a press and its release are seen as a press, then a release; a key typed before a
// click is read before the click is seen; and a script step is delivered only when the
// program waits.
#pragma once

#include "platform/host.h"

namespace pc {

//@{
// Kinds of query: the keyboard test, the position.
constexpr int kQueryKeyboard = 0, kQueryPosition = 1;
//@}
// The kind of query of the press data of button.
constexpr int query_presses(int button) {
    return 2 + 2 * button;
}
// The kind of query of the release data of button.
constexpr int query_releases(int button) {
    return 3 + 2 * button;
}
// The kind of query of the wheel's count (mouse function 5 for the wheel).
constexpr int kQueryWheel = 8;
// The number of kinds of query.
constexpr int kQueryKinds = 9;

// Called by every keyboard and mouse query before it answers.
void settle(int kind, bool quiet);

// Shows the display now (before a pause).
void show_display();

// The display as the host would show it now.
frame current_frame();

// Ctrl+Z. On a terminal it suspends the program by default, as in other full-screen terminal
// programs (the shell's fg resumes it); a program that wants it as the PC's key 1Ah (26)
// calls set_ctrl_z_as_key(true), before or after KORVA_SETUP. The scripted host always
// gives the key.
void set_ctrl_z_as_key(bool as_key);
// Whether Ctrl+Z is given as the key 1Ah (set_ctrl_z_as_key) instead of suspending.
bool ctrl_z_as_key();

}  // namespace pc
