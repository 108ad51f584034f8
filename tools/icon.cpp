#include "icon.h"

#include <png.h>

#include <algorithm>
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

void writeRgbaPng(const std::string& path, const RgbaImage& image) {
    std::vector<png_byte> bytes;
    bytes.reserve(image.rgba.size() * 4);
    for (std::uint32_t p : image.rgba)
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<png_byte>(p >> shift));
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&png, path.c_str(), 0, bytes.data(), 0, nullptr))
        throw std::runtime_error(path + ": " + png.message);
}

}  // namespace icon
