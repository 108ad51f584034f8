#include "host/sdl/window_scaler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace host {
namespace {

// A picture whose every pixel differs from its neighbours.
Image pattern(Size size) {
    Image image{size.width, size.height, {}};
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
            image.rgb.push_back(static_cast<std::uint32_t>((x * 37) & 0xFF) << 16 |
                                static_cast<std::uint32_t>((y * 53) & 0xFF) << 8 |
                                static_cast<std::uint32_t>((x + y) * 11 & 0xFF));
    return image;
}

// The window's pixels, with a row pitch wider than the row.
struct Window {
    explicit Window(Size size)
        : width(size.width),
          height(size.height),
          pixels(static_cast<std::size_t>(size.width + 3) * size.height, 0xDEADBEEF) {}
    PixelTarget target() { return {pixels.data(), width, height, (width + 3) * 4}; }
    std::uint32_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * (width + 3) + x];
    }
    int width, height;
    std::vector<std::uint32_t> pixels;
};

struct ScaleCase {
    const char* what;
    Size window;
    Size picture;
    bool integerScaling;
};

const ScaleCase kCases[] = {
    {"mode 12 at its own size", {640, 480}, {640, 480}, false},
    {"mode 13 at 640 x 480: doubled, then fitted upright", {640, 480}, {320, 200}, false},
    {"the text mode at 1280 x 960", {1280, 960}, {640, 400}, false},
    {"mode 12 in a wide window, bars beside it", {1000, 480}, {640, 480}, false},
    {"mode 12 in an odd small window", {333, 517}, {640, 480}, false},
    {"mode 13 whole multiples only", {1024, 768}, {320, 200}, true},
};

class WindowScalerCases : public ::testing::TestWithParam<ScaleCase> {};

// Redrawing only the rows a change touched gives exactly the pixels of a
// whole redraw, and says which window rows those are.
TEST_P(WindowScalerCases, ABandOfRowsDrawsAsTheWholeWindowDoes) {
    const ScaleCase& c = GetParam();
    Image image = pattern(c.picture);
    WindowScaler scaler;
    EXPECT_TRUE(scaler.place(c.window, c.picture, c.integerScaling));
    EXPECT_FALSE(scaler.place(c.window, c.picture, c.integerScaling));
    Window banded(c.window);
    scaler.drawAll(image, banded.target());
    // The picture changes in rows 40 to 49; the window redraws only them.
    for (int y = 40; y < 50; ++y)
        for (int x = 0; x < image.width; ++x)
            image.rgb[static_cast<std::size_t>(y) * image.width + x] ^= 0x808080;
    const Window before = banded;
    const RowBand band = scaler.drawRows(image, 40, 10, banded.target());
    Window whole(c.window);
    scaler.drawAll(image, whole.target());
    ASSERT_GT(band.count, 0);
    for (int y = 0; y < c.window.height; ++y) {
        const bool inBand = y >= band.first && y < band.first + band.count;
        int differs = 0;
        for (int x = 0; x < c.window.width; ++x) {
            ASSERT_EQ(banded.at(x, y), whole.at(x, y)) << c.what << " at " << x << "," << y;
            differs += before.at(x, y) != whole.at(x, y);
        }
        // Outside the band nothing had to change.
        if (!inBand) {
            EXPECT_EQ(differs, 0) << c.what << " row " << y;
        }
    }
    // The pitch's spare words are never written.
    for (int y = 0; y < c.window.height; ++y)
        EXPECT_EQ(whole.pixels[static_cast<std::size_t>(y) * (c.window.width + 3) + c.window.width],
                  0xDEADBEEFu);
}

// Where the picture goes and what lies around it.
TEST_P(WindowScalerCases, PicturePlacedAsTheScreenIsPlacedWithBlackAround) {
    const ScaleCase& c = GetParam();
    const Image image = pattern(c.picture);
    WindowScaler scaler;
    scaler.place(c.window, c.picture, c.integerScaling);
    const Placement p = scaler.placement();
    EXPECT_EQ(p, placeScreen(c.window, c.picture, c.integerScaling));
    Window window(c.window);
    scaler.drawAll(image, window.target());
    for (int y = 0; y < c.window.height; ++y)
        for (int x = 0; x < c.window.width; ++x) {
            const bool inside = x >= p.x && x < p.x + p.width && y >= p.y && y < p.y + p.height;
            if (!inside) {
                ASSERT_EQ(window.at(x, y), 0u) << c.what << " at " << x << "," << y;
            }
        }
    // The picture's corners sit in the window's corners of the placement
    // (enlarged, the outermost pixels stay as they are).
    if (p.width < c.picture.width || p.height < c.picture.height) return;
    EXPECT_EQ(window.at(p.x, p.y), image.rgb.front()) << c.what;
    EXPECT_EQ(window.at(p.x + p.width - 1, p.y + p.height - 1), image.rgb.back()) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Placements, WindowScalerCases, ::testing::ValuesIn(kCases));

// Sharp: whole multiples repeat each pixel, and where a fit follows, a
// window pixel is never more than a blend of two neighbouring picture
// pixels a way.
TEST(WindowScaler, WholeMultiplesRepeatPixelsAndAFitBlendsNeighboursOnly) {
    const Image image = pattern({320, 200});
    WindowScaler scaler;
    scaler.place({960, 600}, {320, 200}, true);  // 3 x 3
    ASSERT_EQ(scaler.placement().prescaleX, 3);
    Window window({960, 600});
    scaler.drawAll(image, window.target());
    const Placement p = scaler.placement();
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            ASSERT_EQ(window.at(p.x + x, p.y + y),
                      image.rgb[static_cast<std::size_t>(y / 3) * 320 + x / 3]);

    // Mode 13 at 640 x 480: columns exactly doubled, rows 2.4 times: a window
    // row between two picture rows takes its colour from those two only.
    scaler.place({640, 480}, {320, 200}, false);
    Window fitted({640, 480});
    scaler.drawAll(image, fitted.target());
    for (int y = 0; y < 480; ++y) {
        const int near = y * 200 / 480;
        for (int x = 0; x < 640; x += 7) {
            const std::uint32_t got = fitted.at(x, y);
            const auto channel = [](std::uint32_t c, int s) { return (c >> s) & 0xFF; };
            for (int s : {0, 8, 16}) {
                std::uint32_t lo = 255, hi = 0;
                for (int r = std::max(near - 1, 0); r <= std::min(near + 1, 199); ++r) {
                    const std::uint32_t v = channel(image.rgb[std::size_t(r) * 320 + x / 2], s);
                    lo = std::min(lo, v);
                    hi = std::max(hi, v);
                }
                ASSERT_GE(channel(got, s), lo) << x << "," << y;
                ASSERT_LE(channel(got, s), hi) << x << "," << y;
            }
        }
    }
}

}  // namespace
}  // namespace host
