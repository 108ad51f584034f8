#pragma once
// A window read back from the X server (xwd's dump), and what the game's
// screens look like in it, told by the colours the game draws there.
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/render.h"

namespace testsupport::shots {

// A screenshot of the window, looked at in the 640 x 480 coordinates of the
// game's screen (the window shows it at 4:3, centred).
struct Shot {
    int width = 0, height = 0;
    std::vector<std::uint32_t> rgb;

    // The window's own pixel (x, y), as 0xRRGGBB.
    std::uint32_t at(int x, int y) const { return rgb[std::size_t(y) * width + x]; }

    // Pixels of this colour number in the rectangle (x1, y1)-(x2, y2) of the
    // 640 x 480 screen, sampled at every screen pixel.
    int count(int colour, int x1, int y1, int x2, int y2) const {
        const std::uint32_t want = host::vgaPaletteRgb(colour);
        return countIf([want](std::uint32_t rgb) { return rgb == want; }, x1, y1, x2, y2);
    }
    // The same for any test of the colour (the window scales a screen of
    // another height smoothly between rows, so thin lines blend).
    int countIf(const std::function<bool(std::uint32_t)>& test, int x1, int y1, int x2,
                int y2) const {
        if (width == 0) return 0;
        const double scale = std::min(width / 640.0, height / 480.0);
        const double left = (width - 640 * scale) / 2, top = (height - 480 * scale) / 2;
        int n = 0;
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) {
                const int wx = static_cast<int>(left + (x + 0.5) * scale);
                const int wy = static_cast<int>(top + (y + 0.5) * scale);
                n += test(rgb[static_cast<std::size_t>(wy) * width + wx]);
            }
        return n;
    }
};

// xwd's dump format: a header of big-endian 32-bit fields, a colour map, then
// the pixels (here 32 bits each, in the byte order the header names).
inline Shot readXwd(const std::string& bytes) {
    const auto card = [&](std::size_t i) {
        if (bytes.size() < i * 4 + 4) throw std::runtime_error("short xwd header");
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + i * 4);
        return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
               p[3];
    };
    const std::uint32_t headerSize = card(0), format = card(2), width = card(4), height = card(5),
                        byteOrder = card(7), bitsPerPixel = card(11), bytesPerLine = card(12),
                        red = card(14), green = card(15), blue = card(16), colours = card(19);
    if (format != 2 || bitsPerPixel != 32 || red == 0 || green == 0 || blue == 0)
        throw std::runtime_error("not a 32-bit ZPixmap xwd");
    const std::size_t start = headerSize + std::size_t(colours) * 12;
    if (bytes.size() < start + std::size_t(bytesPerLine) * height)
        throw std::runtime_error("short xwd");
    Shot shot{int(width), int(height), {}};
    shot.rgb.reserve(std::size_t(width) * height);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + start +
                                                                   y * bytesPerLine + x * 4);
            const std::uint32_t v = byteOrder == 0
                                        ? p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24
                                        : std::uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
            const auto channel = [&](std::uint32_t mask) {
                return (v & mask) >> __builtin_ctz(mask);
            };
            shot.rgb.push_back(channel(red) << 16 | channel(green) << 8 | channel(blue));
        }
    return shot;
}

// What the screen shows.
inline bool titleShown(const Shot& s) {  // the block-letter logo, rows 13 to 24
    int logo = 0;
    for (int colour : {9, 11, 12, 13, 14, 15}) logo += s.count(colour, 80, 192, 567, 383);
    return logo > 4000;
}
inline bool hitAnyKeyShown(const Shot& s) {  // "Hit Any Key to Continue..." on row 29
    return s.count(11, 208, 448, 415, 463) > 150;
}
inline bool playerShipShown(const Shot& s) {
    return s.count(15, 0, 40, 220, 370) > 800 && s.count(11, 0, 40, 220, 370) > 40;
}
inline bool enemyShipShown(const Shot& s) {
    return s.count(2, 280, 20, 639, 400) > 500;
}
inline bool panelShown(const Shot& s) {  // the grey bars and "SHIELD:" in light cyan
    return s.count(7, 1, 415, 630, 418) > 2000 && s.count(11, 16, 432, 72, 447) > 40;
}
inline bool levelBoxShown(const Shot& s) {  // "Get Ready Captain!" in its yellow frame
    return s.count(14, 230, 200, 410, 200) > 150 && s.count(11, 248, 208, 392, 223) > 60;
}
inline bool instructionsShown(const Shot& s) {  // the red frame and rule
    return s.count(12, 20, 400, 600, 400) > 500 && s.count(12, 20, 20, 20, 440) > 400;
}
// The high score screens: the title box's dark grey shadow and its blue
// border, at the top of the 320 x 200 screen (seen through 640 x 480).
inline bool highScoresShown(const Shot& s) {
    return s.count(8, 60, 60, 560, 80) > 2000 && s.count(9, 60, 20, 560, 30) > 500;
}
// The closing text screen: its double frame in grey, the shade column.
inline bool closingShown(const Shot& s) {
    const auto grey = [](std::uint32_t c) {
        return (c >> 16) == (c >> 8 & 0xFF) && (c >> 8 & 0xFF) == (c & 0xFF) && (c & 0xFF) > 0x40;
    };
    return s.countIf(grey, 8, 0, 631, 18) > 800 && s.countIf(grey, 632, 20, 639, 400) > 300;
}

}  // namespace testsupport::shots
