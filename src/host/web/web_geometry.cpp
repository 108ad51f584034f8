/*
 * Asks placeScreen for two placements and keeps the whole-multiple one unless it is filtered or
 * too small.
 */
#include "host/web/web_geometry.h"

#include <algorithm>

namespace host {

Placement placeInPage(Size view, Size picture) {
    const Placement fit = placeScreen(view, picture, false);
    const Placement whole = placeScreen(view, picture, true);
    const bool close = whole.width * 4 >= fit.width * 3 || whole.height * 4 >= fit.height * 3;
    if (!whole.linear && close) return whole;
    Placement p = fit;
    // Rounds up: a 1000-pixel fit of a 640-pixel picture gives 1639 / 640 = 2, shrunk afterwards.
    const auto above = [](int length, int of) { return std::max(1, (length + of - 1) / of); };
    p.prescaleX = fit.width <= picture.width ? 1 : above(fit.width, std::max(picture.width, 1));
    p.prescaleY = fit.height <= picture.height ? 1 : above(fit.height, std::max(picture.height, 1));
    return p;
}

}  // namespace host
