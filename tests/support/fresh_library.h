// Puts the library's process-wide state back as it is at load, so each test starts like a
// new program. The library keeps the list (korva::KORVA_RESET); this is the tests' one way in.
#pragma once

// The globals themselves, for the tests that look at them.
#include "korva/event_handler.h"
#include "korva/library_state.h"
#include "korva/mouse.h"
#include "korva/video.h"

namespace test_support {

inline void fresh_library() {
    korva::KORVA_RESET();
}

}  // namespace test_support
