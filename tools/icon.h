#pragma once
// The program's icon: the player's starship on a dark disc of space with a
// pale rim, so that it reads on light and dark panels alike. From 64 pixels
// up the ship is the game's own picture scaled into the disc; the small sizes
// are drawn for their size on the pixel grid from the ship's main parts, so
// that its outline stays crisp and the details that would only blur are left
// out.
#include <cstdint>
#include <string>
#include <vector>

namespace icon {

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> rgba;  // 0xRRGGBBAA, row-major, not premultiplied

    std::uint32_t at(int x, int y) const { return rgba[static_cast<std::size_t>(y) * width + x]; }
};

// Every size the icon is drawn and installed at (the hicolor theme's).
inline constexpr int kSizes[] = {16, 22, 24, 32, 48, 64, 128, 256, 512};
// Sizes up to this one are drawn for their size; larger ones scale the
// game's picture.
inline constexpr int kLargestDrawnSize = 48;

// The ship drawn on a fresh 640 x 480 screen, cropped to its pixels. The
// black around it, reached from the edges, is transparent; black inside the
// picture (its lights, the cut in the bow) stays black.
RgbaImage shipPicture();

// The picture centred in a size x size square, scaled by area so that every
// source pixel counts for what it covers; the rest transparent.
RgbaImage squareIcon(const RgbaImage& picture, int size);

// The dark disc of space the ship stands on, alone: filling the square up to
// its anti-aliased edge, with a pale rim and, from 32 pixels up, a few stars.
RgbaImage spaceDisc(int size);

// The ship alone on a transparent size x size square, drawn for that size:
// every pixel is either clear or one solid colour of the game's palette,
// every part at least a pixel thick.
RgbaImage drawnShip(int size);

// The finished icon: the disc with the ship across it.
RgbaImage appIcon(int size);

// `top` laid over `bottom` (same size), by its alpha.
void over(RgbaImage& bottom, const RgbaImage& top);

// An 8-bit RGBA PNG; throws std::runtime_error naming the file on failure.
void writeRgbaPng(const std::string& path, const RgbaImage& image);

}  // namespace icon
