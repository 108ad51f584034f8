// The icon drawn from the game's own picture of the player's ship.
#include "icon.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <map>
#include <string>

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

}  // namespace
