#include "host/sdl/sdl_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace host {

Size screenSize(int mode) {
    switch (mode) {
        case 12:
            return {640, 480};
        case 13:
            return {320, 200};
        default:
            return {640, 400};
    }
}

namespace {

// The largest 4:3 rectangle in the window, centred.
Placement fitFourThree(Size window, Size picture) {
    Placement p;
    if (std::int64_t{window.width} * 3 <= std::int64_t{window.height} * 4) {
        p.width = window.width;
        p.height = static_cast<int>(std::lround(window.width * 3.0 / 4.0));
    } else {
        p.height = window.height;
        p.width = static_cast<int>(std::lround(window.height * 4.0 / 3.0));
    }
    p.x = (window.width - p.width) / 2;
    p.y = (window.height - p.height) / 2;
    p.prescaleX = std::max(1, p.width / picture.width);
    p.prescaleY = std::max(1, p.height / picture.height);
    return p;
}

}  // namespace

Placement placeScreen(Size window, Size picture, bool integerScaling) {
    picture.width = std::max(picture.width, 1);
    picture.height = std::max(picture.height, 1);
    window.width = std::max(window.width, 1);
    window.height = std::max(window.height, 1);
    if (!integerScaling) return fitFourThree(window, picture);

    // Whole multiples only. Mode 12 keeps its square pixels; the other two
    // modes want pixels 5:6 wide to tall, which whole multiples reach only at
    // 1600 x 1200, so each height multiple takes the width multiple nearest
    // to 4:3 and the tallest that fits wins. A window smaller than the picture
    // itself cannot show whole multiples and gets the fitted picture instead.
    const double widthPerHeight = picture.height * 4.0 / (3.0 * picture.width);
    for (int sy = window.height / picture.height; sy >= 1; --sy) {
        int sx = std::max(1, static_cast<int>(std::lround(sy * widthPerHeight)));
        if (sx * picture.width > window.width) continue;
        Placement p;
        p.prescaleX = sx;
        p.prescaleY = sy;
        p.width = sx * picture.width;
        p.height = sy * picture.height;
        p.x = (window.width - p.width) / 2;
        p.y = (window.height - p.height) / 2;
        p.linear = false;
        return p;
    }
    return fitFourThree(window, picture);
}

int defaultScale(Size usable) {
    return std::max(1, std::min(usable.width / 640, usable.height / 480));
}

int windowScale(int requested, Size usable) {
    const int fits = defaultScale(usable);
    return requested <= 0 ? fits : std::min(requested, fits);
}

}  // namespace host
