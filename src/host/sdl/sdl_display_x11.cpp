// The loss of the X display: Xlib calls its I/O error handler and then its
// exit handler, whose default ends the program. Ours note the loss as a
// hang-up and return; Xlib then fails every later call on that display, and
// the window host stops waiting on it.
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

#include <csignal>
#include <cstdio>

#include "host/sdl/sdl_display.h"
#include "host/stop_signal.h"

namespace host::sdl {

namespace {

volatile std::sig_atomic_t lost = 0;

int noteDisplayLoss(Display*) {
    if (lost == 0) {
        lost = 1;
        std::fputs("marlovex: the X display is gone; the game ends as on a hang-up\n", stderr);
    }
    stopAsOnSignal(SIGHUP);
    return 0;
}

void carryOn(Display*, void*) {}

}  // namespace

bool displayLost() {
    return lost != 0;
}

void watchDisplayLoss(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    XSetIOErrorHandler(noteDisplayLoss);
    XSetIOErrorExitHandler(info.info.x11.display, carryOn, nullptr);
}

}  // namespace host::sdl
