#pragma once
// The web host: the page's canvas, keyboard and Web Audio, reached through
// the page's own script (web_page.js). The same contract as the window:
// machine time meets real time through performance.now(), and the host
// yields to the browser at the points where the window syncs; the screen is
// always at 4:3 and sharp at any size; keys arrive as PC scan codes of the
// physical keys, the browser's own repeat dropped, through the player's key
// map, and so do the page's touch buttons (never mapped) and the gamepads
// (web_input.h); losing the focus or the tab being hidden releases every key
// and pauses the game; the speaker plays
// through Web Audio 30 ms behind machine time. F11 toggles full screen; F12
// stays the browser's.
#include <memory>

#include "host/host.h"
#include "host/key_map.h"

namespace host {

struct WebOptions {
    // Machine time runs this many times as fast as real time. Only the tests
    // set it (the page's pace parameter); at any other pace than 1 the
    // speaker is silent.
    double pace = 1.0;
    bool mute = false;
    bool pauseOnFocusLoss = true;  // --no-pause-on-focus-loss turns it off
    // The page's map parameters: the keyboard's and the gamepads' PC keys.
    KeyMap keys;
};

std::unique_ptr<Host> makeWebHost(const WebOptions& options);

}  // namespace host
