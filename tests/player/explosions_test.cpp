#include <gtest/gtest.h>

#include <algorithm>

#include "platform/clock.h"
#include "play_field.h"

namespace {

using player_test::PlayField;
using Explosions = PlayField;

// Lit pixels in the rectangle that are not where a twinkling star of the level
// start can land (stars stand on columns that are multiples of 6 and rows
// that are multiples of 7).
int litBesidesStars(int x1, int y1, int x2, int y2) {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) n += pc::pixelAt(x, y) > 0 && (x % 6 != 0 || y % 7 != 0);
    return n;
}

class EnemyExplosion : public PlayField, public ::testing::WithParamInterface<double> {};

TEST_P(EnemyExplosion, WipesItsAreaAndRaisesTheLevel) {
    pc::seedRandom(GetParam());
    game.enemyX = 400;
    game.enemyY = 200;
    game.level = 4;
    game.holdCount = 37;
    game.enemyHeld = 1;
    game.score = 1234;
    pc::fillBox(380, 175, 515, 240, 6);  // the enemy picture
    const host::Nanos before = pc::machineTime();
    explodeEnemy();
    EXPECT_GE(pc::machineTime() - before, player_test::ms(1400)) << "paced by its tones";
    EXPECT_EQ(game.level, 5);
    EXPECT_EQ(game.holdCount, 0);
    EXPECT_EQ(game.enemyHeld, 1);
    EXPECT_EQ(game.score, 1234);
    EXPECT_EQ(game.ships, 3);
    EXPECT_EQ(game.photons, 11);
    EXPECT_EQ(game.shieldPower, 200.0f);
    EXPECT_EQ(game.phaserPower, 200.0f);
    EXPECT_EQ(litPixels(0, 0, 639, 479), 0) << "the wipe covers the whole explosion";
}

INSTANTIATE_TEST_SUITE_P(Seeds, EnemyExplosion, ::testing::Values(1.0, 2024.0, 86399.5));

TEST_F(Explosions, EnemyExplosionPausesWhereAFactorIsZero) {
    // First round: a = 0 (silent 220 x a), dy = 0 + 0 (silent 50 x dy).
    pc::feedRandom({0.0f, 0.5f, 0.5f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.5f});
    const host::Nanos before = pc::machineTime();
    explodeEnemy();
    const std::vector<int> tones = heard();
    ASSERT_GE(tones.size(), 3u);
    EXPECT_EQ(tones[0], 600);
    EXPECT_EQ(tones[1], 70);
    EXPECT_EQ(tones[2], 540);
    const auto first = std::find_if(host.tones().begin(), host.tones().end(),
                                    [](const host::ToneSpan& s) { return s.frequency > 0; });
    // Two silent pauses of 0.1 tick (2 sound units of 1/22 tick) come first.
    EXPECT_GE(first->start - before, player_test::ms(4 * 1000 / (22 * 18.2)));
}

TEST_F(Explosions, ShipLostTakesAShipAndStartsTheLevelAgain) {
    game.ships = 3;
    game.photons = 30;
    game.phaserPower = 40.0f;
    game.shieldPower = 1.5f;
    game.enemyDamage = 5;
    game.playerX = 145;
    game.playerY = 240;
    drawPlayerShip(2);
    const host::Nanos before = pc::machineTime();
    loseShip();
    EXPECT_EQ(game.ships, 2);
    EXPECT_EQ(game.shipExploding, 0);
    EXPECT_GE(pc::machineTime() - before, player_test::ms(3000)) << "paced by its tones";
    // The level start of a lost ship.
    EXPECT_EQ(game.photons, 11);
    EXPECT_EQ(game.phaserPower, 200.0f);
    EXPECT_EQ(game.shieldPower, 200.0f);
    EXPECT_EQ(game.enemyDamage, 0);
    EXPECT_EQ(game.playerX, 145);
    EXPECT_EQ(game.playerY, 100);
    // The wipe from (10, 208) to (189, 303) leaves nothing of ship or explosion.
    EXPECT_EQ(litBesidesStars(10, 208, 189, 303), 0);
    EXPECT_EQ(litBesidesStars(190, 150, 215, 390), 0) << "the explosion stays in its area";
}

// CTRL and ALT during the explosion reach their procedures, which do nothing:
// no sound, no toggle flipped.
TEST_F(Explosions, WeaponKeysDuringTheExplosionDoNothing) {
    game.playerY = 240;
    armWeaponKeys();
    std::vector<std::pair<double, std::uint8_t>> taps;
    for (double t = 50; t < 3000; t += 400) {
        taps.emplace_back(t, player_test::kLeftCtrl);
        taps.emplace_back(t + 20, player_test::kLeftAlt);
    }
    script(taps);
    game.phaserKeyToggle = 0;
    game.photonKeyToggle = 1;
    loseShip();
    EXPECT_EQ(game.phaserKeyToggle, 0);
    EXPECT_EQ(game.photonKeyToggle, 1);
    for (int f : heard()) EXPECT_NE(f, 740) << "no phaser shot";
    tapNow(player_test::kLeftCtrl);
    EXPECT_EQ(game.phaserKeyToggle, 1) << "the keys were live all along";
}

}  // namespace
