// Screen memory to RGB, the same for the window and for PNG capture.
#include "host/render.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "host/font.h"

namespace host {
namespace {

// The card's DAC holds six bits per component; 0-63 spread to 0-255.
constexpr std::uint32_t dac(int r, int g, int b) {
    // The top two bits are repeated at the bottom so that both ends of the range are reached: 63
    // gives 252 | 3 = 255, 42 gives 168 | 2 = 170, and 0 stays 0.
    auto wide = [](int v) { return static_cast<std::uint32_t>(v << 2 | v >> 4); };
    return wide(r) << 16 | wide(g) << 8 | wide(b);
}

// The default palette the VGA BIOS loads: the 16 EGA colours, 16 greys, then
// nine rings of 24 hues (three brightnesses, each at high, middle and low
// saturation) and eight blacks.
constexpr std::array<std::uint32_t, 256> kPalette = [] {
    // Zeroed here; the entries after the last ring are not assigned again.
    std::array<std::uint32_t, 256> p{};
    constexpr int ega[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    for (int i = 0; i < 16; ++i) p[i] = dac(ega[i][0], ega[i][1], ega[i][2]);
    constexpr int greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    for (int i = 0; i < 16; ++i) p[16 + i] = dac(greys[i], greys[i], greys[i]);
    // One row for each ring, its five levels rising from the weakest component to the strongest.
    // The closer the first level is to the last, the paler the ring.
    constexpr int levels[9][5] = {{0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
                                  {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
                                  {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
    // Around the hue circle from blue through magenta, red, yellow, green and
    // cyan back towards blue: which of the five levels each component takes.
    constexpr int red[24] = {0, 1, 2, 3, 4, 4, 4, 4, 4, 4, 4, 4,
                             4, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    constexpr int green[24] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3,
                               4, 4, 4, 4, 4, 4, 4, 4, 4, 3, 2, 1};
    constexpr int blue[24] = {4, 4, 4, 4, 4, 3, 2, 1, 0, 0, 0, 0,
                              0, 0, 0, 0, 0, 1, 2, 3, 4, 4, 4, 4};
    for (int ring = 0; ring < 9; ++ring) {
        for (int h = 0; h < 24; ++h) {
            const int* l = levels[ring];
            // Entry 36 is ring 0, hue 4: red and blue take level 4 and green level 0, so dac(63,
            // 0, 63) gives 0xFF00FF. The last entry written is 32 + 8 * 24 + 23 = 247.
            p[32 + ring * 24 + h] = dac(l[red[h]], l[green[h]], l[blue[h]]);
        }
    }
    return p;  // 248-255 stay black
}();

// The text-mode cursor: an underline over the last two rows of the cell.
constexpr int kCursorFirstRow = 14;

void renderText(const Frame& frame, Image& out) {
    constexpr int kCellWidth = 8;
    constexpr int kCellHeight = 16;
    out.width = Frame::kTextColumns * kCellWidth;
    out.height = Frame::kTextRows * kCellHeight;
    // Old contents need no clearing, since the loops below write every pixel.
    out.rgb.resize(static_cast<std::size_t>(out.width) * out.height);
    const Font& font = font8x16();
    for (int row = 0; row < Frame::kTextRows; ++row) {
        for (int col = 0; col < Frame::kTextColumns; ++col) {
            const Cell& cell =
                frame.cells[static_cast<std::size_t>(row * Frame::kTextColumns + col)];
            // The low four bits choose the foreground and the bits above them the background: 0x1E
            // is colour 14 on colour 1.
            const std::uint32_t fg = kPalette[cell.attribute & 0x0F];
            const std::uint32_t bg = kPalette[cell.attribute >> 4];
            // The frame counts cursor positions from 1, the loops from 0.
            const bool cursor =
                frame.cursorVisible && frame.cursorRow == row + 1 && frame.cursorColumn == col + 1;
            const std::uint8_t* glyph = font.glyph(cell.ch);
            for (int r = 0; r < kCellHeight; ++r) {
                // All eight bits set draw the cursor rows solid in the cell's own foreground
                // colour, replacing the glyph there.
                const unsigned bits = cursor && r >= kCursorFirstRow ? 0xFFu : glyph[r];
                std::uint32_t* dst =
                    &out.rgb[static_cast<std::size_t>(row * kCellHeight + r) * out.width +
                             static_cast<std::size_t>(col * kCellWidth)];
                // Bit 7 of a glyph row is its leftmost pixel.
                for (int i = 0; i < kCellWidth; ++i) dst[i] = (bits >> (7 - i)) & 1 ? fg : bg;
            }
        }
    }
}

}  // namespace

// The mask keeps the index inside the table for any int: 256 gives entry 0.
std::uint32_t vgaPaletteRgb(int colour) {
    return kPalette[static_cast<std::size_t>(colour) & 0xFF];
}

void renderFrame(const Frame& frame, Image& out) {
    if (frame.mode == 0) {
        renderText(frame, out);
        return;
    }
    out.width = frame.width;
    out.height = frame.height;
    // The size follows the pixel count, not width times height; writePng refuses an image in which
    // the two disagree.
    out.rgb.resize(frame.pixels.size());
    for (std::size_t i = 0; i < frame.pixels.size(); ++i) out.rgb[i] = kPalette[frame.pixels[i]];
}

}  // namespace host

namespace host {

// Finds the first and last rows that differ from shown_ and converts everything between them, so
// unchanged rows in the middle are converted too. The result is one contiguous band.
FrameRenderer::Rows FrameRenderer::update(const Frame& frame) {
    // Text mode has to be drawn whole because shown_ holds only pixels, not cells or the cursor.
    // The size tests also protect the row comparison below, which reads both buffers at the same
    // offsets.
    const bool whole = !valid_ || frame.mode != mode_ || frame.mode == 0 ||
                       image_.width != frame.width || image_.height != frame.height ||
                       shown_.size() != frame.pixels.size();
    if (whole) {
        renderFrame(frame, image_);
        shown_ = frame.pixels;
        mode_ = frame.mode;
        valid_ = true;
        return {0, image_.height};
    }
    const auto width = static_cast<std::size_t>(frame.width);
    auto rowDiffers = [&](int y) {
        const std::size_t at = static_cast<std::size_t>(y) * width;
        return std::memcmp(&frame.pixels[at], &shown_[at], width) != 0;
    };
    int first = 0;
    while (first < frame.height && !rowDiffers(first)) ++first;
    if (first == frame.height) return {};
    // Row `first` is known to differ, so this search needs no test beyond reaching it.
    int last = frame.height - 1;
    while (last > first && !rowDiffers(last)) --last;
    const std::size_t from = static_cast<std::size_t>(first) * width;
    // One past the last changed pixel. With a width of 320 and changes in rows 10 and 12, the
    // range is 3200 to 4160 and the result is {10, 3}.
    const std::size_t to = static_cast<std::size_t>(last + 1) * width;
    for (std::size_t i = from; i < to; ++i) image_.rgb[i] = kPalette[frame.pixels[i]];
    // shown_ must follow image_, or the next update would compare against an older screen and
    // could miss a row that changes back.
    std::copy(frame.pixels.begin() + static_cast<std::ptrdiff_t>(from),
              frame.pixels.begin() + static_cast<std::ptrdiff_t>(to),
              shown_.begin() + static_cast<std::ptrdiff_t>(from));
    return {first, last - first + 1};
}

}  // namespace host
