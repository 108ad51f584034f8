// The drawing primitives of the graphics modes, straight onto screen memory:
// one byte per pixel holding its colour number.
#include "platform/draw.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>

#include "host/portable_math.h"
#include "platform/costs.h"
#include "platform/error.h"
#include "platform/machine.h"
#include "platform/numbers.h"
#include "platform/screen_state.h"

namespace pc {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

struct Surface {
    std::uint8_t* pixels;
    int width;
    int height;
    bool sixteen;  // mode 12: colour numbers 0 to 15

    bool contains(std::int64_t x, std::int64_t y) const {
        return x >= 0 && y >= 0 && x < width && y < height;
    }
    std::uint8_t* at(std::int64_t x, std::int64_t y) const {
        return pixels + static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x);
    }
};

Surface surface() {
    if (detail::screenState().mode == 0) raiseError(5, "drawing in text mode");
    host::Frame& f = frame();
    return {f.pixels.data(), f.width, f.height, f.mode == 12};
}

// The low eight bits of the colour, unsigned; in mode 12 anything above 15
// is drawn as 15.
std::uint8_t colourNumber(std::int16_t colour, const Surface& s) {
    const auto c = static_cast<std::uint8_t>(colour);
    return s.sixteen && c > 15 ? 15 : c;
}

// Screen coordinates are the period PC's 16-bit integers: a real is rounded
// half to even, and one beyond their range is an overflow.
std::int64_t coord(double v) {
    const double r = roundHalfEven(v);
    if (!(r >= -32768.0 && r <= 32767.0)) raiseError(6, "coordinate out of range");
    return static_cast<std::int64_t>(r);
}

// Two corners' coordinates, smaller first.
std::pair<std::int64_t, std::int64_t> ordered(std::int64_t a, std::int64_t b) {
    return a <= b ? std::pair{a, b} : std::pair{b, a};
}

void plot(const Surface& s, std::int64_t x, std::int64_t y, std::uint8_t c) {
    if (s.contains(x, y)) *s.at(x, y) = c;
}

// --- lines -----------------------------------------------------------------

// Walks the line from (ax, ay), the end with the smaller x, one step of the
// longer axis at a time; the other axis is k * (its length) / steps rounded
// half up. Only the steps that land on the screen are visited, but the style
// word keeps counting from the true start. Returns the pixels visited.
std::int64_t walkLine(const Surface& s, std::int64_t ax, std::int64_t ay, std::int64_t bx,
                      std::int64_t by, std::uint8_t c, std::uint16_t style) {
    const std::int64_t adx = bx - ax;
    const std::int64_t ady = std::abs(by - ay);
    const std::int64_t sy = by < ay ? -1 : 1;
    const std::int64_t n = std::max(adx, ady);
    if (n == 0) {
        if (!s.contains(ax, ay)) return 0;
        if (style & 0x8000) *s.at(ax, ay) = c;
        return 1;
    }
    const bool xMajor = adx >= ady;
    const std::int64_t minorLength = xMajor ? ady : adx;
    std::int64_t k0 = 0;
    std::int64_t k1 = n;
    if (xMajor) {
        k0 = std::max<std::int64_t>(0, -ax);
        k1 = std::min<std::int64_t>(n, s.width - 1 - ax);
    } else if (sy > 0) {
        k0 = std::max<std::int64_t>(0, -ay);
        k1 = std::min<std::int64_t>(n, s.height - 1 - ay);
    } else {
        k0 = std::max<std::int64_t>(0, ay - (s.height - 1));
        k1 = std::min<std::int64_t>(n, ay);
    }
    if (k0 > k1) return 0;
    // minor offset at step k = floor((2 k m + n) / 2n), kept as quotient q
    // and remainder r and advanced by 2m per step.
    const std::int64_t twoN = 2 * n;
    const std::int64_t num = 2 * k0 * minorLength + n;
    std::int64_t q = num / twoN;
    std::int64_t r = num % twoN;
    std::int64_t visited = 0;
    for (std::int64_t k = k0; k <= k1; ++k) {
        const std::int64_t x = xMajor ? ax + k : ax + q;
        const std::int64_t y = xMajor ? ay + sy * q : ay + sy * k;
        if (s.contains(x, y)) {
            ++visited;
            if ((style >> (15 - (k & 15))) & 1) *s.at(x, y) = c;
        }
        r += 2 * minorLength;
        if (r >= twoN) {
            r -= twoN;
            ++q;
        }
    }
    return visited;
}

// --- ellipses --------------------------------------------------------------

struct Point {
    int x;
    int y;  // upward
};

// How far (x, y) lies from the ellipse with semi-axes a and b, to first order.
double ellipseDistance(double x, double y, double a, double b) {
    const double u = x / a;
    const double v = y / b;
    const double gx = 2.0 * x / (a * a);
    const double gy = 2.0 * y / (b * b);
    const double g = std::sqrt(gx * gx + gy * gy);
    return g > 0.0 ? std::fabs(u * u + v * v - 1.0) / g : 1e300;
}

// The first quadrant of the outline with whole-pixel semi-axes a and b, from
// the top (0, b) to the right end (a, 0): each step goes right, down or
// diagonally to whichever pixel lies nearest the true curve, so the outline
// has no gaps and a fill inside it cannot get out.
void ellipseQuadrant(int a, int b, std::vector<Point>& out) {
    out.clear();
    if (a == 0) {
        for (int y = b; y >= 0; --y) out.push_back({0, y});
        return;
    }
    if (b == 0) {
        for (int x = 0; x <= a; ++x) out.push_back({x, 0});
        return;
    }
    int x = 0;
    int y = b;
    out.push_back({x, y});
    while (x < a || y > 0) {
        if (y == 0) {
            ++x;
        } else if (x == a) {
            --y;
        } else {
            const double across = ellipseDistance(x + 1, y, a, b);
            const double diagonal = ellipseDistance(x + 1, y - 1, a, b);
            const double down = ellipseDistance(x, y - 1, a, b);
            if (diagonal <= across && diagonal <= down) {
                ++x;
                --y;
            } else if (across <= down) {
                ++x;
            } else {
                --y;
            }
        }
        out.push_back({x, y});
    }
}

// Angles of an arc: 0 to 2 pi (a hair more for a 2 pi that went through a
// single-precision variable).
bool angleInRange(double a) {
    return a >= 0.0 && a <= kTwoPi * (1.0 + 1e-6);
}

// --- images ----------------------------------------------------------------

// Layout of an ImageBuffer, in its words seen as bytes: word 0 the width,
// word 1 the height, then the rows top to bottom. In mode 12 a row is four
// planes one after another (colour bit 0 first), each one bit per pixel,
// leftmost pixel in bit 7, padded to whole bytes: 4 + ceil(w / 8) * 4 * h
// bytes in all. In mode 13 a row is one byte per pixel: 4 + w * h bytes.
std::size_t imageBytes(std::int64_t w, std::int64_t h, bool sixteen) {
    const std::int64_t data = sixteen ? (w + 7) / 8 * 4 * h : w * h;
    return static_cast<std::size_t>(4 + data);
}

std::size_t imageWords(std::int64_t w, std::int64_t h, bool sixteen) {
    return (imageBytes(w, h, sixteen) + 1) / 2;
}

// kPlane[p][b]: the plane-p byte b spread to eight pixels in memory order,
// each holding colour bit p where b has a 1.
constexpr std::array<std::array<std::uint64_t, 256>, 4> kPlane = [] {
    std::array<std::array<std::uint64_t, 256>, 4> t{};
    for (int p = 0; p < 4; ++p) {
        for (int b = 0; b < 256; ++b) {
            std::array<std::uint8_t, 8> bytes{};
            for (int i = 0; i < 8; ++i) {
                bytes[i] = static_cast<std::uint8_t>(((b >> (7 - i)) & 1) << p);
            }
            t[p][b] = std::bit_cast<std::uint64_t>(bytes);
        }
    }
    return t;
}();

template <Combine C, typename T>
inline T combine(T screen, T image, T allBits) {
    if constexpr (C == Combine::Replace) return image;
    if constexpr (C == Combine::And) return screen & image;
    if constexpr (C == Combine::Xor) return screen ^ image;
    if constexpr (C == Combine::Or) return screen | image;
    if constexpr (C == Combine::InvertedReplace) return image ^ allBits;
}

template <Combine C>
void drawPlanes(const Surface& s, std::int64_t x, std::int64_t y, int w, int h,
                const std::uint8_t* data) {
    const int perPlane = (w + 7) / 8;
    const int last = perPlane - 1;
    const int tail = w - 8 * last;
    constexpr std::uint64_t kLowNibbles = 0x0F0F0F0F0F0F0F0Full;
    for (int r = 0; r < h; ++r) {
        std::uint8_t* dst = s.at(x, y + r);
        const std::uint8_t* p0 = data + static_cast<std::size_t>(r) * perPlane * 4;
        const std::uint8_t* p1 = p0 + perPlane;
        const std::uint8_t* p2 = p1 + perPlane;
        const std::uint8_t* p3 = p2 + perPlane;
        for (int j = 0; j < last; ++j) {
            const std::uint64_t image =
                kPlane[0][p0[j]] | kPlane[1][p1[j]] | kPlane[2][p2[j]] | kPlane[3][p3[j]];
            std::uint64_t screen;
            std::memcpy(&screen, dst + 8 * j, 8);
            screen = combine<C>(screen, image, kLowNibbles);
            std::memcpy(dst + 8 * j, &screen, 8);
        }
        const std::uint64_t image =
            kPlane[0][p0[last]] | kPlane[1][p1[last]] | kPlane[2][p2[last]] | kPlane[3][p3[last]];
        std::uint64_t screen = 0;
        std::memcpy(&screen, dst + 8 * last, static_cast<std::size_t>(tail));
        screen = combine<C>(screen, image, kLowNibbles);
        std::memcpy(dst + 8 * last, &screen, static_cast<std::size_t>(tail));
    }
}

template <Combine C>
void drawBytes(const Surface& s, std::int64_t x, std::int64_t y, int w, int h,
               const std::uint8_t* data) {
    for (int r = 0; r < h; ++r) {
        std::uint8_t* dst = s.at(x, y + r);
        const std::uint8_t* src = data + static_cast<std::size_t>(r) * w;
        if constexpr (C == Combine::Replace) {
            std::memcpy(dst, src, static_cast<std::size_t>(w));
        } else {
            for (int i = 0; i < w; ++i) {
                dst[i] = combine<C, std::uint8_t>(dst[i], src[i], 0xFF);
            }
        }
    }
}

template <Combine C>
void drawImageAs(const Surface& s, std::int64_t x, std::int64_t y, int w, int h,
                 const std::uint8_t* data) {
    if (s.sixteen) {
        drawPlanes<C>(s, x, y, w, h, data);
    } else {
        drawBytes<C>(s, x, y, w, h, data);
    }
}

void capturePlanes(const Surface& s, std::int64_t x, std::int64_t y, int w, int h,
                   std::uint8_t* data) {
    const int perPlane = (w + 7) / 8;
    for (int r = 0; r < h; ++r) {
        const std::uint8_t* src = s.at(x, y + r);
        std::uint8_t* out = data + static_cast<std::size_t>(r) * perPlane * 4;
        for (int j = 0; j < perPlane; ++j) {
            std::uint8_t px[8] = {};
            std::memcpy(px, src + 8 * j, static_cast<std::size_t>(std::min(8, w - 8 * j)));
            unsigned planes[4] = {};
            for (int i = 0; i < 8; ++i) {
                for (int p = 0; p < 4; ++p) planes[p] |= ((px[i] >> p) & 1u) << (7 - i);
            }
            for (int p = 0; p < 4; ++p)
                out[p * perPlane + j] = static_cast<std::uint8_t>(planes[p]);
        }
    }
}

// --- flood fill ------------------------------------------------------------

struct Seed {
    int x;
    int y;
    int parentY;  // the row of the run that planted this seed (-1: none)
    int parentLeft;
    int parentRight;
};

std::vector<Seed> seeds;
std::vector<Point> outline;

// Plants a seed for every stretch of non-border pixels of row y within
// [left, right].
void plantSeeds(const Surface& s, int y, int left, int right, std::uint8_t border, const Seed& from,
                int runLeft, int runRight) {
    const std::uint8_t* row = s.at(0, y);
    int i = left;
    while (i <= right) {
        while (i <= right && row[i] == border) ++i;
        if (i > right) return;
        seeds.push_back({i, y, from.y, runLeft, runRight});
        const void* stop = std::memchr(row + i, border, static_cast<std::size_t>(right - i + 1));
        if (stop == nullptr) return;
        i = static_cast<int>(static_cast<const std::uint8_t*>(stop) - row) + 1;
    }
}

}  // namespace

void setPixel(double x, double y, std::int16_t colour) {
    enter(cost::step());
    const Surface s = surface();
    plot(s, coord(x), coord(y), colourNumber(colour, s));
    charge(cost::pixel());
    touchFrame();
}

void setPixel(double x, double y) {
    enter(cost::step());
    const Surface s = surface();
    plot(s, coord(x), coord(y), colourNumber(detail::screenState().foreground, s));
    charge(cost::pixel());
    touchFrame();
}

// A vertical line is walked from its upper end.
void drawLine(double x1, double y1, double x2, double y2, std::int16_t colour,
              std::optional<std::uint16_t> style) {
    enter(cost::step());
    const Surface s = surface();
    std::int64_t ax = coord(x1);
    std::int64_t ay = coord(y1);
    std::int64_t bx = coord(x2);
    std::int64_t by = coord(y2);
    if (ax > bx || (ax == bx && ay > by)) {
        std::swap(ax, bx);
        std::swap(ay, by);
    }
    const std::int64_t visited =
        walkLine(s, ax, ay, bx, by, colourNumber(colour, s), style.value_or(0xFFFF));
    charge(cost::pixel() * visited);
    touchFrame();
}

void drawBox(double x1, double y1, double x2, double y2, std::int16_t colour) {
    enter(cost::step());
    const Surface s = surface();
    const std::uint8_t c = colourNumber(colour, s);
    auto [left, right] = ordered(coord(x1), coord(x2));
    auto [top, bottom] = ordered(coord(y1), coord(y2));
    std::int64_t count = 0;
    const std::int64_t l = std::max<std::int64_t>(left, 0);
    const std::int64_t r = std::min<std::int64_t>(right, s.width - 1);
    for (std::int64_t y : {top, bottom}) {
        if (y < 0 || y >= s.height || l > r) continue;
        std::memset(s.at(l, y), c, static_cast<std::size_t>(r - l + 1));
        count += r - l + 1;
        if (bottom == top) break;
    }
    const std::int64_t t = std::max<std::int64_t>(top + 1, 0);
    const std::int64_t b = std::min<std::int64_t>(bottom - 1, s.height - 1);
    for (std::int64_t x : {left, right}) {
        if (x < 0 || x >= s.width) continue;
        for (std::int64_t y = t; y <= b; ++y) *s.at(x, y) = c;
        count += std::max<std::int64_t>(0, b - t + 1);
        if (right == left) break;
    }
    charge(cost::pixel() * count);
    touchFrame();
}

void fillBox(double x1, double y1, double x2, double y2, std::int16_t colour) {
    enter(cost::step());
    const Surface s = surface();
    const std::uint8_t c = colourNumber(colour, s);
    auto [left, right] = ordered(coord(x1), coord(x2));
    auto [top, bottom] = ordered(coord(y1), coord(y2));
    left = std::max<std::int64_t>(left, 0);
    right = std::min<std::int64_t>(right, s.width - 1);
    top = std::max<std::int64_t>(top, 0);
    bottom = std::min<std::int64_t>(bottom, s.height - 1);
    std::int64_t count = 0;
    if (left <= right && top <= bottom) {
        const auto w = static_cast<std::size_t>(right - left + 1);
        for (std::int64_t y = top; y <= bottom; ++y) std::memset(s.at(left, y), c, w);
        count = static_cast<std::int64_t>(w) * (bottom - top + 1);
    }
    charge(cost::blockPixel() * count);
    touchFrame();
}

// An arc is the part of the outline whose pixels lie, seen from the centre,
// between the start and the end direction (counter-clockwise, y up), each end
// widened by half a pixel so that the pixel at the end point is drawn.
void drawCircle(double x, double y, double radius, std::int16_t colour, std::optional<double> start,
                std::optional<double> end, std::optional<double> aspect) {
    enter(cost::step());
    const Surface s = surface();
    if (!(radius >= 0.0)) raiseError(5, "negative radius");
    if ((start && !angleInRange(*start)) || (end && !angleInRange(*end))) {
        raiseError(5, "angle outside 0 to 2 pi");
    }
    if (aspect && !(*aspect >= 0.0)) raiseError(5, "negative aspect");
    const double r = roundHalfEven(radius);
    if (r > 32767.0) raiseError(6, "radius out of range");
    const std::uint8_t c = colourNumber(colour, s);
    const std::int64_t cx = coord(x);
    const std::int64_t cy = coord(y);
    // Both semi-axes are whole pixels: the radius, and the radius times (or
    // divided by) the aspect, rounded. The ships' outlines are closed for
    // their fills with this rule (the player's neck meets the lower hull).
    double across = r;
    double up = r;
    if (aspect && *aspect < 1.0) up = r * *aspect;
    if (aspect && *aspect > 1.0) across = r / *aspect;
    const int a = static_cast<int>(roundHalfEven(across));
    const int b = static_cast<int>(roundHalfEven(up));
    ellipseQuadrant(a, b, outline);

    const bool arc = start.has_value() || end.has_value();
    const double from = start.value_or(0.0);
    const double to = end.value_or(kTwoPi);
    const double slack = 0.5 / std::max({a, b, 1});
    auto onArc = [&](int dx, int dy) {
        // Our own arc tangent: which pixel is on the arc must not depend on
        // the system's mathematics library.
        double t = host::portable::arcTangent2(static_cast<double>(dy), static_cast<double>(dx));
        if (t < 0.0) t += kTwoPi;
        if (from > to) return t >= from - slack || t <= to + slack;  // through 0
        auto within = [&](double u) { return u >= from - slack && u <= to + slack; };
        return within(t) || within(t + kTwoPi) || within(t - kTwoPi);
    };

    std::int64_t count = 0;
    for (const Point& p : outline) {
        for (int sx : {1, -1}) {
            for (int sy : {1, -1}) {
                if ((sx < 0 && p.x == 0) || (sy < 0 && p.y == 0)) continue;
                const int dx = sx * p.x;
                const int dy = sy * p.y;
                if (arc && !onArc(dx, dy)) continue;
                const std::int64_t px = cx + dx;
                const std::int64_t py = cy - dy;
                if (!s.contains(px, py)) continue;
                *s.at(px, py) = c;
                ++count;
            }
        }
    }
    charge(cost::pixel() * count);
    touchFrame();
}

// Scan-line fill. A seed grows to the run between the border pixels (or the
// screen edges) left and right of it; if that changed any pixel, the run
// seeds the rows above and below. A run that was all fill colour already
// seeds nothing. The part of the row a run came from that its parent run
// covers is not seeded again: the parent has just painted it.
void floodFill(double x, double y, std::int16_t fill, std::int16_t border) {
    enter(cost::step());
    const Surface s = surface();
    const std::uint8_t f = colourNumber(fill, s);
    const std::uint8_t b = colourNumber(border, s);
    const std::int64_t sx = coord(x);
    const std::int64_t sy = coord(y);
    std::int64_t painted = 0;
    if (s.contains(sx, sy) && *s.at(sx, sy) != b) {
        seeds.clear();
        seeds.push_back({static_cast<int>(sx), static_cast<int>(sy), -1, 0, -1});
        while (!seeds.empty()) {
            const Seed seed = seeds.back();
            seeds.pop_back();
            std::uint8_t* row = s.at(0, seed.y);
            if (row[seed.x] == b) continue;
            // The border to the left, looked for from the seed outwards.
            const std::uint8_t* l = row + seed.x;
            while (l != row && l[-1] != b) --l;
            const void* r =
                std::memchr(row + seed.x, b, static_cast<std::size_t>(s.width - seed.x));
            const int left = static_cast<int>(l - row);
            const int right =
                r ? static_cast<int>(static_cast<const std::uint8_t*>(r) - row) - 1 : s.width - 1;
            int changed = 0;
            for (int i = left; i <= right; ++i) changed += row[i] != f;
            if (changed == 0) continue;
            std::memset(row + left, f, static_cast<std::size_t>(right - left + 1));
            painted += right - left + 1;
            for (int ny : {seed.y - 1, seed.y + 1}) {
                if (ny < 0 || ny >= s.height) continue;
                if (ny == seed.parentY) {
                    plantSeeds(s, ny, left, std::min(right, seed.parentLeft - 1), b, seed, left,
                               right);
                    plantSeeds(s, ny, std::max(left, seed.parentRight + 1), right, b, seed, left,
                               right);
                } else {
                    plantSeeds(s, ny, left, right, b, seed, left, right);
                }
            }
        }
    }
    charge(cost::blockPixel() * painted);
    touchFrame();
}

// Only a rectangle wholly on the screen can be captured.
void captureImage(double x1, double y1, double x2, double y2, ImageBuffer& buffer) {
    enter(cost::step());
    const Surface s = surface();
    auto [left, right] = ordered(coord(x1), coord(x2));
    auto [top, bottom] = ordered(coord(y1), coord(y2));
    if (!s.contains(left, top) || !s.contains(right, bottom)) {
        raiseError(5, "capture rectangle off the screen");
    }
    const int w = static_cast<int>(right - left + 1);
    const int h = static_cast<int>(bottom - top + 1);
    if (imageWords(w, h, s.sixteen) > buffer.words.size()) {
        raiseError(5, "image buffer too small");
    }
    buffer.words[0] = static_cast<std::uint16_t>(w);
    buffer.words[1] = static_cast<std::uint16_t>(h);
    auto* data = reinterpret_cast<std::uint8_t*>(buffer.words.data()) + 4;
    if (s.sixteen) {
        capturePlanes(s, left, top, w, h, data);
    } else {
        for (int r = 0; r < h; ++r) {
            std::memcpy(data + static_cast<std::size_t>(r) * w, s.at(left, top + r),
                        static_cast<std::size_t>(w));
        }
    }
    charge(cost::blockPixel() * w * h);
    touchFrame();
}

// A buffer that holds no image (never captured, or a header its words cannot
// hold) is refused like an image off the screen.
void drawImage(double x, double y, const ImageBuffer& buffer, Combine mode) {
    enter(cost::step());
    const Surface s = surface();
    if (buffer.words.size() < 2) raiseError(5, "empty image buffer");
    const int w = buffer.words[0];
    const int h = buffer.words[1];
    if (w == 0 || h == 0 || imageWords(w, h, s.sixteen) > buffer.words.size()) {
        raiseError(5, "image buffer holds no image");
    }
    const std::int64_t ix = coord(x);
    const std::int64_t iy = coord(y);
    if (!s.contains(ix, iy) || !s.contains(ix + w - 1, iy + h - 1)) {
        raiseError(5, "image would not lie on the screen");
    }
    const auto* data = reinterpret_cast<const std::uint8_t*>(buffer.words.data()) + 4;
    switch (mode) {
        case Combine::Replace:
            drawImageAs<Combine::Replace>(s, ix, iy, w, h, data);
            break;
        case Combine::And:
            drawImageAs<Combine::And>(s, ix, iy, w, h, data);
            break;
        case Combine::Xor:
            drawImageAs<Combine::Xor>(s, ix, iy, w, h, data);
            break;
        case Combine::Or:
            drawImageAs<Combine::Or>(s, ix, iy, w, h, data);
            break;
        case Combine::InvertedReplace:
            drawImageAs<Combine::InvertedReplace>(s, ix, iy, w, h, data);
            break;
    }
    charge(cost::blockPixel() * w * h);
    touchFrame();
}

int pixelAt(int x, int y) {
    const host::Frame& f = frame();
    if (f.mode == 0 || x < 0 || y < 0 || x >= f.width || y >= f.height) return -1;
    return f.pixels[static_cast<std::size_t>(y) * f.width + x];
}

}  // namespace pc
