#pragma once
// The title of the game's window. The game's CTRL and ALT keys match only
// with Caps Lock and Num Lock off, and nothing on the PC's screen says so:
// while either lock is on, the title does.
#include <string>

#include "host/frame.h"

namespace host {

// "MARLOVEX", or "MARLOVEX — CAPS LOCK is on: CTRL and ALT do not fire" (and
// the same for NUM LOCK, or both). A note on the PC (a difficulty other than
// the usual one) stands in brackets after the name: "MARLOVEX (hard)".
std::string windowTitle(const KeyboardLights& lights, const std::string& note = {});

}  // namespace host
