#include <gtest/gtest.h>

#include <vector>

#include "../support/game_fixture.h"
#include "../support/timings.h"
#include "flow/flow.h"
#include "platform/clock.h"
#include "platform/draw.h"
#include "platform/screen.h"

namespace {

using GameStartUp = GameFixture;

TEST_F(GameStartUp, LeavesTheFirstLevelReadyAndShowsItsLevelBox) {
    // The opening waits for a key; a second after the first level start
    // start-up stands in the level box's seven-second pause.
    reset({.seed = 1,
           .seedFixed = true,
           .until = static_cast<pc::Nanos>((testsupport::kFirstLevelStart + 1.0) * 1e9)});
    script(std::to_string(testsupport::kOpeningKeyMs) + " tap Space");
    EXPECT_THROW(gameStartUp(), host::RunEnd);

    EXPECT_EQ(pc::screenMode(), 12);
    EXPECT_EQ(pc::pixelAt(230, 200), 14);               // the level box's yellow border
    EXPECT_EQ(pc::pixelAt(420, 280), 12);               // the corner of its shadow
    EXPECT_GT(countColour(248, 208, 400, 223, 11), 0);  // "Get Ready Captain!", row 14
    EXPECT_GT(countColour(280, 240, 360, 255, 12), 0);  // "Level:" and the 1, row 16

    EXPECT_EQ(game.level, 1);
    EXPECT_EQ(game.enemyDamageLimit, 6);
    EXPECT_EQ(game.enemyTurnCountdown, 4);
    // The demonstration used up photons and phaser power and put back these.
    EXPECT_EQ(game.photons, 11);
    EXPECT_EQ(game.phaserPower, 100.0f);
    EXPECT_EQ(game.shieldPower, 200.0f);
    EXPECT_EQ(game.photonKeyToggle, 1);
    EXPECT_EQ(game.phaserKeyToggle, 1);
    EXPECT_EQ(game.ships, 5);
    EXPECT_EQ(game.score, 0);
    EXPECT_EQ(game.nextFivePhotonScore, 10000);
    EXPECT_EQ(game.nextFreeShipScore, 21000);
    EXPECT_EQ(game.nextTenPhotonScore, 40000);
    EXPECT_EQ(game.playerX, 140);
    EXPECT_EQ(game.playerY, 100);
    EXPECT_EQ(game.playerImageX, 0);
    EXPECT_EQ(game.enemyX, 500);
    EXPECT_EQ(game.enemyY, 155);
    EXPECT_EQ(game.keyLeft, std::string({'\0', 75}));
    EXPECT_EQ(game.keyRight, std::string({'\0', 77}));
    EXPECT_EQ(game.keySpace, " ");
    EXPECT_EQ(game.keyEsc, "\x1b");
    EXPECT_EQ(game.keyPageDown, std::string({'\0', 81}));
    EXPECT_EQ(game.blankImage.words.size(), 4500u);
    EXPECT_EQ(game.playerShipImage.words.size(), 3100u);
    EXPECT_EQ(game.enemyShipImage.words.size(), 3100u);
}

TEST_F(GameStartUp, GeometryIsSixteenBitDistances) {
    struct Case {
        std::int16_t playerX, playerY, enemyX, enemyY, rangeX, offsetY;
    };
    const Case cases[] = {
        {140, 100, 500, 155, 295, -55},  // the start positions
        {145, 345, 300, 47, 90, 298},
        {145, 44, 300, 343, 90, -299},
        {-32768, 32767, 32767, -1, -66, -32768},  // wraps like the game's integers
    };
    for (const Case& c : cases) {
        game.playerX = c.playerX;
        game.playerY = c.playerY;
        game.enemyX = c.enemyX;
        game.enemyY = c.enemyY;
        updateGeometry();
        EXPECT_EQ(game.rangeX, c.rangeX) << c.playerX << "," << c.playerY;
        EXPECT_EQ(game.offsetY, c.offsetY) << c.playerX << "," << c.playerY;
    }
}

TEST_F(GameStartUp, TwinkleStarsWithNoStarsDrawsNothing) {
    pc::setScreenMode(12);
    pc::fillBox(0, 0, 639, 479, 4);
    pc::feedRandom({0.25f});
    twinkleStars(0);
    twinkleStars(-3);
    EXPECT_EQ(countColour(0, 0, 639, 479, 4), 640 * 480);
    EXPECT_EQ(pc::random(), 0.25f);  // no random number was taken
}

TEST_F(GameStartUp, TwinkleStarPlacesAndColours) {
    struct Case {
        int xRoll, yRoll, colourRoll;
        int x, y, colour;  // y > 479: nothing is drawn
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0},                                      // colour 0 draws black
        {10, 68, 2, 60, 476, 0},                                 // 2 / 4 = 0.5 rounds to 0
        {99, 1, 6, 594, 7, 2},                                   // 1.5 rounds to 2
        {50, 30, 10, 300, 210, 2},                               // 2.5 rounds to 2
        {50, 30, 58, 300, 210, 14},                              // 14.5 rounds to 14
        {50, 30, 60, 300, 210, 15}, {50, 30, 62, 300, 210, 15},  // 16 is drawn as 15
        {50, 30, 99, 300, 210, 15},                              // 24.75 rounds to 25, drawn as 15
        {7, 69, 40, 42, 483, -1},  // below the screen: neither star nor blank
        {7, 99, 40, 42, 693, -1},
    };
    for (const Case& c : cases) {
        pc::setScreenMode(12);
        pc::fillBox(0, 0, 639, 479, 4);
        pc::feedRandom({roll(c.xRoll, 100), roll(c.yRoll, 100), roll(c.colourRoll, 100)});
        twinkleStars(1);
        SCOPED_TRACE(testing::Message() << "star at " << c.x << "," << c.y);
        if (c.y > 479) {
            EXPECT_EQ(countColour(0, 0, 639, 479, 4), 640 * 480);
            continue;
        }
        EXPECT_EQ(pc::pixelAt(c.x, c.y), c.colour);
        EXPECT_EQ(pc::pixelAt(c.x + 10, c.y + 1), 0);  // the blanking pixel
        EXPECT_EQ(countColour(0, 0, 639, 479, 4), 640 * 480 - 2);
    }
}

}  // namespace
