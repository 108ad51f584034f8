#pragma once
// The program's icon: the player's starship as the game draws it, cut out of
// the black screen and scaled into a square.
#include <cstdint>
#include <string>
#include <vector>

namespace icon {

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> rgba;  // 0xRRGGBBAA, row-major
};

// The ship drawn on a fresh 640 x 480 screen, cropped to its pixels. The
// black around it, reached from the edges, is transparent; black inside the
// picture (its lights, the cut in the bow) stays black.
RgbaImage shipPicture();

// The picture centred in a size x size square, scaled by area so that every
// source pixel counts for what it covers; the rest transparent.
RgbaImage squareIcon(const RgbaImage& picture, int size);

// An 8-bit RGBA PNG; throws std::runtime_error naming the file on failure.
void writeRgbaPng(const std::string& path, const RgbaImage& image);

}  // namespace icon
