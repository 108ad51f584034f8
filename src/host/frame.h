#pragma once
// The screen as memory: what the VGA card holds, and what a host shows.
#include <array>
#include <cstdint>
#include <vector>

namespace host {

struct Cell {
    std::uint8_t ch = ' ';          // code page 437
    std::uint8_t attribute = 0x07;  // low nibble foreground, high nibble background
};

struct Frame {
    int mode = 0;   // 12, 13 or 0
    int width = 0;  // pixels in the graphics modes (640 or 320), 0 in text mode
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width x height colour numbers, row-major
    static constexpr int kTextColumns = 80;
    static constexpr int kTextRows = 25;
    std::array<Cell, kTextColumns * kTextRows> cells{};  // mode 0 only
    int cursorRow = 1;  // 1-based, mode 0: where the hardware cursor blinks
    int cursorColumn = 1;
    bool cursorVisible = false;
    std::uint64_t generation = 0;  // bumped by every change; a host presents when it moved
};

}  // namespace host
