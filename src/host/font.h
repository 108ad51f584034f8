#pragma once
// The system's packaged console fonts (Debian's console-data), read at start:
// code page 437 in 8 x 16 (modes 12 and 0) and 8 x 8 (mode 13).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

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

// Where the console fonts are installed: console-data's folder on a POSIX
// system, consolefonts\ beside the program on Windows (font_place_posix.cpp,
// font_place_windows.cpp).
std::string consoleFontDirectory();

// A PSF version 1 font file (gzip-compressed or not), as read from disk.
struct PsfFont {
    int height = 0;
    int glyphCount = 0;                          // 256 or 512
    std::vector<std::uint8_t> bitmaps;           // glyphCount x height rows
    std::vector<std::vector<char32_t>> unicode;  // per glyph, when the file has a table
};

// Reads a PSF1 file. On failure returns false and says why in `error`.
bool readPsf1(const std::string& path, PsfFont& out, std::string& error);

}  // namespace host
