/*
 * Checks the drawing, capture, movement and wake of the player's ship by reading pixels back from
 * the screen. A test sets the position in the shared game state, calls a drawing or moving
 * function, and compares single pixels, counts of lit pixels or whole rectangles. A draw in mode 0
 * also fills game.playerShipImage, so the tests that look at a moved picture make that draw first.
 * They then set game.playerImageX to 0, the left edge of the captured rectangle for a ship at
 * column 140.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "play_field.h"

namespace {

using player_test::PlayField;
using PlayerShip = PlayField;

// The screen rectangle (corners included) as colour numbers, row by row.
std::vector<int> pixelsOf(int x1, int y1, int x2, int y2) {
    std::vector<int> out;
    // Both bounds are inclusive: 0, 75 to 180, 140 gives 181 * 66 = 11946 numbers. Two results can
    // be compared position by position only when their rectangles have the same size.
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) out.push_back(pc::pixelAt(x, y));
    return out;
}

TEST_F(PlayerShip, PictureStaysInsideItsRectangle) {
    game.playerX = 140;
    game.playerY = 100;
    drawPlayerShip(0);
    const int X = 140, Y = 100;
    // Equal counts for the whole screen and for the rectangle, here columns 0 to 180 and rows 75
    // to 140, leave no lit pixel outside it.
    EXPECT_EQ(litPixels(0, 0, 639, 479), litPixels(X - 140, Y - 25, X + 40, Y + 40))
        << "nothing drawn outside the captured rectangle";
    // Seven black rows above and below the picture: a move of 7 rows erases it.
    EXPECT_EQ(litPixels(X - 140, Y - 25, X + 40, Y - 8), 0);
    EXPECT_EQ(litPixels(X - 140, Y + 33, X + 40, Y + 40), 0);
    EXPECT_EQ(litPixels(X - 140, Y - 25, X - 116, Y + 40), 0) << "leftmost pixel at X - 115";
}

// A point of the picture as an offset from the ship's position: the red rear tip at -114, -3 is
// read at pixel 26, 97.
struct Landmark {
    const char* what;
    int dx, dy;
    int colour;
};

class ShipLandmarks : public PlayField, public ::testing::WithParamInterface<Landmark> {};

TEST_P(ShipLandmarks, Colour) {
    const Landmark m = GetParam();
    game.playerX = 140;
    game.playerY = 100;
    drawPlayerShip(1);
    EXPECT_EQ(pc::pixelAt(140 + m.dx, 100 + m.dy), m.colour) << m.what;
}

INSTANTIATE_TEST_SUITE_P(
    Picture, ShipLandmarks,
    ::testing::Values(Landmark{"red dome", 1, -5, 12}, Landmark{"white disc", 30, 1, 15},
                      Landmark{"disc rim", 37, 0, 7}, Landmark{"light on the disc", 32, 0, 12},
                      Landmark{"white lower hull", -70, 22, 15}, Landmark{"white neck", -19, 6, 15},
                      Landmark{"neck", -20, 12, 15}, Landmark{"neck light", -24, 13, 5},
                      Landmark{"pylon", -57, 10, 15}, Landmark{"light-cyan stripe", -80, -3, 11},
                      Landmark{"bar above the stripe", -80, -5, 15},
                      Landmark{"black cut of the front tip", -45, -3, 0},
                      Landmark{"white front tip", -44, -3, 15},
                      Landmark{"red rear tip", -114, -3, 12},
                      Landmark{"black above the bar", -80, -7, 0}));

TEST_F(PlayerShip, OnlyModeOneLeavesTheImageAlone) {
    for (std::int16_t mode : {0, 1, 2}) {
        // A fresh buffer for each mode, so that words written by one mode cannot count as a change
        // made by the next.
        game.playerShipImage = pc::ImageBuffer(3100);
        const std::vector<std::uint16_t> empty = game.playerShipImage.words;
        pc::clearScreen();
        drawPlayerShip(mode);
        // Works in both directions: modes 0 and 2 must change the buffer, and mode 1 must not.
        EXPECT_EQ(game.playerShipImage.words == empty, mode == 1) << "mode " << mode;
    }
}

TEST_F(PlayerShip, CapturedPictureDrawsBackAsDrawn) {
    game.playerX = 140;
    game.playerY = 100;
    drawPlayerShip(0);
    const std::vector<int> drawn = pixelsOf(0, 75, 180, 140);
    pc::clearScreen();
    pc::drawImage(0, 75, game.playerShipImage, pc::Combine::Replace);
    EXPECT_EQ(pixelsOf(0, 75, 180, 140), drawn);
}

struct Move {
    bool down;
    std::int16_t from;
    std::int16_t to;
};

void PrintTo(const Move& m, std::ostream* os) {
    *os << (m.down ? "down from " : "up from ") << m.from;
}

class ShipMoves : public PlayField, public ::testing::WithParamInterface<Move> {};

TEST_P(ShipMoves, Limits) {
    const Move m = GetParam();
    game.playerX = 140;
    game.playerY = 100;
    drawPlayerShip(0);
    // Wipes the picture left by the capture, so that any pixel lit afterwards comes from the move
    // itself.
    pc::clearScreen();
    game.playerImageX = 0;
    game.playerY = m.from;
    game.enemyY = 155;
    game.enemyX = 500;
    if (m.down) {
        moveShipDown();
    } else {
        moveShipUp();
    }
    EXPECT_EQ(game.playerY, m.to);
    EXPECT_EQ(game.offsetY, m.from - 155) << "measured before the move, also when refused";
    EXPECT_EQ(game.rangeX, 500 - 140 - 65);
    EXPECT_EQ(litPixels(0, 0, 639, 479) > 0, m.to != m.from);
    EXPECT_TRUE(heard().empty());
}

// The limit applies to the row before the step, not to the result: 339 still goes down to 346
// while 340 stays, and 46 still goes up to 39 while 45 stays.
INSTANTIATE_TEST_SUITE_P(Rows, ShipMoves,
                         ::testing::Values(Move{true, 100, 107}, Move{true, 338, 345},
                                           Move{true, 339, 346}, Move{true, 340, 340},
                                           Move{true, 345, 345}, Move{false, 51, 44},
                                           Move{false, 46, 39}, Move{false, 45, 45},
                                           Move{false, 44, 44}));

TEST_F(PlayerShip, StepsOfSevenBetween44And345) {
    game.playerY = 100;
    for (int i = 0; i < 6; ++i) moveShipDown();
    EXPECT_EQ(game.playerY, 142);
    // From 142, 29 steps reach 345 and the other 31 calls are refused; on the way back 43 steps
    // reach 44.
    for (int i = 0; i < 60; ++i) moveShipDown();
    EXPECT_EQ(game.playerY, 345);
    for (int i = 0; i < 60; ++i) moveShipUp();
    EXPECT_EQ(game.playerY, 44);
}

TEST_F(PlayerShip, MoveDrawsTheImageSevenRowsOnAndErasesTheOld) {
    game.playerX = 140;
    game.playerY = 100;
    drawPlayerShip(0);
    const std::vector<int> picture = pixelsOf(0, 75, 180, 140);
    game.playerImageX = 0;
    moveShipDown();
    // The image now covers rows 82-147; the star lies above it, out of the way.
    EXPECT_EQ(pixelsOf(0, 82, 180, 147), picture);
    moveShipUp();
    EXPECT_EQ(pixelsOf(0, 75, 180, 140), picture);
}

struct Star {
    const char* direction;
    float a, b, c;
    int dx, dy;
    int colour;
};

class WakeStars : public PlayField, public ::testing::WithParamInterface<Star> {};

TEST_P(WakeStars, PlacedAndColouredByThreeDraws) {
    const Star s = GetParam();
    game.playerX = 145;
    game.playerY = 200;
    // The three draws are queued before the call, which makes the star's place and colour
    // predictable.
    pc::feedRandom({s.a, s.b, s.c});
    drawStar(s.direction);
    EXPECT_EQ(pc::pixelAt(145 + s.dx, 200 + s.dy), s.colour) << s.direction;
    // Exactly one lit pixel on the whole screen, so a second star or a stray dot fails even when
    // the expected pixel is right.
    EXPECT_EQ(litPixels(0, 0, 639, 479), 1) << s.direction;
}

INSTANTIATE_TEST_SUITE_P(Draws, WakeStars,
                         ::testing::Values(Star{"starsup", 0.5f, 0.5f, 0.9f, -55, -44, 15},
                                           Star{"starsdown", 0.99f, 0.999f, 0.075f, -110, 48, 1},
                                           Star{"sideways", 0.1f, 0.2f, 0.335f, -22, 40, 7},
                                           Star{"starsup", 0.0f, 0.0f, 0.625f, 0, -40, 12}));

}  // namespace
