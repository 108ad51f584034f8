// On Windows the window's display is the system's own: it does not go away
// under a program, and losing the session ends it through the console's
// events (stop_signal_windows.cpp). Nothing to watch.
#include "host/sdl/sdl_display.h"

namespace host::sdl {

void watchDisplayLoss(SDL_Window*) {}

bool displayLost() {
    return false;
}

}  // namespace host::sdl
