#pragma once
// Drawing in modes 12 and 13. Coordinates may be reals; they are rounded to
// the nearest integer, halves to even. A drawing call in mode 0 is error 5.
#include <cstdint>
#include <optional>
#include <vector>

namespace pc {

// A captured screen rectangle. The game creates each with its capacity in
// 16-bit words and never looks inside.
struct ImageBuffer {
    ImageBuffer() = default;
    explicit ImageBuffer(std::size_t capacityWords) : words(capacityWords, 0) {}
    std::vector<std::uint16_t> words;
};

enum class Combine { Replace, And, Xor, Or, InvertedReplace };

void setPixel(double x, double y, std::int16_t colour);
void setPixel(double x, double y);  // in the current foreground colour
void drawLine(double x1, double y1, double x2, double y2, std::int16_t colour,
              std::optional<std::uint16_t> style = std::nullopt);
void drawBox(double x1, double y1, double x2, double y2, std::int16_t colour);
void fillBox(double x1, double y1, double x2, double y2, std::int16_t colour);
void drawCircle(double x, double y, double radius, std::int16_t colour,
                std::optional<double> start = std::nullopt,
                std::optional<double> end = std::nullopt,
                std::optional<double> aspect = std::nullopt);
void floodFill(double x, double y, std::int16_t fill, std::int16_t border);
void captureImage(double x1, double y1, double x2, double y2, ImageBuffer& buffer);
void drawImage(double x, double y, const ImageBuffer& buffer, Combine combine);

// The colour number at (x, y), or -1 off the screen (for tests and the game's
// own test card; the game itself never reads the screen).
int pixelAt(int x, int y);

}  // namespace pc
