// A game played headless from start-up with a fixed seed: the first ship is
// lost to an idle player, the second ship destroys the enemy.
#include <gtest/gtest.h>

#include <string>

#include "../support/game_fixture.h"
#include "../support/timings.h"
#include "flow/flow.h"
#include "platform/error.h"
#include "platform/keyboard.h"
#include "platform/machine.h"

namespace {

// The opening show waits for a key at its end ("Hit Any Key to Continue...");
// the first level box follows the wipe, and the fight's moments below lie
// kFight later than they would without the show.
using testsupport::kOpeningKeyMs;
constexpr double kFight = testsupport::kFirstLevelStart;

std::string at(double seconds, const char* event) {
    return std::to_string(static_cast<int>(seconds * 1000)) + " " + event + "\n";
}

// The player waits through the first ship's loss and the next level box.
// Then F3 holds the enemy, as the containment beam does but until the enemy's
// end, and leaves it one hit short of that end; the player moves down to y 142
// and fires phasers and photons by turns, which between them hit an enemy
// anywhere from y 101 to 160.
std::string playerKeys() {
    std::string keys = std::to_string(kOpeningKeyMs) + " tap Space\n";
    keys += at(kFight + 32.0, "tap F3");
    for (int i = 0; i < 6; ++i) keys += at(kFight + 32.2 + 0.15 * i, "tap Right");
    for (int i = 0; i < 10; ++i) {
        keys += at(kFight + 33.5 + 0.1 * i, i % 2 == 0 ? "tap LCtrl" : "tap LAlt");
    }
    return keys;
}

void holdTheEnemyOneHitShort() {
    game.enemyHeld = 1;
    game.holdCount = 32000;  // the enemy's destruction ends the hold
    game.enemyDamage = game.enemyDamageLimit;
}

class Scenario : public GameFixture {
  protected:
    // Plays from start-up to `seconds` of machine time.
    void playUntil(double seconds) {
        reset({.seed = 1, .seedFixed = true, .until = static_cast<pc::Nanos>(seconds * 1e9)});
        // F3 is no key of the game's: the test uses it to set the fight up.
        pc::enableKeyTrap(3);
        pc::setKeyTrap(3, holdTheEnemyOneHitShort);
        script(playerKeys());
        EXPECT_THROW(gameStartUp(), host::RunEnd);
    }

    static int notBlack(int x1, int y1, int x2, int y2) {
        return (x2 - x1 + 1) * (y2 - y1 + 1) - countColour(x1, y1, x2, y2, 0);
    }

    static void expectLevelBox() {
        EXPECT_EQ(pc::pixelAt(230, 200), 14);
        EXPECT_GT(countColour(248, 208, 391, 223, 11), 100);  // "Get Ready Captain!"
    }
};

TEST_F(Scenario, TheFirstLevelBox) {
    playUntil(kFight + 1.0);
    expectLevelBox();
    EXPECT_EQ(game.level, 1);
    EXPECT_EQ(game.ships, 5);
    EXPECT_EQ(game.shieldPower, 200.0f);
    // Both ship pictures, the panel's bars and its values.
    EXPECT_GT(countColour(0, 75, 180, 140, 15), 500);
    EXPECT_GT(notBlack(480, 130, 615, 195), 500);
    EXPECT_GT(countColour(1, 415, 630, 418, 7), 2400);
    EXPECT_GT(countColour(80, 432, 127, 447, 11), 50);  // the shield's 200.0%
}

TEST_F(Scenario, TheIdlePlayerLosesTheFirstShip) {
    playUntil(kFight + 22.3);
    EXPECT_EQ(game.shipExploding, 1);
    EXPECT_EQ(game.ships, 4);
    EXPECT_LT(game.shieldPower, 2.0f);
    EXPECT_GT(
        countColour(game.playerX - 15, game.playerY - 40, game.playerX + 15, game.playerY + 40, 14),
        0);  // the explosion's yellow ellipse

    playUntil(kFight + 28.0);
    expectLevelBox();
    EXPECT_EQ(game.shipExploding, 0);
    EXPECT_EQ(game.ships, 4);
    EXPECT_EQ(game.level, 1);
    EXPECT_EQ(game.photons, 11);
    EXPECT_EQ(game.shieldPower, 200.0f);
    EXPECT_EQ(game.playerX, 145);
    EXPECT_EQ(game.playerY, 100);
    EXPECT_EQ(game.enemyX, 500);
    EXPECT_EQ(game.enemyY, 155);
    EXPECT_GT(countColour(5, 75, 185, 140, 15), 500);  // the new ship
}

TEST_F(Scenario, TheSecondShipDestroysTheEnemy) {
    playUntil(kFight + 45.0);
    expectLevelBox();
    EXPECT_GT(countColour(344, 240, 351, 255, 12), 10);  // "Level:  2"
    EXPECT_EQ(game.level, 2);
    EXPECT_EQ(game.enemyDamageLimit, 8);
    EXPECT_EQ(game.enemyDamage, 0);
    EXPECT_EQ(game.ships, 4);
    EXPECT_EQ(game.shieldPower, 200.0f);
    EXPECT_GE(game.score, 1000 + 141);  // the bonus and at least one hit
    // The bonus box has gone; only the yellow disc and a few stars are left.
    EXPECT_LT(notBlack(180, 1, 420, 55) - countColour(180, 1, 420, 55, 14), 20);
    EXPECT_GT(notBlack(480, 130, 615, 195), 500);  // the next enemy
    EXPECT_GT(countColour(5, 75, 185, 140, 15), 500);
}

}  // namespace
