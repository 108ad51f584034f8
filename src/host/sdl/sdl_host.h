#pragma once
// The window host: an SDL2 window, keyboard and audio device.
//
// The screen is always shown at 4:3, sharp at every size. Machine time keeps
// within a few milliseconds of real time. Keys arrive as PC scan codes of the
// physical keys, host auto-repeat dropped; at the start and whenever the window
// gets the keyboard back, taps of Caps Lock and Num Lock bring the PC's lock
// state to the host's. Losing the keyboard releases every key held. F11
// toggles full screen and F12 saves marlovex-YYYYMMDD-HHMMSS.png in the current
// directory; neither reaches the game. Closing the window throws
// RunEnd{0, "window-closed"}.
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
