#pragma once
// The VGA screen: modes 12 (640 x 480, 16 colours, 80 x 30 text grid of
// 8 x 16 cells), 13 (320 x 200, 256 colours, 40 x 25 grid of 8 x 8 cells) and
// 0 (80 x 25 text). Texts are code page 437 bytes (see cp437()).
#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

// Converts the game's UTF-8 texts to code page 437 bytes.
std::string cp437(std::string_view utf8);
// The other way: code page 437 bytes as the UTF-8 of the characters they show.
std::string utf8FromCp437(std::string_view bytes);

enum class Ending { Newline, None, NextZone };

void setScreenMode(std::int16_t mode, std::int16_t colourSwitch = 1);
void setTextWidth(std::int16_t columns);
void clearScreen();
void setTextColor(std::int16_t foreground);
void setTextColor(std::int16_t foreground, std::int16_t background);
void locateCursor(std::int16_t row, std::int16_t column);

// `text` is code page 437 bytes.
void printText(std::string_view text, Ending ending = Ending::Newline);
void printText(std::int16_t number, Ending ending = Ending::Newline);
void printText(std::int32_t number, Ending ending = Ending::Newline);

// Pictures "###.#%", "#,###,###", "###,###,###"; always ends the line.
void printUsing(std::string_view picture, std::int32_t number);
void printUsing(std::string_view picture, float number);

// What printUsing writes, without writing it (the text formatter itself).
std::string formatUsing(std::string_view picture, double number);

// The current mode, and the text cursor (1-based).
std::int16_t screenMode();
std::int16_t cursorRow();
std::int16_t cursorColumn();

// The 256-colour VGA default palette as 0xRRGGBB (modes 12 and 0 use 0-15).
std::uint32_t paletteRgb(int colour);

}  // namespace pc
