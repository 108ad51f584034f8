/*
 * Checks the phasers: how far the beam reaches, which offsets hit, what a shot costs, and how the
 * key toggle, an exploding ship and a cloaked enemy change the outcome. The tests set the fields
 * of game, call firePhasers directly and read back score, damage, power, tones and pixels. The
 * toggle shapes the call sequences, since a call that finds it at 1 only flips it to 0 and fires
 * nothing. The key tests also swap the photon handler for a counter, to see when ALT gets through.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "play_field.h"

namespace {

using player_test::PlayField;
using Phasers = PlayField;

constexpr std::int16_t kRange = 200;
constexpr int kFull = -1;  // a full-length beam, 500 pixels, cut at the screen edge

struct PhaserBand {
    std::int16_t offsetY;
    int reach;  // how far right of playerX the beam ends, or kFull
    bool hit;
};

class PhaserBands : public PlayField, public ::testing::WithParamInterface<PhaserBand> {};

TEST_P(PhaserBands, BeamLengthAndOutcome) {
    const PhaserBand band = GetParam();
    aim(band.offsetY, kRange);
    const int row = game.playerY + 7;
    pc::drawLine(0, row, 639, row, 5);  // the erased beam shows as a black gap in it
    // Fixes the random part of the score, so a hit is worth exactly 146.
    pc::feedRandom({0.55f});
    firePhasers();

    const int x = game.playerX;
    // For a reach of 250 the gap ends at x = 145 + 250 = 395. A full beam would end at 645, past
    // the last column, so 639 is checked instead.
    const int end = band.reach == kFull ? 639 : x + band.reach;
    EXPECT_EQ(pc::pixelAt(x + 1, row), 5);
    EXPECT_EQ(pc::pixelAt(x + 2, row), 0);
    EXPECT_EQ(pc::pixelAt(end, row), 0);
    if (end < 639) {
        EXPECT_EQ(pc::pixelAt(end + 1, row), 5);
    }
    EXPECT_EQ(heard(), (std::vector<int>{740, 1480, 2220, 2960, 3700}));
    EXPECT_EQ(game.score, band.hit ? 146 : 0);
    EXPECT_EQ(game.enemyDamage, band.hit ? 1 : 0);
    EXPECT_FLOAT_EQ(game.phaserPower, 200.0f - 0.63f);
}

// Reach and hit have separate edges. The beam is cut short from -20 to 29, at 250 up to offset 7
// and at 315 from 8 on, but it only does damage from -18 to 17.
INSTANTIATE_TEST_SUITE_P(
    Offsets, PhaserBands,
    ::testing::Values(PhaserBand{-21, kFull, false}, PhaserBand{-20, kRange + 50, false},
                      PhaserBand{-19, kRange + 50, false}, PhaserBand{-18, kRange + 50, true},
                      PhaserBand{7, kRange + 50, true}, PhaserBand{8, kRange + 115, true},
                      PhaserBand{17, kRange + 115, true}, PhaserBand{18, kRange + 115, false},
                      PhaserBand{29, kRange + 115, false}, PhaserBand{30, kFull, false},
                      PhaserBand{31, kFull, false}));

struct PhaserCall {
    const char* what;
    float power;
    std::int16_t toggle;
    std::int16_t exploding;
    float powerAfter;
    std::int16_t toggleAfter;
    std::vector<int> tones;
};

class PhaserCalls : public PlayField, public ::testing::WithParamInterface<PhaserCall> {};

// Stands at namespace scope so that the handlers, lambdas without captures, can reach it. A test
// that counts with it must set it to 0 first.
int photonRuns = 0;

// Whichever way the call ends, the photon trap is on again after it.
TEST_P(PhaserCalls, PowerToggleSoundAndPhotonTrap) {
    const PhaserCall call = GetParam();
    aim(0, kRange);
    armWeaponKeys();
    photonRuns = 0;
    // Must follow armWeaponKeys, which binds the same key to firePhoton and would undo this.
    pc::setKeyTrap(16, [] { ++photonRuns; });
    game.phaserPower = call.power;
    game.phaserKeyToggle = call.toggle;
    game.shipExploding = call.exploding;
    firePhasers();
    EXPECT_FLOAT_EQ(game.phaserPower, call.powerAfter) << call.what;
    EXPECT_EQ(game.phaserKeyToggle, call.toggleAfter) << call.what;
    EXPECT_EQ(heard(), call.tones) << call.what;
    // Offset 0 lies in the hit band, so five tones, the sound of a real shot, also mean one point
    // of damage.
    EXPECT_EQ(game.enemyDamage, call.tones.size() == 5 ? 1 : 0) << call.what;
    tapNow(player_test::kLeftAlt);
    EXPECT_EQ(photonRuns, 1) << call.what;
}

const std::vector<int> kShot{740, 1480, 2220, 2960, 3700};

// A power of 1.0 still fires and leaves 0.37. Anything below 1 is dropped to 0 with the single
// tone 500, and the toggle flips all the same. While the ship explodes, neither power nor toggle
// changes.
INSTANTIATE_TEST_SUITE_P(
    Calls, PhaserCalls,
    ::testing::Values(PhaserCall{"last full shot", 1.0f, 0, 0, 1.0f - 0.63f, 1, kShot},
                      PhaserCall{"remains run dry", 1.0f - 0.63f, 0, 0, 0.0f, 1, {500}},
                      PhaserCall{"below one", 0.5f, 0, 0, 0.0f, 1, {500}},
                      PhaserCall{"every second event", 200.0f, 1, 0, 200.0f, 0, {}},
                      PhaserCall{"exploding, toggle 0", 200.0f, 0, 1, 200.0f, 0, {}},
                      PhaserCall{"exploding, toggle 1", 200.0f, 1, 1, 200.0f, 1, {}}));

// Every second call is ignored, so power goes 2.0, 1.37, 0.74 on calls 1 and 3, and call 5 finds
// less than 1 and sets it to 0. The remaining calls must keep it there.
TEST_F(Phasers, NeverBelowZeroOverManyShots) {
    aim(100, kRange);
    game.phaserPower = 2.0f;
    for (int i = 0; i < 12; ++i) {
        firePhasers();
        EXPECT_GE(game.phaserPower, 0.0f);
    }
    EXPECT_EQ(game.phaserPower, 0.0f);
}

struct CloakFlash {
    std::int16_t damageBefore;
    std::int16_t cloaked;
    bool flashes;
};

class PhaserCloak : public PlayField, public ::testing::WithParamInterface<CloakFlash> {};

TEST_P(PhaserCloak, HitFlashesTheCloakedEnemy) {
    const CloakFlash c = GetParam();
    aim(0, kRange);
    // The block is captured as the enemy picture and then cleared away, so colour 6 seen after the
    // shot can only come from the picture being drawn again.
    pc::fillBox(game.enemyX - 20, game.enemyY - 25, game.enemyX + 115, game.enemyY + 40, 6);
    pc::captureImage(game.enemyX - 20, game.enemyY - 25, game.enemyX + 115, game.enemyY + 40,
                     game.enemyShipImage);
    pc::clearScreen();
    game.enemyDamage = c.damageBefore;
    game.enemyCloaked = c.cloaked;
    firePhasers();
    EXPECT_EQ(game.enemyDamage, c.damageBefore + 1);
    EXPECT_EQ(pc::pixelAt(game.enemyX, game.enemyY), c.flashes ? 6 : 0);
    EXPECT_EQ(pc::pixelAt(game.enemyX + 115, game.enemyY + 40), c.flashes ? 6 : 0);
}

// Counted after the hit, damage of 10 and 32 flashes while 9 and 33 do not. The last case has
// damage in the range but no cloak.
INSTANTIATE_TEST_SUITE_P(Damage, PhaserCloak,
                         ::testing::Values(CloakFlash{8, 1, false}, CloakFlash{9, 1, true},
                                           CloakFlash{31, 1, true}, CloakFlash{32, 1, false},
                                           CloakFlash{9, 0, false}));

TEST_F(Phasers, SecondFlashHidesTheEnemyAgain) {
    aim(0, kRange);
    pc::fillBox(game.enemyX - 20, game.enemyY - 25, game.enemyX + 115, game.enemyY + 40, 6);
    pc::captureImage(game.enemyX - 20, game.enemyY - 25, game.enemyX + 115, game.enemyY + 40,
                     game.enemyShipImage);
    pc::clearScreen();
    game.enemyDamage = 12;
    game.enemyCloaked = 1;
    for (int event = 0; event < 3; ++event) firePhasers();  // fire, ignored, fire
    // Two of the three calls hit, so the picture is drawn twice, and the second drawing takes the
    // first one off the screen.
    EXPECT_EQ(game.enemyDamage, 14);
    EXPECT_EQ(pc::pixelAt(game.enemyX, game.enemyY), 0);
}

// The photon trap is off for the whole shot: ALT pressed in mid-shot is lost.
TEST_F(Phasers, AltDuringTheShotIsLost) {
    aim(0, kRange);
    armWeaponKeys();
    photonRuns = 0;
    pc::setKeyTrap(16, [] { ++photonRuns; });
    tapsAt(player_test::kLeftAlt, {30});
    firePhasers();
    ASSERT_EQ(heard().size(), 5u);
    // A press that was only postponed would run its handler here, so the count of 0 shows that it
    // was dropped.
    pc::pollEvents();
    EXPECT_EQ(photonRuns, 0);
}

}  // namespace
