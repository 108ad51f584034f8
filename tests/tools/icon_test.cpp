// The icon: the game's own picture of the player's ship, and the ship drawn
// for the small sizes, on a dark disc of space.
#include "icon.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/render.h"

namespace {

std::uint32_t opaque(int colour) {
    return host::vgaPaletteRgb(colour) << 8 | 0xFF;
}

TEST(Icon, ShipPictureIsTheShipCutOutOfTheBlack) {
    const icon::RgbaImage ship = icon::shipPicture();
    // A side view: far wider than high, cropped to what was drawn.
    EXPECT_GT(ship.width, 2 * ship.height);
    EXPECT_GT(ship.height, 20);
    std::map<std::uint32_t, int> counts;
    for (std::uint32_t p : ship.rgba) ++counts[p];
    EXPECT_EQ(ship.rgba.front(), 0u) << "the corner is outside the ship";
    EXPECT_EQ(ship.rgba.back(), 0u);
    int mostCommonOpaque = 0;
    std::uint32_t colour = 0;
    for (auto [c, n] : counts)
        if ((c & 0xFF) != 0 && n > mostCommonOpaque) mostCommonOpaque = n, colour = c;
    EXPECT_EQ(colour, opaque(15)) << "the hull is white";
    EXPECT_GT(counts[opaque(11)], 0) << "the light-cyan stripe";
    EXPECT_GT(counts[opaque(12)], 0) << "the red dome and tip";
    EXPECT_GT(counts[opaque(0)], 0) << "black inside the picture stays black";
    // Every row and column of the crop holds some of the ship.
    for (int y = 0; y < ship.height; ++y) {
        int row = 0;
        for (int x = 0; x < ship.width; ++x) row += (ship.rgba[y * ship.width + x] & 0xFF) != 0;
        EXPECT_GT(row, 0) << "row " << y;
    }
}

// Scaling by area keeps the covered area and the colours; the PNG keeps
// every byte.
TEST(Icon, SquareIconKeepsAreaColourAndCentreThroughThePng) {
    icon::RgbaImage bar;
    bar.width = 40;
    bar.height = 10;
    bar.rgba.assign(400, opaque(14));
    for (const int size : {16, 64, 100}) {
        const icon::RgbaImage square = icon::squareIcon(bar, size);
        ASSERT_EQ(square.width, size);
        ASSERT_EQ(square.height, size);
        double covered = 0;
        for (std::uint32_t p : square.rgba) {
            covered += (p & 0xFF) / 255.0;
            if ((p & 0xFF) != 0) {
                EXPECT_EQ(p >> 8, host::vgaPaletteRgb(14)) << size;
            }
        }
        const double scale = size / 40.0;
        EXPECT_NEAR(covered, 400 * scale * scale, 0.01 * 400 * scale * scale + size) << size;
        EXPECT_EQ(square.rgba[0], 0u) << "the top row is transparent";
        EXPECT_EQ(square.rgba[static_cast<std::size_t>(size / 2) * size + size / 2] & 0xFF, 0xFFu)
            << "the middle is covered";
    }

    const icon::RgbaImage ship = icon::squareIcon(icon::shipPicture(), 64);
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("marlovex_icon_" + std::to_string(::getpid()) + ".png"))
                                 .string();
    icon::writeRgbaPng(path, ship);
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&png, path.c_str())) << png.message;
    png.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> bytes(PNG_IMAGE_SIZE(png));
    ASSERT_TRUE(png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr)) << png.message;
    std::filesystem::remove(path);
    ASSERT_EQ(png.width, 64u);
    ASSERT_EQ(png.height, 64u);
    for (std::size_t i = 0; i < ship.rgba.size(); ++i) {
        const std::uint32_t p = static_cast<std::uint32_t>(bytes[4 * i]) << 24 |
                                static_cast<std::uint32_t>(bytes[4 * i + 1]) << 16 |
                                static_cast<std::uint32_t>(bytes[4 * i + 2]) << 8 |
                                bytes[4 * i + 3];
        ASSERT_EQ(p, ship.rgba[i]) << "pixel " << i;
    }
}

std::uint32_t alphaOf(std::uint32_t p) {
    return p & 0xFF;
}

double luminance(std::uint32_t rgb) {
    return 0.299 * (rgb >> 16 & 0xFF) + 0.587 * (rgb >> 8 & 0xFF) + 0.114 * (rgb & 0xFF);
}

icon::RgbaImage filled(int size, std::uint32_t rgba) {
    icon::RgbaImage image;
    image.width = image.height = size;
    image.rgba.assign(static_cast<std::size_t>(size) * size, rgba);
    return image;
}

TEST(Icon, OverLaysByAlpha) {
    struct Case {
        std::uint32_t bottom, top, expected;
    };
    const Case cases[] = {
        {0x102030FF, 0xA0B0C0FF, 0xA0B0C0FF},  // opaque hides what is below
        {0x102030FF, 0xA0B0C000, 0x102030FF},  // clear shows it
        {0x000000FF, 0xFFFFFF80, 0x808080FF},  // half white over black: grey
        {0x00000000, 0xFF000080, 0xFF000080},  // over nothing: itself
        {0x0000FF80, 0xFF000080, 0xAA0055C0},  // half over half: three quarters
    };
    for (const Case& c : cases) {
        icon::RgbaImage bottom = filled(2, c.bottom);
        icon::over(bottom, filled(2, c.top));
        for (std::uint32_t p : bottom.rgba) {
            for (int shift = 0; shift < 32; shift += 8)
                EXPECT_NEAR(static_cast<int>(p >> shift & 0xFF),
                            static_cast<int>(c.expected >> shift & 0xFF), 1)
                    << std::hex << c.bottom << " under " << c.top << " byte " << shift / 8;
        }
    }
    icon::RgbaImage small = filled(2, 0);
    EXPECT_THROW(icon::over(small, filled(3, 0)), std::invalid_argument);
}

// The icon composed over a panel of one colour, as a menu shows it.
std::vector<std::uint32_t> onPanel(const icon::RgbaImage& image, std::uint32_t panel) {
    icon::RgbaImage shown = filled(image.width, panel << 8 | 0xFF);
    icon::over(shown, image);
    std::vector<std::uint32_t> rgb;
    for (std::uint32_t p : shown.rgba) rgb.push_back(p >> 8);
    return rgb;
}

// What used to go wrong: a white ship on a clear square vanishes on a light
// panel. Every size must stand out of light and dark panels by its edge, and
// the ship out of its disc.
TEST(Icon, EverySizeIsADarkDiscThatStandsOutOfLightAndDarkPanels) {
    const std::uint32_t panels[] = {0xFFFFFF, 0xE8E8E8, 0x2B2B2B, 0x000000};
    for (const int size : icon::kSizes) {
        SCOPED_TRACE("size " + std::to_string(size));
        const icon::RgbaImage image = icon::appIcon(size);
        ASSERT_EQ(image.width, size);
        ASSERT_EQ(image.height, size);
        EXPECT_EQ(alphaOf(image.at(0, 0)), 0u) << "a disc leaves the corners clear";
        EXPECT_EQ(alphaOf(image.at(size - 1, size - 1)), 0u);
        int opaque = 0;
        for (std::uint32_t p : image.rgba) opaque += alphaOf(p) >= 0x80;
        EXPECT_GT(opaque, 0.7 * size * size) << "the disc fills the square";

        // The outline: opaque pixels with a clear-ish neighbour.
        std::vector<std::size_t> edge;
        for (int y = 1; y + 1 < size; ++y)
            for (int x = 1; x + 1 < size; ++x) {
                if (alphaOf(image.at(x, y)) < 0x80) continue;
                const bool outer =
                    alphaOf(image.at(x - 1, y)) < 0x80 || alphaOf(image.at(x + 1, y)) < 0x80 ||
                    alphaOf(image.at(x, y - 1)) < 0x80 || alphaOf(image.at(x, y + 1)) < 0x80;
                if (outer) edge.push_back(static_cast<std::size_t>(y) * size + x);
            }
        ASSERT_FALSE(edge.empty());
        for (const std::uint32_t panel : panels) {
            const std::vector<std::uint32_t> shown = onPanel(image, panel);
            double difference = 0;
            for (std::size_t i : edge)
                difference += std::abs(luminance(shown[i]) - luminance(panel));
            EXPECT_GT(difference / edge.size(), 50)
                << "outline lost on panel " << std::hex << panel;
        }

        // The ship: whatever it changed of the bare disc.
        const icon::RgbaImage disc = icon::spaceDisc(size);
        double shipLight = 0, discLight = 0;
        int shipPixels = 0, discPixels = 0;
        for (std::size_t i = 0; i < image.rgba.size(); ++i) {
            if (alphaOf(disc.rgba[i]) != 0xFF) continue;
            if (image.rgba[i] != disc.rgba[i]) {
                shipLight += luminance(image.rgba[i] >> 8), ++shipPixels;
            } else {
                discLight += luminance(disc.rgba[i] >> 8), ++discPixels;
            }
        }
        ASSERT_GT(shipPixels, 0);
        EXPECT_GT(shipPixels, 0.05 * size * size) << "the ship is big enough to see";
        EXPECT_GT(shipLight / shipPixels - discLight / discPixels, 120)
            << "the ship is light on the dark disc";
    }
}

int colourNumber(std::uint32_t rgb) {
    for (int c = 0; c < 16; ++c)
        if (host::vgaPaletteRgb(c) == rgb) return c;
    return -1;
}

// The small sizes are drawn on the pixel grid, not scaled down: nothing
// blended, the parts joined in one piece, within the disc, across the same
// columns as the game's picture at that size, and the colours that are big
// enough to see kept.
TEST(Icon, SmallSizesAreDrawnCrispOnTheGridWithTheShipsOutline) {
    for (const int size : icon::kSizes) {
        if (size > icon::kLargestDrawnSize) continue;
        SCOPED_TRACE("size " + std::to_string(size));
        const icon::RgbaImage ship = icon::drawnShip(size);
        const icon::RgbaImage disc = icon::spaceDisc(size);
        std::set<int> colours;
        std::vector<bool> mask(ship.rgba.size(), false);
        for (std::size_t i = 0; i < ship.rgba.size(); ++i) {
            const std::uint32_t a = alphaOf(ship.rgba[i]);
            ASSERT_TRUE(a == 0 || a == 0xFF) << "blended pixel " << i;
            if (a == 0) continue;
            const int colour = colourNumber(ship.rgba[i] >> 8);
            ASSERT_GE(colour, 0) << "pixel " << i << " is no palette colour";
            colours.insert(colour);
            mask[i] = true;
            EXPECT_EQ(alphaOf(disc.rgba[i]), 0xFFu) << "pixel " << i << " is off the disc";
        }
        EXPECT_TRUE(colours.count(15)) << "the white hull";
        EXPECT_TRUE(colours.count(11)) << "the light-cyan bar";
        if (size >= 22) {
            EXPECT_TRUE(colours.count(12)) << "the red dome";
        }

        // One piece: a flood over 4-neighbours reaches every pixel.
        const std::size_t first =
            static_cast<std::size_t>(std::find(mask.begin(), mask.end(), true) - mask.begin());
        ASSERT_LT(first, mask.size());
        std::vector<bool> seen(mask.size(), false);
        std::vector<std::size_t> todo{first};
        seen[first] = true;
        while (!todo.empty()) {
            const std::size_t i = todo.back();
            todo.pop_back();
            const int x = static_cast<int>(i % size), y = static_cast<int>(i / size);
            const std::pair<int, int> steps[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            for (const auto& [dx, dy] : steps) {
                const int nx = x + dx, ny = y + dy;
                if (nx < 0 || ny < 0 || nx >= size || ny >= size) continue;
                const std::size_t n = static_cast<std::size_t>(ny) * size + nx;
                if (mask[n] && !seen[n]) seen[n] = true, todo.push_back(n);
            }
        }
        EXPECT_EQ(seen, mask) << "the ship falls apart";

        // The outline across: the columns the game's own picture covers by
        // at least a third when scaled into the same span, give or take the
        // end column of a rounded part.
        const int span = static_cast<int>(std::lround(size * 0.875));
        const icon::RgbaImage picture = icon::squareIcon(icon::shipPicture(), span);
        const int offset = (size - span) / 2;
        int mismatched = 0;
        for (int x = 0; x < span; ++x) {
            double cover = 0;
            for (int y = 0; y < span; ++y) cover += alphaOf(picture.at(x, y)) / 255.0;
            bool drawn = false;
            for (int y = 0; y < size; ++y)
                drawn = drawn || mask[static_cast<std::size_t>(y) * size + x + offset];
            if (cover >= 1.0 / 3 && !drawn) ADD_FAILURE() << "column " << x + offset << " lost";
            mismatched += drawn != (cover > 0);
        }
        EXPECT_LE(mismatched, 2) << "the drawn ship is wider or narrower than the game's";
    }
}

}  // namespace
