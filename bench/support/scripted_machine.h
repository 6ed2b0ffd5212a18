// The scripted host, attached and the library set up once, for benchmarks of the library's
// drawing and controls in-process.
#pragma once

#include "korva/video.h"
#include "platform/scripted/scripted_host.h"

namespace benchsupport {

inline pc::scripted_host& machine() {
    static pc::scripted_host h;
    static bool booted = false;
    if (!booted) {
        pc::attach_host(&h);
        KORVA_SETUP();
        booted = true;
    }
    return h;
}

}  // namespace benchsupport
