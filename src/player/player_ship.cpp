// The player's starship: drawn once from primitives and captured, then moved
// only by drawing the captured picture 7 rows higher or lower, leaving a star
// in its wake.
#include <cstdint>
#include <string_view>

#include "flow/flow.h"
#include "flow/game_state.h"
#include "platform/clock.h"
#include "platform/draw.h"
#include "platform/numbers.h"
#include "player/player.h"

namespace {

constexpr std::uint16_t kDotted = 0x5393;

}  // namespace

void drawPlayerShip(std::int16_t mode) {
    const int X = game.playerX;
    const int Y = game.playerY;
    // The saucer: a red dome on a flat white disc with a dotted line of lights.
    pc::drawCircle(X + 1, Y - 5, 2, 12);
    pc::floodFill(X + 1, Y - 5, 12, 12);
    pc::drawCircle(X, Y, 37, 7, std::nullopt, std::nullopt, 0.1);
    pc::floodFill(X, Y, 15, 7);
    pc::drawCircle(X, Y + 4, 2, 15);
    pc::floodFill(X, Y + 4, 15, 15);
    pc::drawLine(X - 26, Y, X + 15, Y, 7, kDotted);
    pc::setPixel(X + 32, Y, 12);
    pc::setPixel(X + 28, Y, 11);
    pc::setPixel(X + 24, Y, 14);
    pc::setPixel(X + 19, Y, 0);
    pc::setPixel(X + 14, Y, 2);
    pc::setPixel(X + 13, Y, 1);
    pc::setPixel(X + 9, Y, 3);
    // The lower hull with its dish at the front.
    pc::drawCircle(X - 48, Y + 20, 40, 15, std::nullopt, std::nullopt, 0.12);
    pc::floodFill(X - 48, Y + 20, 15, 15);
    pc::drawCircle(X - 9, Y + 20, 3, 11, std::nullopt, std::nullopt, 4);
    pc::floodFill(X - 9, Y + 20, 11, 11);
    pc::drawCircle(X - 7, Y + 20, 2, 11, std::nullopt, std::nullopt, 0.21);
    pc::floodFill(X - 7, Y + 20, 9, 11);
    pc::drawLine(X - 85, Y + 20, X - 20, Y + 20, 7, kDotted);
    // The neck between two arcs, filled white and sprinkled with lights.
    pc::drawCircle(X + 2, Y + 22, 22, 7, 2.2, 3.2, 1);
    pc::drawCircle(X - 13, Y + 19, 23, 7, 2.2, 3, 1.1);
    pc::floodFill(X - 19, Y + 6, 15, 7);
    pc::setPixel(X - 15, Y + 6, 12);
    pc::setPixel(X - 23, Y + 6, 14);
    pc::setPixel(X - 20, Y + 6, 14);
    pc::setPixel(X - 22, Y + 8, 14);
    pc::setPixel(X - 19, Y + 8, 15);
    pc::setPixel(X - 17, Y + 8, 11);
    pc::setPixel(X - 15, Y + 8, 14);
    pc::setPixel(X - 15, Y + 10, 0);
    pc::setPixel(X - 15, Y + 12, 2);
    pc::setPixel(X - 20, Y + 17, 14);
    pc::setPixel(X - 23, Y + 9, 3);
    pc::setPixel(X - 24, Y + 13, 5);
    pc::setPixel(X - 26, Y + 14, 0);
    pc::setPixel(X - 24, Y + 16, 0);
    pc::setPixel(X - 18, Y + 14, 14);
    pc::setPixel(X - 17, Y + 12, 1);
    pc::drawLine(X - 25, Y + 4, X - 10, Y + 4, 7);
    // The pylon and the long bar above the rear.
    pc::fillBox(X - 115, Y - 5, X - 45, Y - 1, 15);
    pc::fillBox(X - 60, Y - 2, X - 55, Y + 15, 15);
    pc::setPixel(X - 58, Y + 2, 0);
    pc::setPixel(X - 56, Y + 6, 12);
    pc::setPixel(X - 59, Y + 10, 9);
    pc::fillBox(X - 110, Y - 3, X - 45, Y - 2, 11);
    pc::drawCircle(X - 45, Y - 3, 2, 15);
    pc::floodFill(X - 45, Y - 3, 15, 15);
    pc::drawLine(X - 45, Y - 5, X - 45, Y - 1, 0);
    pc::drawCircle(X - 114, Y - 3, 2, 12, std::nullopt, std::nullopt, 2);
    pc::floodFill(X - 114, Y - 3, 12, 12);
    if (mode != 1) pc::captureImage(X - 140, Y - 25, X + 40, Y + 40, game.playerShipImage);
}

void drawStar(std::string_view direction) {
    const std::int16_t a = pc::randomInt(9);
    const std::int16_t b = pc::toInt16(pc::random() * 109.95f);
    const std::int16_t c = pc::toInt16(pc::randomInt(100) / 5.0);
    if (direction == "starsup") {
        pc::setPixel(game.playerX - b, game.playerY - a - 40, c);
    } else {
        pc::setPixel(game.playerX - b, game.playerY + a + 40, c);
    }
}

void moveShipDown() {
    updateGeometry();
    if (game.playerY < 340) {
        game.playerY += 7;
        pc::drawImage(game.playerImageX, game.playerY - 25, game.playerShipImage,
                      pc::Combine::Replace);
        drawStar("starsup");
    }
}

void moveShipUp() {
    updateGeometry();
    if (game.playerY > 45) {
        game.playerY -= 7;
        pc::drawImage(game.playerImageX, game.playerY - 25, game.playerShipImage,
                      pc::Combine::Replace);
        drawStar("starsdown");
    }
}
