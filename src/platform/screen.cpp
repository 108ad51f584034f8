// The text side of the VGA screen: modes, colours, the text cursor, PRINT and
// PRINT USING. The drawing primitives live in draw.cpp.
#include "platform/screen.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "host/font.h"
#include "host/render.h"
#include "platform/costs.h"
#include "platform/devices.h"
#include "platform/error.h"
#include "platform/machine.h"
#include "platform/screen_state.h"

namespace pc {
namespace detail {

namespace {
ScreenState screen;
}  // namespace

ScreenState& screenState() {
    return screen;
}

int textRows() {
    return screen.mode == 12 ? 30 : 25;
}

int textColumns() {
    return screen.mode == 13 ? 40 : 80;
}

void resetScreen() {
    screen = ScreenState{};
    host::Frame& f = frame();
    f.mode = 0;
    f.width = 0;
    f.height = 0;
    f.pixels.clear();
    f.cells.fill(host::Cell{});
    f.cursorRow = 1;
    f.cursorColumn = 1;
    f.cursorVisible = false;
    touchFrame();
}

}  // namespace detail

namespace {

using detail::screen;

constexpr int kZoneWidth = 14;

// A glyph row (bit 7 = leftmost pixel) spread to eight bytes in memory order:
// 0xFF where the glyph has a pixel.
constexpr std::array<std::uint64_t, 256> kGlyphMask = [] {
    std::array<std::uint64_t, 256> t{};
    for (int b = 0; b < 256; ++b) {
        std::array<std::uint8_t, 8> bytes{};
        for (int i = 0; i < 8; ++i) bytes[i] = (b >> (7 - i)) & 1 ? 0xFF : 0x00;
        t[b] = std::bit_cast<std::uint64_t>(bytes);
    }
    return t;
}();

std::uint8_t textAttribute() {
    return static_cast<std::uint8_t>((screen.background & 0x0F) << 4 | (screen.foreground & 0x0F));
}

void mirrorCursor() {
    host::Frame& f = frame();
    f.cursorRow = screen.row;
    f.cursorColumn = std::min(screen.column, detail::textColumns());
}

Nanos cellCost() {
    return screen.mode == 0 ? cost::textCell() : cost::graphicsCell();
}

// Blanks the whole screen: black pixels, or blank cells in light grey on black.
void blankScreen() {
    host::Frame& f = frame();
    if (screen.mode == 0) {
        f.cells.fill(host::Cell{});
        charge(cost::textCell() * host::Frame::kTextColumns * host::Frame::kTextRows);
    } else {
        std::fill(f.pixels.begin(), f.pixels.end(), 0);
        charge(cost::blockPixel() * static_cast<Nanos>(f.pixels.size()));
    }
}

void homeCursor() {
    screen.row = 1;
    screen.column = 1;
    mirrorCursor();
}

// Writes one character cell at (row, column) in the current colours. In the
// graphics modes the whole cell is painted: the glyph in the text colour,
// the rest in colour 0.
void putCell(int row, int column, std::uint8_t ch) {
    host::Frame& f = frame();
    if (screen.mode == 0) {
        f.cells[static_cast<std::size_t>((row - 1) * host::Frame::kTextColumns + column - 1)] = {
            ch, textAttribute()};
        return;
    }
    const host::Font& font = screen.mode == 12 ? host::font8x16() : host::font8x8();
    const int h = font.height;
    const std::uint8_t* glyph = font.glyph(ch);
    std::uint8_t* base = f.pixels.data() + static_cast<std::size_t>((row - 1) * h) * f.width +
                         static_cast<std::size_t>((column - 1) * 8);
    const std::uint64_t ink = 0x0101010101010101ull * static_cast<std::uint8_t>(screen.foreground);
    for (int r = 0; r < h; ++r) {
        const std::uint64_t v = kGlyphMask[glyph[r]] & ink;
        std::memcpy(base + static_cast<std::size_t>(r) * f.width, &v, 8);
    }
}

// Moves every text row up by one; the new last row is blank.
void scrollUp() {
    host::Frame& f = frame();
    if (screen.mode == 0) {
        constexpr int kCols = host::Frame::kTextColumns;
        std::copy(f.cells.begin() + kCols, f.cells.end(), f.cells.begin());
        std::fill(f.cells.end() - kCols, f.cells.end(), host::Cell{' ', textAttribute()});
        charge(cost::textCell() * host::Frame::kTextColumns * host::Frame::kTextRows);
        return;
    }
    const std::size_t band = static_cast<std::size_t>(f.width) * (screen.mode == 12 ? 16 : 8);
    std::memmove(f.pixels.data(), f.pixels.data() + band, f.pixels.size() - band);
    std::fill(f.pixels.end() - static_cast<std::ptrdiff_t>(band), f.pixels.end(), 0);
    charge(cost::blockPixel() * static_cast<Nanos>(f.pixels.size()));
}

// A new line from the last row scrolls the text up, as the period PC did;
// the game itself never asks for that.
void nextRow() {
    screen.column = 1;
    if (screen.row < detail::textRows()) {
        ++screen.row;
    } else {
        scrollUp();
    }
}

// Writes one item (a text, or a number with its blanks) at the cursor and
// returns the number of cells written. An item that does not fit in the rest
// of the row starts on the next row, unless the cursor is in column 1
// already; an item longer than a whole row runs on into the next row.
int writeItem(std::string_view item) {
    const int columns = detail::textColumns();
    const int n = static_cast<int>(item.size());
    if (n > 0 && screen.column != 1 && screen.column + n - 1 > columns) nextRow();
    for (unsigned char ch : item) {
        if (screen.column > columns) nextRow();
        putCell(screen.row, screen.column, ch);
        ++screen.column;
    }
    return n;
}

int endItem(Ending ending) {
    int cells = 0;
    switch (ending) {
        case Ending::Newline:
            nextRow();
            break;
        case Ending::None:
            break;
        case Ending::NextZone: {
            // The zone after the cursor's (a cursor already on a zone start
            // moves a whole zone on). A zone that would begin fewer than 14
            // columns before the end of the row is replaced by the next row.
            const int columns = detail::textColumns();
            const int zone = ((screen.column - 1) / kZoneWidth + 1) * kZoneWidth + 1;
            if (columns - zone + 1 < kZoneWidth) {
                nextRow();
            } else {
                while (screen.column < zone) {
                    putCell(screen.row, screen.column, ' ');
                    ++screen.column;
                    ++cells;
                }
            }
            break;
        }
    }
    return cells;
}

void printItem(std::string_view item, Ending ending) {
    const int cells = writeItem(item) + endItem(ending);
    mirrorCursor();
    charge(cellCost() * cells);
    touchFrame();
}

template <typename Int>
std::string integerItem(Int number) {
    const std::int64_t n = number;
    std::string s = n < 0 ? "-" : " ";
    s += std::to_string(n < 0 ? -n : n);
    s += ' ';
    return s;
}

// A number as exact decimal digits: the integer part without leading zeros
// ("0" for none) and the fraction, rounded to `decimals` places.
struct Decimal {
    bool negative = false;
    std::string whole;
    std::string fraction;
};

// Adds one unit in the last place of a string of decimal digits.
void incrementDigits(std::string& digits) {
    for (std::size_t i = digits.size(); i-- > 0;) {
        if (digits[i] == '9') {
            digits[i] = '0';
        } else {
            ++digits[i];
            return;
        }
    }
    digits.insert(digits.begin(), '1');
}

// Whole numbers (every 32-bit integer) are taken exactly. Any other number is
// a single-precision real: it is first written with the seven significant
// digits a single holds, and that decimal is rounded, halves away from zero,
// as the period runtime did in its decimal arithmetic (so 2.35 shows as 2.4).
Decimal toDecimal(double x, int decimals) {
    Decimal d;
    // A number below zero keeps its "-" even when it rounds to zero (-0.04
    // through "###.#%" is " -0.0%"); zero itself, of either sign, has none.
    d.negative = x < 0;
    // Every 32-bit whole number prints all its digits, -2147483648 too; only
    // a single beyond them is cut to its seven digits.
    const bool whole32 = x == std::floor(x) && x >= -2147483648.0 && x < 2147483648.0;
    x = std::fabs(x);
    std::string digits;
    int point = 0;  // digits before the decimal point
    if (whole32) {
        digits = std::to_string(static_cast<std::int64_t>(x));
        point = static_cast<int>(digits.size());
    } else {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.6e", x);
        digits.assign(1, buf[0]);
        digits.append(buf + 2, 6);
        point = std::atoi(std::strchr(buf, 'e') + 1) + 1;
    }
    const int len = static_cast<int>(digits.size());
    if (point <= 0) {
        d.whole = std::string{'0'};
        d.fraction = std::string(static_cast<std::size_t>(-point), '0') + digits;
    } else if (point >= len) {
        d.whole = digits + std::string(static_cast<std::size_t>(point - len), '0');
    } else {
        d.whole = digits.substr(0, static_cast<std::size_t>(point));
        d.fraction = digits.substr(static_cast<std::size_t>(point));
    }
    const auto keep = static_cast<std::size_t>(decimals);
    if (d.fraction.size() > keep) {
        const bool up = d.fraction[keep] >= '5';
        d.fraction.resize(keep);
        if (up) {
            std::string all = d.whole + d.fraction;
            incrementDigits(all);
            d.whole = all.substr(0, all.size() - keep);
            d.fraction = all.substr(all.size() - keep);
        }
    }
    d.fraction.resize(keep, '0');
    const std::size_t nonZero = d.whole.find_first_not_of('0');
    d.whole = nonZero == std::string::npos ? "0" : d.whole.substr(nonZero);
    return d;
}

std::string withCommas(const std::string& digits) {
    std::string s;
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) s += ',';
        s += digits[i];
    }
    return s;
}

void applyForeground(std::int16_t foreground) {
    const int limit = screen.mode == 12 ? 15 : screen.mode == 13 ? 255 : 31;
    if (foreground < 0 || foreground > limit) raiseError(5, "text colour out of range");
    screen.foreground =
        screen.mode == 0 ? static_cast<std::int16_t>(foreground & 0x0F) : foreground;
}

}  // namespace

std::int16_t screenMode() {
    return screen.mode;
}
std::int16_t cursorRow() {
    return static_cast<std::int16_t>(screen.row);
}
std::int16_t cursorColumn() {
    return static_cast<std::int16_t>(screen.column);
}

std::uint32_t paletteRgb(int colour) {
    return host::vgaPaletteRgb(colour);
}

// The colour switch only chose colour or monochrome on a CGA card; on VGA it
// changes nothing.
void setScreenMode(std::int16_t mode, std::int16_t /*colourSwitch*/) {
    enter(cost::step());
    if (mode != 0 && mode != 12 && mode != 13) raiseError(5, "no such screen mode");
    host::Frame& f = frame();
    screen.mode = mode;
    // A mode switch restores the mode's default colours: white on black in
    // the graphics modes, light grey on black in text mode.
    screen.foreground = mode == 0 ? 7 : 15;
    screen.background = 0;
    f.mode = mode;
    f.width = mode == 12 ? 640 : mode == 13 ? 320 : 0;
    f.height = mode == 12 ? 480 : mode == 13 ? 200 : 0;
    f.pixels.assign(static_cast<std::size_t>(f.width) * f.height, 0);
    f.cursorVisible = false;
    blankScreen();
    homeCursor();
    touchFrame();
}

// Only 80 columns exist on this card's text screens.
void setTextWidth(std::int16_t columns) {
    enter(cost::step());
    if (columns != 80) raiseError(5, "only 80 text columns");
}

void clearScreen() {
    enter(cost::step());
    blankScreen();
    homeCursor();
    touchFrame();
}

// In mode 0 foregrounds 16 to 31 asked the card to blink; there is no blink
// here, so they show as 0 to 15. A background in mode 13 is accepted and has
// no effect (text there always clears its cells to colour 0).
void setTextColor(std::int16_t foreground) {
    enter(cost::step());
    applyForeground(foreground);
}

void setTextColor(std::int16_t foreground, std::int16_t background) {
    enter(cost::step());
    if (screen.mode == 12) raiseError(5, "no background colour in mode 12");
    if (screen.mode == 0 && (background < 0 || background > 15)) {
        raiseError(5, "background colour out of range");
    }
    applyForeground(foreground);
    if (screen.mode == 0) screen.background = background;
}

// A position outside the mode's text grid is refused, as the period PC did.
void locateCursor(std::int16_t row, std::int16_t column) {
    enter(cost::step());
    if (row < 1 || row > detail::textRows() || column < 1 || column > detail::textColumns()) {
        raiseError(5, "cursor outside the text grid");
    }
    screen.row = row;
    screen.column = column;
    mirrorCursor();
}

// Every byte is shown as its code page 437 glyph; control codes are not
// obeyed (a carriage return typed into a name shows as the note symbol).
void printText(std::string_view text, Ending ending) {
    enter(cost::step());
    printItem(text, ending);
}

void printText(std::int16_t number, Ending ending) {
    enter(cost::step());
    printItem(integerItem(number), ending);
}

void printText(std::int32_t number, Ending ending) {
    enter(cost::step());
    printItem(integerItem(number), ending);
}

void printUsing(std::string_view picture, std::int32_t number) {
    enter(cost::step());
    printItem(formatUsing(picture, number), Ending::Newline);
}

void printUsing(std::string_view picture, float number) {
    enter(cost::step());
    printItem(formatUsing(picture, number), Ending::Newline);
}

std::string formatUsing(std::string_view picture, double number) {
    const std::size_t start = picture.find('#');
    if (start == std::string_view::npos) raiseError(5, "picture without digit positions");
    int positions = 0;  // before the point: each '#' and each ','
    bool commas = false;
    bool point = false;
    int decimals = 0;
    std::size_t end = start;
    for (; end < picture.size(); ++end) {
        const char c = picture[end];
        if (!point && (c == '#' || c == ',')) {
            ++positions;
            commas = commas || c == ',';
        } else if (!point && c == '.') {
            point = true;
        } else if (point && c == '#') {
            ++decimals;
        } else {
            break;
        }
    }
    std::string body;
    if (!std::isfinite(number)) {
        body = std::string{std::isnan(number) ? "NAN" : number < 0 ? "-INF" : "INF"};
        positions = 0;  // shown in the overflow form
    } else {
        const Decimal d = toDecimal(number, decimals);
        if (d.negative) body.push_back('-');
        body += commas ? withCommas(d.whole) : d.whole;
        if (point) body += "." + d.fraction;
    }
    const int width = positions + (point ? 1 + decimals : 0);
    std::string out(picture.substr(0, start));
    const int used = static_cast<int>(body.size());
    if (used > width) {
        out += '%';
    } else {
        out.append(static_cast<std::size_t>(width - used), ' ');
    }
    out += body;
    out += picture.substr(end);
    return out;
}

}  // namespace pc
