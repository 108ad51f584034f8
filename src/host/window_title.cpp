/*
 * Joins the name, with any note in brackets, to at most one lock warning; it keeps no state.
 */
#include "host/window_title.h"

namespace host {

std::string windowTitle(const KeyboardLights& lights, const std::string& note) {
    std::string title = note.empty() ? "MARLOVEX" : "MARLOVEX (" + note + ")";
    // Must come before the single-lock tests, or both locks on would report CAPS LOCK alone.
    if (lights.capsLock && lights.numLock)
        return title + " — CAPS LOCK and NUM LOCK are on: CTRL and ALT do not fire";
    if (lights.capsLock) return title + " — CAPS LOCK is on: CTRL and ALT do not fire";
    if (lights.numLock) return title + " — NUM LOCK is on: CTRL and ALT do not fire";
    return title;
}

}  // namespace host
