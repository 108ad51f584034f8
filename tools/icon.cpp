#include "icon.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "flow/game_state.h"
#include "host/headless/headless_host.h"
#include "host/render.h"
#include "platform/machine.h"
#include "platform/screen.h"
#include "player/player.h"

namespace icon {

RgbaImage shipPicture() {
    host::HeadlessHost host;
    pc::resetMachine(host);
    pc::setScreenMode(12);
    game.playerX = 140;  // where start-up draws it
    game.playerY = 100;
    drawPlayerShip(1);
    const host::Frame& frame = pc::frame();

    int left = frame.width, right = -1, top = frame.height, bottom = -1;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            if (frame.pixels[static_cast<std::size_t>(y) * frame.width + x] != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0) throw std::runtime_error("the ship drew nothing");

    RgbaImage out;
    out.width = right - left + 1;
    out.height = bottom - top + 1;
    const auto colourAt = [&](int x, int y) {
        return frame.pixels[static_cast<std::size_t>(top + y) * frame.width + left + x];
    };
    // Black reached from the edges without crossing the picture is outside.
    std::vector<bool> outside(static_cast<std::size_t>(out.width) * out.height, false);
    std::vector<std::pair<int, int>> todo;
    const auto reach = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= out.width || y >= out.height) return;
        const std::size_t i = static_cast<std::size_t>(y) * out.width + x;
        if (outside[i] || colourAt(x, y) != 0) return;
        outside[i] = true;
        todo.emplace_back(x, y);
    };
    for (int x = 0; x < out.width; ++x) reach(x, 0), reach(x, out.height - 1);
    for (int y = 0; y < out.height; ++y) reach(0, y), reach(out.width - 1, y);
    while (!todo.empty()) {
        const auto [x, y] = todo.back();
        todo.pop_back();
        reach(x - 1, y), reach(x + 1, y), reach(x, y - 1), reach(x, y + 1);
    }
    out.rgba.resize(outside.size());
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * out.width + x;
            out.rgba[i] = outside[i] ? 0 : host::vgaPaletteRgb(colourAt(x, y)) << 8 | 0xFF;
        }
    return out;
}

RgbaImage squareIcon(const RgbaImage& picture, int size) {
    if (size <= 0 || picture.width <= 0 || picture.height <= 0)
        throw std::invalid_argument("no icon of that size");
    // One source pixel is `scale` destination pixels wide; the picture keeps
    // its proportions and is centred.
    const double scale = static_cast<double>(size) / std::max(picture.width, picture.height);
    const double offsetX = (size - picture.width * scale) / 2;
    const double offsetY = (size - picture.height * scale) / 2;
    RgbaImage out;
    out.width = out.height = size;
    out.rgba.assign(static_cast<std::size_t>(size) * size, 0);
    for (int dy = 0; dy < size; ++dy) {
        const double sy0 = (dy - offsetY) / scale, sy1 = (dy + 1 - offsetY) / scale;
        for (int dx = 0; dx < size; ++dx) {
            const double sx0 = (dx - offsetX) / scale, sx1 = (dx + 1 - offsetX) / scale;
            // Premultiplied sums over the source pixels this one covers.
            double r = 0, g = 0, b = 0, a = 0;
            for (int sy = std::max(0, static_cast<int>(sy0)); sy < picture.height && sy < sy1;
                 ++sy) {
                const double h = std::min<double>(sy + 1, sy1) - std::max<double>(sy, sy0);
                for (int sx = std::max(0, static_cast<int>(sx0)); sx < picture.width && sx < sx1;
                     ++sx) {
                    const double w = std::min<double>(sx + 1, sx1) - std::max<double>(sx, sx0);
                    if (w <= 0 || h <= 0) continue;
                    const std::uint32_t p =
                        picture.rgba[static_cast<std::size_t>(sy) * picture.width + sx];
                    const double alpha = (p & 0xFF) / 255.0 * w * h;
                    r += (p >> 24) * alpha;
                    g += (p >> 16 & 0xFF) * alpha;
                    b += (p >> 8 & 0xFF) * alpha;
                    a += alpha;
                }
            }
            const double area = (sx1 - sx0) * (sy1 - sy0);
            if (a <= 0) continue;
            const auto channel = [](double v) {
                return static_cast<std::uint32_t>(std::clamp(v + 0.5, 0.0, 255.0));
            };
            out.rgba[static_cast<std::size_t>(dy) * size + dx] =
                channel(r / a) << 24 | channel(g / a) << 16 | channel(b / a) << 8 |
                channel(255 * a / area);
        }
    }
    return out;
}

namespace {

constexpr double kShipLeft = -115,
                 kShipRight = 38;  // the game's picture, around the saucer's centre
constexpr double kShipTop = -7, kShipBottom = 25;
// The ship spans this share of the icon's width.
constexpr double kShipSpan = 0.875;

std::uint32_t rgbOf(int colour) {
    return host::vgaPaletteRgb(colour);
}

std::uint32_t mix(std::uint32_t a, std::uint32_t b, double t) {
    std::uint32_t out = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
        const double v = (a >> shift & 0xFF) * (1 - t) + (b >> shift & 0xFF) * t;
        out |= static_cast<std::uint32_t>(std::clamp(v + 0.5, 0.0, 255.0)) << shift;
    }
    return out;
}

RgbaImage blank(int size) {
    if (size <= 0) throw std::invalid_argument("no icon of that size");
    RgbaImage out;
    out.width = out.height = size;
    out.rgba.assign(static_cast<std::size_t>(size) * size, 0);
    return out;
}

// The ship's main parts, in the game's pixels around the saucer's centre as
// the game draws them; a part's box is [x0, x1) x [y0, y1). The pylon and
// the neck run from the middle of one part to the middle of the next, so that
// the parts stay joined wherever they land on the grid. Left out at every
// small size: the lights, the dotted lines, the saucer's grey rim and the
// caps of the long bar, which at 48 pixels and less are a fraction of a
// pixel and would only smear the outline.
enum class Shape { Box, Ellipse, Slant };
struct Part {
    Shape shape;
    double x0, y0, x1, y1;  // Slant: the band's centre runs from (x0, y0) to (x1, y1)
    double halfWidth;       // Slant: half its width across, in game pixels
    int colour;
    int fromSize;  // drawn at this icon size and larger
    int minRows;   // never thinner than this
};
// The long bar is drawn in its stripe's light cyan wherever it is too thin
// for both colours: that, not its white edge, is what the eye keeps of it, and
// it parts the bar from the white saucer in front of it. The saucer and the
// lower hull are never thinner than two rows, so that they keep their
// rounded ends.
constexpr Part kParts[] = {
    {Shape::Box, -60, -3, -54, 20, 0, 15, 0, 1},            // the pylon under the long bar
    {Shape::Slant, -17, 0, -27, 20, 7, 15, 0, 1},           // the neck
    {Shape::Box, -115, -5, -44, 0, 0, 15, 0, 1},            // the long bar above the rear
    {Shape::Box, -110, -3, -44, -1, 0, 11, 0, 1},           // its light-cyan stripe
    {Shape::Box, -116, -5, -112, 0, 0, 12, 22, 1},          // its red tail
    {Shape::Ellipse, -88, 15.5, -7, 25.5, 0, 15, 0, 2},     // the lower hull
    {Shape::Ellipse, -10, 17, -6, 24, 0, 11, 32, 1},        // the dish at its front
    {Shape::Ellipse, -37, -4, 38, 5, 0, 15, 0, 3},          // the saucer
    {Shape::Ellipse, -1.5, -7.5, 4.5, -2.5, 0, 12, 22, 1},  // the red dome on top
};

// How much farther apart than true the small ship's parts are drawn: at 16
// pixels the true ship is three pixels high, and its three tiers (bar and
// saucer, neck and pylon, lower hull) would run together; moved apart, each
// keeps a row of its own.
double stretchFor(int size) {
    return std::clamp(1.0 + 0.7 * (64.0 - size) / 48.0, 1.0, 1.7);
}

struct Grid {
    double scale, stretch, originX, originY;
    double x(double gx) const { return originX + (gx - kShipLeft) * scale; }
    double y(double gy) const { return originY + (gy - kShipTop) * scale * stretch; }
};

// A run of whole pixels for [a, b): at least one, as many as it covers,
// centred where it was.
std::pair<int, int> snap(double a, double b, int least = 1) {
    const int count = std::max(least, static_cast<int>(std::lround(b - a)));
    const int first = static_cast<int>(std::lround((a + b) / 2 - count / 2.0));
    return {first, count};
}

}  // namespace

RgbaImage spaceDisc(int size) {
    RgbaImage out = blank(size);
    const double r = size / 2.0;
    const double rim = std::max(1.0, size / 32.0);
    const std::uint32_t centre = 0x1B2A63, edge = 0x060A1F, rimColour = 0x8A9FE0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double d = std::hypot(x + 0.5 - r, y + 0.5 - r);
            const double alpha = std::clamp(r - d + 0.5, 0.0, 1.0);
            if (alpha <= 0) continue;
            std::uint32_t c = mix(centre, edge, std::min(1.0, d / r));
            c = mix(c, rimColour, 0.8 * std::clamp(d - (r - rim) + 0.5, 0.0, 1.0));
            out.rgba[static_cast<std::size_t>(y) * size + x] =
                c << 8 | static_cast<std::uint32_t>(std::lround(alpha * 255));
        }
    if (size < 32) return out;
    // A few stars, clear of the ship's band; as small as a pixel allows.
    struct Star {
        double u, v;
        int colour;
    };
    constexpr Star kStars[] = {{-0.42, -0.62, 15}, {0.18, -0.74, 7},  {0.55, -0.45, 11},
                               {-0.70, -0.30, 7},  {0.78, -0.12, 15}, {-0.55, 0.52, 11},
                               {0.05, 0.66, 15},   {0.48, 0.58, 7},   {-0.15, -0.48, 7}};
    const double starRadius = std::max(0.5, size / 256.0);
    for (const Star& star : kStars) {
        const double cx = r + star.u * r, cy = r + star.v * r;
        for (int y = static_cast<int>(cy - starRadius - 1); y <= cy + starRadius + 1; ++y)
            for (int x = static_cast<int>(cx - starRadius - 1); x <= cx + starRadius + 1; ++x) {
                if (x < 0 || y < 0 || x >= size || y >= size) continue;
                const double cover =
                    std::clamp(starRadius + 0.5 - std::hypot(x + 0.5 - cx, y + 0.5 - cy), 0.0, 1.0);
                std::uint32_t& p = out.rgba[static_cast<std::size_t>(y) * size + x];
                if (cover <= 0 || (p & 0xFF) == 0) continue;
                p = mix(p >> 8, rgbOf(star.colour), cover) << 8 | (p & 0xFF);
            }
    }
    return out;
}

RgbaImage drawnShip(int size) {
    RgbaImage out = blank(size);
    Grid grid;
    grid.stretch = stretchFor(size);
    grid.scale = size * kShipSpan / (kShipRight - kShipLeft);
    grid.originX = (size - (kShipRight - kShipLeft) * grid.scale) / 2;
    grid.originY = (size - (kShipBottom - kShipTop) * grid.scale * grid.stretch) / 2;
    const auto put = [&](int x, int y, int colour) {
        if (x >= 0 && y >= 0 && x < size && y < size)
            out.rgba[static_cast<std::size_t>(y) * size + x] = rgbOf(colour) << 8 | 0xFF;
    };
    for (const Part& part : kParts) {
        if (size < part.fromSize) continue;
        if (part.shape == Shape::Slant) {
            // One run of pixels a row, its middle on the band's centre line.
            const double ya = grid.y(part.y0), yb = grid.y(part.y1);
            const double half = std::max(0.5, part.halfWidth * grid.scale);
            for (int y = static_cast<int>(std::floor(ya)); y < yb; ++y) {
                const double t = std::clamp((y + 0.5 - ya) / (yb - ya), 0.0, 1.0);
                const double mid = grid.x(part.x0 + (part.x1 - part.x0) * t);
                const auto [first, count] = snap(mid - half, mid + half);
                for (int x = first; x < first + count; ++x) put(x, y, part.colour);
            }
            continue;
        }
        // The stretch moves the parts apart; each keeps its true thickness.
        const auto [left, cols] = snap(grid.x(part.x0), grid.x(part.x1));
        const double middle = grid.y((part.y0 + part.y1) / 2);
        const double half = (part.y1 - part.y0) / 2 * grid.scale;
        const auto [top, rows] = snap(middle - half, middle + half, part.minRows);
        for (int y = top; y < top + rows; ++y)
            for (int x = left; x < left + cols; ++x) {
                if (part.shape == Shape::Ellipse) {
                    const double u = (x + 0.5 - left - cols / 2.0) / (cols / 2.0);
                    const double v = (y + 0.5 - top - rows / 2.0) / (rows / 2.0);
                    if (u * u + v * v > 1) continue;
                }
                put(x, y, part.colour);
            }
    }
    return out;
}

void over(RgbaImage& bottom, const RgbaImage& top) {
    if (bottom.width != top.width || bottom.height != top.height)
        throw std::invalid_argument("layers of different sizes");
    for (std::size_t i = 0; i < bottom.rgba.size(); ++i) {
        const std::uint32_t t = top.rgba[i], b = bottom.rgba[i];
        const double ta = (t & 0xFF) / 255.0, ba = (b & 0xFF) / 255.0;
        const double a = ta + ba * (1 - ta);
        if (a <= 0) {
            bottom.rgba[i] = 0;
            continue;
        }
        std::uint32_t c = 0;
        for (int shift = 24; shift >= 8; shift -= 8) {
            const double v = ((t >> shift & 0xFF) * ta + (b >> shift & 0xFF) * ba * (1 - ta)) / a;
            c |= static_cast<std::uint32_t>(std::clamp(v + 0.5, 0.0, 255.0)) << shift;
        }
        bottom.rgba[i] = c | static_cast<std::uint32_t>(std::lround(a * 255));
    }
}

RgbaImage appIcon(int size) {
    RgbaImage icon = spaceDisc(size);
    if (size <= kLargestDrawnSize) {
        over(icon, drawnShip(size));
        return icon;
    }
    // The game's picture, scaled by area into the ship's span and centred.
    const int span = static_cast<int>(std::lround(size * kShipSpan));
    const RgbaImage ship = squareIcon(shipPicture(), span);
    RgbaImage layer = blank(size);
    const int offset = (size - span) / 2;
    for (int y = 0; y < span; ++y)
        for (int x = 0; x < span; ++x)
            layer.rgba[static_cast<std::size_t>(y + offset) * size + x + offset] = ship.at(x, y);
    over(icon, layer);
    return icon;
}

}  // namespace icon
