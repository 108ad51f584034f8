/*
 * Checks the photon torpedo: its flight length, hits, supply, key toggle and effect on a cloaked
 * enemy, and what the weapon keys do while it flies. The tests call firePhoton directly after aim,
 * and the beeps tell how far the ball went, because each position has its own pitch. Scripted key
 * taps reach the handlers during the flight, so firePhasers, and even firePhoton itself, can run
 * inside a firePhoton call that has not finished; the last tests depend on that nesting.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "play_field.h"

namespace {

using player_test::PlayField;
using Photons = PlayField;

constexpr std::int16_t kRange = 200;
// Here a real length for flightBeeps, unlike the constant of the same name in the phaser tests,
// which is a marker of -1.
constexpr int kFull = 500;

// The beeps of a flight whose length is `length`: one per position, the ball
// jumping 29 pixels from 6 pixels right of the ship.
std::vector<int> flightBeeps(int length) {
    std::vector<int> beeps;
    // A length of 250 gives offsets 6, 35 and so on to 238: nine beeps, from 1272 up to 4056.
    for (int offset = 6; offset <= length; offset += 29) beeps.push_back(1200 + 12 * offset);
    return beeps;
}

struct PhotonBand {
    std::int16_t offsetY;
    std::int16_t rangeX;
    int length;
    bool hit;
};

class PhotonBands : public PlayField, public ::testing::WithParamInterface<PhotonBand> {};

TEST_P(PhotonBands, FlightAndOutcome) {
    const PhotonBand band = GetParam();
    aim(band.offsetY, band.rangeX);
    // Fixes the random part of the score, so a hit is worth exactly 403.
    pc::feedRandom({0.35f});
    firePhoton();
    EXPECT_EQ(heard(), flightBeeps(band.length));
    EXPECT_EQ(game.photons, 10);
    EXPECT_EQ(game.score, band.hit ? 403 : 0);
    EXPECT_EQ(game.enemyDamage, band.hit ? 2 : 0);
    EXPECT_EQ(litPixels(0, 0, 639, 479), 0) << "every ball is erased";
}

// As with the phasers, length and hit change at different offsets. Hits run from -7 to 41, with
// length 250 up to 24 and 305 from 25. At -12, -8, 42 and 43 the flight is cut short without a
// hit, and -13 and 44 fly the full 500. The last case moves the enemy out to range 295.
INSTANTIATE_TEST_SUITE_P(
    Offsets, PhotonBands,
    ::testing::Values(
        PhotonBand{-13, kRange, kFull, false}, PhotonBand{-12, kRange, kRange + 50, false},
        PhotonBand{-8, kRange, kRange + 50, false}, PhotonBand{-7, kRange, kRange + 50, true},
        PhotonBand{-2, kRange, kRange + 50, true}, PhotonBand{-1, kRange, kRange + 50, true},
        PhotonBand{24, kRange, kRange + 50, true}, PhotonBand{25, kRange, kRange + 105, true},
        PhotonBand{41, kRange, kRange + 105, true}, PhotonBand{42, kRange, kRange + 105, false},
        PhotonBand{43, kRange, kRange + 50, false}, PhotonBand{44, kRange, kFull, false},
        PhotonBand{0, 295, 345, true}));

// Literal numbers check the flight without help from flightBeeps: the length is 345, and 6 + 11 *
// 29 = 325 is the last offset within it.
TEST_F(Photons, FarthestInBandFlightHasTwelvePositions) {
    aim(0, 295);
    firePhoton();
    const std::vector<int> beeps = heard();
    ASSERT_EQ(beeps.size(), 12u);
    EXPECT_EQ(beeps.back(), 1200 + 12 * 325);
}

struct PhotonCall {
    const char* what;
    std::int16_t photons;
    std::int16_t toggle;
    std::int16_t exploding;
    std::int16_t photonsAfter;
    std::int16_t toggleAfter;
    bool flies;
    bool emptyTone;
};

class PhotonCalls : public PlayField, public ::testing::WithParamInterface<PhotonCall> {};

TEST_P(PhotonCalls, SupplyToggleAndSound) {
    const PhotonCall call = GetParam();
    aim(0, kRange);
    game.photons = call.photons;
    game.photonKeyToggle = call.toggle;
    game.shipExploding = call.exploding;
    firePhoton();
    EXPECT_EQ(game.photons, call.photonsAfter) << call.what;
    EXPECT_EQ(game.photonKeyToggle, call.toggleAfter) << call.what;
    // Stays empty when neither flag is set, so ignored calls must be completely silent.
    std::vector<int> expected;
    if (call.flies) expected = flightBeeps(kRange + 50);
    if (call.emptyTone) expected = {400};
    EXPECT_EQ(heard(), expected) << call.what;
    EXPECT_EQ(game.enemyDamage, call.flies ? 2 : 0) << call.what;
}

// An empty supply still flips the toggle from 0 to 1 and sounds 400, but the next call only flips
// it back, without a tone. During an explosion, supply and toggle both stay as they were.
INSTANTIATE_TEST_SUITE_P(
    Calls, PhotonCalls,
    ::testing::Values(PhotonCall{"last torpedo", 1, 0, 0, 0, 1, true, false},
                      PhotonCall{"none left", 0, 0, 0, 0, 1, false, true},
                      PhotonCall{"none left, second event", 0, 1, 0, 0, 0, false, false},
                      PhotonCall{"every second event", 5, 1, 0, 5, 0, false, false},
                      PhotonCall{"exploding", 5, 0, 1, 5, 0, false, false},
                      PhotonCall{"exploding, toggle 1", 5, 1, 1, 5, 1, false, false}));

// The anonymous namespace keeps this type apart from the phaser tests' CloakFlash, which has one
// more field.
struct CloakFlash {
    std::int16_t damageBefore;
    bool flashes;
};

class PhotonCloak : public PlayField, public ::testing::WithParamInterface<CloakFlash> {};

TEST_P(PhotonCloak, HitFlashesTheCloakedEnemy) {
    const CloakFlash c = GetParam();
    aim(0, kRange);
    pc::fillBox(game.enemyX - 20, game.enemyY - 25, game.enemyX + 115, game.enemyY + 40, 6);
    pc::captureImage(game.enemyX - 20, game.enemyY - 25, game.enemyX + 115, game.enemyY + 40,
                     game.enemyShipImage);
    pc::clearScreen();
    game.enemyDamage = c.damageBefore;
    game.enemyCloaked = 1;
    firePhoton();
    EXPECT_EQ(game.enemyDamage, c.damageBefore + 2);
    EXPECT_EQ(pc::pixelAt(game.enemyX + 60, game.enemyY + 30), c.flashes ? 6 : 0);
}

// A torpedo adds 2, so the damage after the hit is 8, 9, 27 and 28, and only the middle two flash.
INSTANTIATE_TEST_SUITE_P(Damage, PhotonCloak,
                         ::testing::Values(CloakFlash{6, false}, CloakFlash{7, true},
                                           CloakFlash{25, true}, CloakFlash{26, false}));

// CTRL in mid-flight fires the phasers between two jumps of the ball; an ALT
// press after that runs the photon procedure inside the running one, which
// only flips the toggle back.
TEST_F(Photons, PhasersFireInMidFlight) {
    aim(0, kRange);
    armWeaponKeys();
    game.phaserKeyToggle = 0;
    tapsAt(player_test::kLeftCtrl, {25});
    pc::feedRandom({0.0f, 0.0f});
    firePhoton();
    EXPECT_EQ(game.phaserKeyToggle, 1);
    // One point from the phaser shot and two from the torpedo; the score adds up the same way, 141
    // + 400 with both random values at 0.
    EXPECT_EQ(game.enemyDamage, 3);
    EXPECT_EQ(game.score, 141 + 400);
    const std::vector<int> beeps = heard();
    const std::vector<int> flight = flightBeeps(kRange + 50);
    ASSERT_EQ(beeps.size(), flight.size() + 5);
    // The flight's lowest beep is 1272, so 740 can only be the start of the phaser shot.
    const auto shot = std::find(beeps.begin(), beeps.end(), 740);
    ASSERT_NE(shot, beeps.end());
    EXPECT_GT(shot - beeps.begin(), 0) << "the ball flew before the shot";
    EXPECT_EQ(std::vector<int>(shot, shot + 5), (std::vector<int>{740, 1480, 2220, 2960, 3700}));
    std::vector<int> rest(beeps.begin(), shot);
    rest.insert(rest.end(), shot + 5, beeps.end());
    // With the five shot tones cut out, the flight must be whole: the shot interrupts the ball but
    // neither shortens nor restarts it.
    EXPECT_EQ(rest, flight);
}

TEST_F(Photons, AltAfterAMidFlightPhaserShotOnlyFlipsTheToggle) {
    aim(0, kRange);
    armWeaponKeys();
    // ALT has to come after the phaser shot, which switches the photon trap back on when it ends,
    // and before the flight is over, since nothing polls for keys afterwards. The inner firePhoton
    // finds the toggle at 1, sets it to 0 and launches nothing.
    script({{25, player_test::kLeftCtrl}, {165, player_test::kLeftAlt}});
    firePhoton();
    EXPECT_EQ(game.photons, 10);
    EXPECT_EQ(game.photonKeyToggle, 0);
    EXPECT_EQ(heard().size(), flightBeeps(kRange + 50).size() + 5);
}

TEST_F(Photons, AltDuringTheFlightIsLost) {
    aim(0, kRange);
    armWeaponKeys();
    tapsAt(player_test::kLeftAlt, {30, 60});
    firePhoton();
    // No phaser shot has switched the trap back on here, so both taps are gone, and this poll must
    // not bring them back. The toggle at 1 comes from the launch itself.
    pc::pollEvents();
    EXPECT_EQ(game.photons, 10);
    EXPECT_EQ(game.photonKeyToggle, 1);
    tapNow(player_test::kLeftAlt);
    EXPECT_EQ(game.photonKeyToggle, 0) << "ALT works again after the flight";
}

}  // namespace
