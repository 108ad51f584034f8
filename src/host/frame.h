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

// The keyboard's side of the PC, as a host may show it: the lock lights, a
// pause holding the machine, the command shell having the keys.
struct KeyboardLights {
    bool capsLock = false;
    bool numLock = false;
    bool paused = false;
    bool shell = false;

    bool operator==(const KeyboardLights&) const = default;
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
    KeyboardLights keyboard;       // as it stands when handed to the host; not in `generation`
};

}  // namespace host
