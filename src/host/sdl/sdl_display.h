#pragma once
// The window's display going away under the program: the X server ended or
// its connection broken. Left to itself Xlib would end the program on the
// spot, with the command shell's session still running and the outputs
// unwritten; here the loss ends the run as a hang-up does (SIGHUP, see
// stop_signal.h), at the machine's next step, with everything finished in
// good order.
#include <SDL2/SDL.h>

namespace host::sdl {

// Watches the display of this window; once, when the window is made.
void watchDisplayLoss(SDL_Window* window);

// The display is gone: nothing may be asked of it any more (SDL's teardown
// of the window would wait on it for ever).
bool displayLost();

}  // namespace host::sdl
