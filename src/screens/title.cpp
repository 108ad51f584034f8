// The opening show: stars, the MARLOVEX logo built piece by piece, its colour
// cycle with a rising chirp, the underline swept through the colours, both
// ships, the version lines and then the demonstration.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "enemy/enemy.h"
#include "flow/flow.h"
#include "flow/step.h"
#include "platform/clock.h"
#include "platform/screen.h"
#include "platform/speaker.h"
#include "player/player.h"
#include "screens/screens.h"

namespace {

// The logo in block letters six rows high: the shaded face of each letter, a
// right-hand edge of full blocks that starts half a row down (a lower half
// block on top), and a drop shadow of upper half blocks under the bottom row
// and under each bar. The upper part spells MAR from column 11, the lower
// part LOVEX from column 33.
constexpr std::int16_t kUpperRow = 13;
constexpr std::int16_t kUpperColumn = 11;
constexpr std::array<std::string_view, 6> kLogoUpper = {
    "▒▒▒▄     ▒▒▒▄     ▒▒▒▄    ▒▒▒▒▒▒▄ ", "▒▒▒▒▄   ▒▒▒▒█    ▒▒█▒▒▄   ▒▒█▀▀▒▒▄",
    "▒▒█▒▒▄ ▒▒█▒▒█   ▒▒█▀ ▒▒▄  ▒▒▒▒▒▒█▀", "▒▒█ ▒▒▒▒█▀▒▒█  ▒▒▒▒▒▒▒▒▒▄ ▒▒█▀▒▒█ ",
    "▒▒█  ▒▒█▀ ▒▒█  ▒▒█▀▀▀▀▒▒█ ▒▒█  ▒▒▄", " ▀▀   ▀▀   ▀▀   ▀▀     ▀▀  ▀▀   ▀▀",
};

constexpr std::int16_t kLowerRow = 19;
constexpr std::int16_t kLowerColumn = 33;
constexpr std::array<std::string_view, 6> kLogoLower = {
    "▒▒▄     ▒▒▒▒▄  ▒▒▄ ▒▒▄ ▒▒▒▒▒▄ ▒▒▄ ▒▒▄", "▒▒█    ▒▒█▀▒▒▄ ▒▒█ ▒▒█ ▒▒█▀▀▀  ▒▒▒▒█▀",
    "▒▒█    ▒▒█ ▒▒█ ▒▒█ ▒▒█ ▒▒▒▒▄    ▒▒█▀ ", "▒▒█    ▒▒█ ▒▒█  ▒▒▒▒█▀ ▒▒█▀▀   ▒▒▒▒▄ ",
    "▒▒▒▒▒▄  ▒▒▒▒█▀   ▒▒█▀  ▒▒▒▒▒▄ ▒▒█▀▒▒▄", " ▀▀▀▀▀   ▀▀▀▀     ▀▀    ▀▀▀▀▀  ▀▀  ▀▀",
};

// The upper part comes in three pieces, one letter each: M, A and R.
constexpr std::int16_t kPieceOneColumn = 11, kPieceOneWidth = 14;
constexpr std::int16_t kPieceTwoColumn = 26, kPieceTwoWidth = 11;
constexpr std::int16_t kPieceThreeColumn = 37, kPieceThreeWidth = 8;

// Columns [column, column + width) of one logo row, at its place on the screen.
void printLogoRow(std::string_view row, std::int16_t screenRow, std::int16_t firstColumn,
                  std::int16_t column, std::int16_t width) {
    pc::locateCursor(screenRow, column);
    pc::printText(pc::cp437(row).substr(column - firstColumn, width));
}

void printUpperPiece(std::int16_t column, std::int16_t width) {
    for (std::int16_t i = 0; i < 6; ++i) {
        gameStep();
        printLogoRow(kLogoUpper[i], kUpperRow + i, kUpperColumn, column, width);
    }
}

void printUpperPart() {
    for (std::int16_t i = 0; i < 6; ++i) {
        gameStep();
        printLogoRow(kLogoUpper[i], kUpperRow + i, kUpperColumn, kUpperColumn, 34);
    }
}

void printLowerPart() {
    for (std::int16_t i = 0; i < 6; ++i) {
        gameStep();
        printLogoRow(kLogoLower[i], kLowerRow + i, kLowerColumn, kLowerColumn, 38);
    }
}

// The upper part's rows 13 to 18 in colours[0] to colours[5].
void printUpperPartIn(const std::array<std::int16_t, 6>& colours) {
    for (std::int16_t i = 0; i < 6; ++i) {
        gameStep();
        pc::setTextColor(colours[i]);
        printLogoRow(kLogoUpper[i], kUpperRow + i, kUpperColumn, kUpperColumn, 34);
    }
}

// The lower part's rows 19 to 24 in colours[0] to colours[5].
void printLowerPartIn(const std::array<std::int16_t, 6>& colours) {
    for (std::int16_t i = 0; i < 6; ++i) {
        gameStep();
        pc::setTextColor(colours[i]);
        printLogoRow(kLogoLower[i], kLowerRow + i, kLowerColumn, kLowerColumn, 38);
    }
}

void countedPause(std::int32_t steps) {
    for (std::int32_t i = 1; i <= steps; ++i) gameStep();
}

// The colour list L1..L7 lives in colour[1]..colour[7].
using ColourList = std::array<std::int16_t, 8>;

// Six neighbour exchanges and one back from L7 to L1: L1 keeps its value,
// L2..L6 take those of L3..L7 and L7 takes the old L2.
void shiftColourList(ColourList& colour) {
    std::swap(colour[1], colour[2]);
    std::swap(colour[2], colour[3]);
    std::swap(colour[3], colour[4]);
    std::swap(colour[4], colour[5]);
    std::swap(colour[5], colour[6]);
    std::swap(colour[6], colour[7]);
    std::swap(colour[7], colour[1]);
}

std::string repeated(std::string_view glyph, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += glyph;
    return text;
}

void printAt(std::int16_t row, std::int16_t column, std::string_view text) {
    pc::locateCursor(row, column);
    pc::printText(pc::cp437(text));
}

}  // namespace

void playTitleSequence() {
    twinkleStars(200);

    pc::setTextColor(15);
    printUpperPiece(kPieceOneColumn, kPieceOneWidth);
    twinkleStars(10);
    countedPause(10'000);
    printUpperPiece(kPieceTwoColumn, kPieceTwoWidth);
    twinkleStars(5);
    countedPause(10'000);
    printUpperPiece(kPieceThreeColumn, kPieceThreeWidth);
    twinkleStars(5);
    countedPause(30'000);
    pc::setTextColor(15);
    printLowerPart();
    countedPause(31'000);

    // The logo shimmers: the list of colours moves along its rows while the
    // chirp rises.
    ColourList colour = {0, 14, 13, 12, 11, 12, 13, 14};
    for (std::int16_t k = 1; k <= 40; ++k) {
        gameStep();
        twinkleStars(5);
        std::swap(colour[1], colour[7]);
        printUpperPartIn({colour[1], colour[2], colour[3], colour[5], colour[6], colour[7]});
        pc::playTone(100 * k, 0.3f);
        pc::playTone(100 * k, 0.4f);
        shiftColourList(colour);
        printLowerPartIn({colour[7], colour[6], colour[5], colour[4], colour[3], colour[2]});
        shiftColourList(colour);
    }

    pc::setTextColor(9);
    printUpperPart();
    printLowerPart();

    // The underline: a bar two rows high drawn fourteen times through the
    // colours, each cell with a random tone; it ends in the logo's blue.
    for (std::int16_t k = 2; k <= 15; ++k) {
        gameStep();
        pc::setTextColor(k == 15 ? 9 : k);
        for (std::int16_t c = 10; c <= 72; ++c) {
            gameStep();
            const std::int16_t d = pc::randomInt(10);
            pc::playTone(150 * k + c * d, 0.1f);
            pc::locateCursor(25, c);
            pc::printText(pc::cp437("▀"), pc::Ending::None);
            pc::locateCursor(26, c);
            pc::printText(pc::cp437("▀"), pc::Ending::None);
        }
    }

    drawPlayerShip(1);
    drawEnemyShip(1);

    pc::setTextColor(11);
    printAt(1, 14, "         M A R L O V E X  Version 1.5");
    pc::setTextColor(9);
    printAt(2, 14, repeated("═", 47) + " ");
    pc::setTextColor(11);
    printAt(3, 14, "      A Space Combat Game in C++  ·  2026");
    pc::setTextColor(14);
    printAt(8, 25, "");

    runDemonstration();
}

// A player who has seen the show may skip it. The fight that follows is then
// the one a full run from the same start would have: the show's random
// numbers are drawn and thrown away (three for each of its 420 stars, one for
// each of the underline's 882 tones), and the demonstration's values are set
// as it sets them. Only the machine time differs: the show's time
// and the player's key at its end are not spent.
void skipTitleSequence() {
    constexpr int kStars = 200 + 10 + 5 + 5 + 40 * 5;
    constexpr int kUnderlineTones = 14 * (72 - 10 + 1);
    for (int i = 0; i < 3 * kStars + kUnderlineTones; ++i) pc::random();
    skipDemonstration();
}
