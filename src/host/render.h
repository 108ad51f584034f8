#pragma once
// The one frame renderer every host uses: screen memory to RGB.
#include <cstdint>
#include <vector>

#include "host/frame.h"

namespace host {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> rgb;  // 0xRRGGBB, row-major
};

// Mode 12 at 640 x 480, mode 13 at 320 x 200, text mode at 640 x 400 from the
// 8 x 16 font (16 foreground and 16 background colours, no blink; the cursor
// drawn when visible).
void renderFrame(const Frame& frame, Image& out);

// The VGA card's default palette as 0xRRGGBB: colours 0-15 of every mode and
// the 256 of the 320 x 200 mode.
std::uint32_t vgaPaletteRgb(int colour);

}  // namespace host
