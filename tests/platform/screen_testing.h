#pragma once
// Reading the screen back in tests: the text of cells (by matching the
// glyphs painted in the graphics modes) and pixel counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "host/font.h"
#include "host/headless/headless_host.h"
#include "platform/draw.h"
#include "platform/error.h"
#include "platform/machine.h"
#include "platform/screen.h"

namespace screen_testing {

class ScreenTest : public ::testing::Test {
  protected:
    void SetUp() override { pc::resetMachine(host); }
    host::HeadlessHost host;
};

// The character shown in a cell: in mode 0 the cell itself; in the graphics
// modes the glyph whose pixels the cell shows (a blank cell reads as ' ').
inline char cellChar(int row, int column) {
    const host::Frame& f = pc::frame();
    if (f.mode == 0) return static_cast<char>(f.cells[(row - 1) * 80 + column - 1].ch);
    const host::Font& font = f.mode == 12 ? host::font8x16() : host::font8x8();
    std::uint8_t rows[16] = {};
    for (int r = 0; r < font.height; ++r) {
        for (int i = 0; i < 8; ++i) {
            if (pc::pixelAt((column - 1) * 8 + i, (row - 1) * font.height + r) != 0) {
                rows[r] |= static_cast<std::uint8_t>(0x80 >> i);
            }
        }
    }
    bool blank = true;
    for (int r = 0; r < font.height; ++r) blank = blank && rows[r] == 0;
    if (blank) return ' ';
    // Printable ASCII first, so a letter is never read as a look-alike.
    for (int pass = 0; pass < 2; ++pass) {
        for (int c = 0; c < 256; ++c) {
            if ((c >= 32 && c < 127) != (pass == 0)) continue;
            if (std::memcmp(font.glyph(static_cast<std::uint8_t>(c)), rows,
                            static_cast<std::size_t>(font.height)) == 0) {
                return static_cast<char>(c);
            }
        }
    }
    return '\x01';
}

inline std::string rowText(int row, int column, int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s += cellChar(row, column + i);
    return s;
}

// The error number an operation raises, or 0.
inline int errorOf(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const pc::Error& e) {
        return e.number;
    }
    return 0;
}

// Pixels of colour c in the rectangle, edges included (clipped to the screen).
inline int countColour(int c, int x1 = 0, int y1 = 0, int x2 = 639, int y2 = 479) {
    const host::Frame& f = pc::frame();
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, f.width - 1);
    y2 = std::min(y2, f.height - 1);
    int n = 0;
    for (int y = y1; y <= y2; ++y) {
        const std::uint8_t* row = f.pixels.data() + static_cast<std::size_t>(y) * f.width;
        for (int x = x1; x <= x2; ++x) n += row[x] == c;
    }
    return n;
}

}  // namespace screen_testing
