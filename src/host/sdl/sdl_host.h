#pragma once
// The window host: an SDL2 window, keyboard and audio device.
//
// The screen is always shown at 4:3, sharp at every size. Machine time keeps
// within a few milliseconds of real time. Keys arrive as PC scan codes of the
// physical keys, host auto-repeat dropped, through the player's key map.
// Gamepads (SDL's game controllers, plugged in at any time) give PC keys
// through the same map. The PC is a machine of its own: its Caps Lock and
// Num Lock start off whatever the desktop's lights say, the lock keys pressed
// here switch them, and the title says when one is on. Losing the keyboard
// releases every key held and, unless switched off, presses Pause (not while
// the command shell runs, not when the PC is paused already). F11 toggles
// full screen and F12 saves marlovex-YYYYMMDD-HHMMSS.png in the current
// directory; neither reaches the game unless the player mapped it. Closing
// the window throws RunEnd{0, "window-closed"}.
#include <memory>
#include <string>

#include "host/host.h"
#include "host/key_map.h"

namespace host {

struct SdlOptions {
    int scale =
        0;  // --scale N; 0 or more than fits = the largest integer scale that fits the desktop
    bool integerScaling = false;  // --integer-scaling
    bool fullscreen = false;      // --fullscreen
    bool mute = false;            // --mute
    // --volume PERCENT: the window's sound device only; --audio-out writes
    // the speaker at its own level, as a recording should.
    int volumePercent = 100;
    bool pauseOnFocusLoss = true;  // --no-pause-on-focus-loss turns it off
    KeyMap keys;                   // --map HOST=PC
    double startSecondsOfDay = 0;  // for pacing reference only
    std::string titleNote;         // what the title says of the PC (a difficulty not normal)
};

// Opens the window (the audio device opens with the first tone, and rests
// after a second of silence; the pads come up after the first picture). No
// display: throws std::runtime_error with a one-line message naming
// --headless.
std::unique_ptr<Host> makeSdlHost(const SdlOptions& options);

}  // namespace host
