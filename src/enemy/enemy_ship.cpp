// The enemy ship's picture, painted from primitives around its reference point
// (enemyX, enemyY), near the front light. It is painted once at start-up and
// captured; from then on every move draws the captured image back.
#include <optional>

#include "enemy/enemy.h"
#include "flow/game_state.h"
#include "platform/draw.h"

namespace {

constexpr auto kNone = std::nullopt;

// An ellipse: radius, outline colour and aspect (vertical to horizontal).
void ellipse(double x, double y, double radius, std::int16_t colour, double aspect) {
    pc::drawCircle(x, y, radius, colour, kNone, kNone, aspect);
}

}  // namespace

// Mode 1 paints only (the title sequence); any other mode also captures the
// 136 x 66 rectangle around the ship into enemyShipImage. The rectangle leaves
// a border of background around the picture, so a redraw 4 pixels away paints
// over the old one.
void drawEnemyShip(std::int16_t mode) {
    const double x = game.enemyX;
    const double y = game.enemyY;
    // The bow: a flat green hull with a yellow light in a black ring and two
    // white lights.
    ellipse(x, y, 14, 3, 0.4);
    pc::floodFill(x, y, 2, 3);
    ellipse(x - 11, y + 1, 3, 0, 0.8);
    pc::floodFill(x - 11, y + 1, 14, 0);
    ellipse(x - 1, y - 7, 3, 11, 0.3);
    pc::floodFill(x - 1, y - 7, 15, 11);
    ellipse(x + 60, y - 8, 5, 11, 0.5);
    pc::floodFill(x + 60, y - 8, 15, 11);
    // The neck to the main hull, with a cyan pixel at two of its corners.
    pc::fillBox(x + 10, y - 3, x + 45, y + 2, 2);
    pc::drawLine(x + 10, y - 3, x + 10, y - 3, 3);
    pc::drawLine(x + 45, y + 2, x + 45, y + 2, 3);
    // The main hull and the red stern light.
    ellipse(x + 72, y, 35, 3, 0.23);
    pc::floodFill(x + 72, y, 2, 3);
    ellipse(x + 105, y, 4, 8, 2);
    pc::floodFill(x + 105, y, 4, 8);
    // A dotted blue centre line.
    pc::drawLine(x + 45, y, x + 100, y, 1, 0x4040);
    // The lower hull and the fin between two arcs. The arcs start inside the
    // main hull (they show there as cyan lines) and end below the lower hull's
    // top edge, so the fin is closed and its fill cannot leak.
    ellipse(x + 75, y + 20, 22, 3, 0.1);
    pc::floodFill(x + 75, y + 20, 2, 3);
    pc::drawCircle(x + 97, y + 20, 22, 3, 2.2, 3.2, 1);
    pc::drawCircle(x + 105, y + 20, 23, 3, 2.2, 3.2, 1.1);
    pc::floodFill(x + 79, y + 15, 2, 3);
    // A small light on the lower hull.
    ellipse(x + 56, y + 20, 2, 11, 4);
    pc::floodFill(x + 56, y + 20, 11, 11);
    if (mode != 1) pc::captureImage(x - 20, y - 25, x + 115, y + 40, game.enemyShipImage);
}
