#pragma once
// The window host: an SDL2 window, keyboard and audio device.
#include <memory>
#include <string>

#include "host/host.h"

namespace host {

struct SdlOptions {
    int scale = 0;                 // --scale N; 0 = the largest integer scale that fits the desktop
    bool integerScaling = false;   // --integer-scaling
    bool fullscreen = false;       // --fullscreen
    bool mute = false;             // --mute
    double startSecondsOfDay = 0;  // for pacing reference only
};

// Opens the window and the audio device. No display: throws
// std::runtime_error with a one-line message naming --headless.
std::unique_ptr<Host> makeSdlHost(const SdlOptions& options);

}  // namespace host
