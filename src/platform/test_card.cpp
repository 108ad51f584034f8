#include "platform/test_card.h"

#include <numbers>
#include <string>

#include "platform/draw.h"
#include "platform/screen.h"

namespace pc {
namespace {

constexpr double kPi = std::numbers::pi;

void label(int row, int column, std::int16_t colour, const std::string& utf8) {
    setTextColor(colour);
    locateCursor(static_cast<std::int16_t>(row), static_cast<std::int16_t>(column));
    printText(cp437(utf8), Ending::None);
}

// Row 1-5: the sixteen colours with their numbers.
void colourBars() {
    label(1, 1, 15, "MARLOVEX screen test card   mode 12, 640 x 480, 80 x 30 text");
    for (int c = 0; c < 16; ++c) {
        fillBox(c * 40, 20, c * 40 + 39, 59, static_cast<std::int16_t>(c));
        locateCursor(5, static_cast<std::int16_t>(c * 5 + 2));
        setTextColor(c == 0 ? 8 : static_cast<std::int16_t>(c));
        printText(static_cast<std::int16_t>(c), Ending::None);
    }
    drawBox(0, 20, 39, 59, 8);  // so black shows where it is
}

// Rows 6-7: code page 437 and the number formats.
void texts() {
    label(6, 1, 11, "╔═╗║╚╝ ░▒▓█▄▀ √ ← → é ü ¢ £ ¥ » π ≤ ÷ ");
    setTextColor(14);
    printText(static_cast<std::int16_t>(-5), Ending::NextZone);
    printText(static_cast<std::int32_t>(1234567), Ending::None);
    label(7, 1, 10, "");
    printUsing("###.#%", 99.96f);
    label(7, 10, 10, "");
    printUsing("#,###,###", static_cast<std::int32_t>(1234));
    label(7, 21, 10, "");
    printUsing("###,###,###", static_cast<std::int32_t>(-987654));
    label(7, 34, 10, "");
    printUsing("###.#%", 1000.0f);
}

// Lines: the game's two styles, solid, diagonals and boxes.
void lines() {
    label(8, 1, 7, "styles 21395, 16448, solid; boxes");
    drawLine(10, 140, 330, 140, 14, 21395);
    drawLine(10, 146, 330, 146, 11, 16448);
    drawLine(10, 152, 330, 152, 15);
    drawLine(340, 130, 420, 158, 12);
    drawLine(340, 158, 420, 130, 10, 21395);
    drawBox(430, 130, 470, 158, 13);
    fillBox(520, 158, 480, 130, 5);  // corners in the other order
    drawBox(480, 130, 520, 158, 15);
    drawLine(600, 130, 600, 158, 9);
    drawLine(560, 130, 630, 130, 9);
}

// Ellipses of the aspects the ships are made of, each filled inside its
// outline.
void ellipses() {
    label(11, 1, 7, "aspects 0.1 0.23 0.4 0.5 1 2 4 7, filled");
    const double aspects[] = {0.1, 0.23, 0.4, 0.5, 1.0, 2.0, 4.0, 7.0};
    for (int i = 0; i < 8; ++i) {
        const double x = 40 + i * 80;
        drawCircle(x, 220, 35, 3, std::nullopt, std::nullopt, aspects[i]);
        floodFill(x, 220, 2, 3);
    }
}

// Arcs, and the containment rings.
void arcs() {
    label(17, 1, 7, "arcs: 2.2-3.2, 0-pi/2, 3pi/2-pi/2, pi-2pi; rings 72/66 at 0.5");
    drawCircle(60, 330, 40, 14, 2.2, 3.2, 1.0);
    drawCircle(150, 330, 40, 14, 0.0, kPi / 2);
    drawCircle(250, 330, 40, 14, 3 * kPi / 2, kPi / 2);
    drawCircle(350, 330, 40, 14, kPi, 2 * kPi);
    drawCircle(530, 330, 72, 11, std::nullopt, std::nullopt, 0.5);
    drawCircle(530, 330, 66, 9, std::nullopt, std::nullopt, 0.5);
    drawCircle(530, 330, 20, 12);
    floodFill(530, 330, 4, 12);
}

// A small picture, captured and drawn back in each combine mode over stripes
// of all sixteen colours.
void images() {
    label(24, 1, 7, "replace     and         xor         or          inverted");
    fillBox(0, 400, 47, 431, 0);
    for (int c = 0; c < 16; ++c) fillBox(c * 3, 400, c * 3 + 2, 415, static_cast<std::int16_t>(c));
    drawCircle(24, 423, 8, 15);
    floodFill(24, 423, 14, 15);
    ImageBuffer picture(2000);
    captureImage(0, 400, 47, 431, picture);
    const Combine modes[] = {Combine::Replace, Combine::And, Combine::Xor, Combine::Or,
                             Combine::InvertedReplace};
    for (int m = 0; m < 5; ++m) {
        const int x = m * 96;
        for (int c = 0; c < 16; ++c) {
            fillBox(x, 400 + c * 3, x + 79, 402 + c * 3, static_cast<std::int16_t>(c));
        }
        drawImage(x + 16, 408, picture, modes[m]);
    }
}

}  // namespace

void drawTestCard() {
    setScreenMode(12);
    colourBars();
    texts();
    lines();
    ellipses();
    arcs();
    images();
    label(30, 1, 8, "end of card");
}

}  // namespace pc
