#pragma once
// The system's packaged console fonts (Debian's console-data), read at start:
// code page 437 in 8 x 16 (modes 12 and 0) and 8 x 8 (mode 13).
#include <array>
#include <cstdint>

namespace host {

struct Font {
    int height = 0;  // 16 or 8; every glyph is 8 wide
    std::array<std::uint8_t, 256 * 16>
        rows{};  // glyph c, row r: rows[c * height + r], bit 7 = leftmost pixel
    const std::uint8_t* glyph(std::uint8_t c) const {
        return &rows[static_cast<std::size_t>(c) * height];
    }
};

// Loaded on first use. A missing font file ends the program with a one-line
// message naming the package (exit status 1).
const Font& font8x16();
const Font& font8x8();

}  // namespace host
