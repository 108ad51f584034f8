#pragma once
// Where the screen goes in the window: always at 4:3, as a VGA monitor showed
// every mode, and sharp at every size.

namespace host {

struct Size {
    int width = 0;
    int height = 0;

    bool operator==(const Size&) const = default;
};

// The picture a mode gives (what renderFrame produces): 640 x 480 for mode
// 12, 320 x 200 for mode 13, 640 x 400 for the text mode.
Size screenSize(int mode);

struct Placement {
    int x = 0, y = 0, width = 0, height = 0;  // the picture in the window; black around it
    int prescaleX = 1, prescaleY = 1;         // nearest-neighbour whole multiples of the picture
    bool linear = true;  // the prescaled picture is then fitted with linear filtering

    bool operator==(const Placement&) const = default;
};

// A picture of `picture` pixels (screenSize of its mode) placed in a window of
// `window` pixels. The picture is
// first enlarged by the largest whole multiple on each axis that stays within
// the destination, then fitted with linear filtering, so edges are at most one
// pixel soft and every picture pixel covers the same area. With
// `integerScaling` only whole multiples are used and nothing is filtered.
Placement placeScreen(Size window, Size picture, bool integerScaling);

// The starting window scale: the largest whole multiple of 640 x 480 that fits
// the desktop's usable area, at least 1.
int defaultScale(Size usable);

// The window's scale for `--scale requested` (0: not given): what was asked
// for, but never more than defaultScale(usable), so that the window fits.
int windowScale(int requested, Size usable);

}  // namespace host
