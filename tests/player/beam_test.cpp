/*
 * Checks the moves of power from phasers to shields and the containment beam's reach, catch,
 * sounds, message line and hold on the weapon keys. The beam tests place ship and enemy with aim,
 * set beamReady, call fireContainmentBeam directly and then compare the game fields, the tones the
 * speaker sounded and pixels on the screen. Since the tones follow the rings one for one,
 * beamTones turns an expected beam length into the exact sound sequence, and so the sound stands
 * in for the length.
 */
#include <gtest/gtest.h>

#include "platform/screen.h"
#include "play_field.h"

namespace {

using player_test::PlayField;
using Beam = PlayField;

// With playerX at 145, aim puts the enemy at x = 145 + 65 + 200 = 410.
constexpr std::int16_t kRange = 200;
constexpr int kFull = 500;

// One transfer divides the phaser power by 1.1333 and gives the difference to the shields: 200 /
// 1.1333 = 176.5, so the shields go from 50 to 73.5. The fourth press repeats the third pair of
// values because the level's three transfers are spent.
TEST_F(Beam, ThreeTransfersPerLevel) {
    game.level = 2;
    game.phaserPower = 200.0f;
    game.shieldPower = 50.0f;
    const float phaser[] = {176.5f, 155.7f, 137.4f, 137.4f};
    const float shield[] = {73.5f, 94.3f, 112.6f, 112.6f};
    for (int press = 0; press < 4; ++press) {
        transferPower();
        EXPECT_NEAR(game.phaserPower, phaser[press], 0.05f) << "press " << press + 1;
        EXPECT_NEAR(game.shieldPower, shield[press], 0.05f) << "press " << press + 1;
        EXPECT_NEAR(game.phaserPower + game.shieldPower, 250.0f, 0.001f);
    }
    EXPECT_EQ(game.transfersUsed, 3);
    EXPECT_TRUE(heard().empty());
}

struct Transfer {
    const char* what;
    std::int16_t level;
    std::int16_t used;
    float phaser;
    std::int16_t usedAfter;
    float phaserAfter;
};

class Transfers : public PlayField, public ::testing::WithParamInterface<Transfer> {};

TEST_P(Transfers, WhenNothingMoves) {
    const Transfer t = GetParam();
    game.level = t.level;
    game.transfersUsed = t.used;
    game.phaserPower = t.phaser;
    game.shieldPower = 50.0f;
    transferPower();
    EXPECT_EQ(game.transfersUsed, t.usedAfter) << t.what;
    EXPECT_FLOAT_EQ(game.phaserPower, t.phaserAfter) << t.what;
    // The shields must gain exactly what the phasers lost; in the last case that is 100 - 88.24 =
    // 11.76, giving 61.76.
    EXPECT_FLOAT_EQ(game.shieldPower, 50.0f + t.phaser - t.phaserAfter) << t.what;
}

// Level 1 refuses without touching the count, and so does a count of 3. A power of exactly 10
// moves nothing yet still raises the count from 0 to 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, Transfers,
    ::testing::Values(Transfer{"level 1", 1, 0, 200.0f, 0, 200.0f},
                      Transfer{"level 1, any count", 1, 5, 200.0f, 5, 200.0f},
                      Transfer{"all used", 3, 3, 200.0f, 3, 200.0f},
                      Transfer{"exactly 10 uses an attempt", 2, 0, 10.0f, 1, 10.0f},
                      Transfer{"last one", 5, 2, 100.0f, 3, 100.0f / 1.1333f}));

// The beam's train of rings sounds one rising tone per ring; a catch adds 20
// tones of the rings around the enemy.
std::vector<int> beamTones(int length, bool caught) {
    std::vector<int> tones;
    // Rings start at offset 1 and stand 7 apart, the length itself included. A length of 248 gives
    // offsets 1 to 246, which is 36 tones from 60 to 14760.
    for (int offset = 1; offset <= length; offset += 7) tones.push_back(60 * offset);
    if (caught)
        for (int k = 1; k <= 20; ++k) tones.push_back(120 * k);
    return tones;
}

struct BeamBand {
    std::int16_t offsetY;
    int length;
    bool caught;
};

class BeamBands : public PlayField, public ::testing::WithParamInterface<BeamBand> {};

TEST_P(BeamBands, RingsAndCatch) {
    const BeamBand band = GetParam();
    aim(band.offsetY, kRange);
    game.beamReady = 1;
    // Starts at the opposite of the value expected afterwards, so a beam that leaves the field
    // alone fails in both outcomes.
    game.enemyHeld = band.caught ? 0 : 1;
    fireContainmentBeam();
    EXPECT_EQ(heard(), beamTones(band.length, band.caught));
    EXPECT_EQ(game.enemyCaught, band.caught ? 1 : 0);
    EXPECT_EQ(game.enemyHeld, band.caught ? 1 : 0);
    EXPECT_EQ(game.beamReady, 0);
    // The train is erased; the two rings around a caught enemy stay.
    EXPECT_EQ(litPixels(0, game.playerY, game.enemyX - 30, game.playerY + 40), 0);
    const int ringTop = game.enemyY - 36;
    EXPECT_EQ(pc::pixelAt(game.enemyX + 45, ringTop), band.caught ? 11 : 0);
    EXPECT_EQ(pc::pixelAt(game.enemyX + 45, ringTop + 3), band.caught ? 9 : 0);
}

// The offsets sit on both sides of each band edge. From -43 to 10 the beam stops at 248 and
// catches, from 11 to 21 it reaches 310 and catches, and at -44 or 22 it runs the full 500 and
// misses.
INSTANTIATE_TEST_SUITE_P(Offsets, BeamBands,
                         ::testing::Values(BeamBand{-45, kFull, false}, BeamBand{-44, kFull, false},
                                           BeamBand{-43, kRange + 48, true},
                                           BeamBand{10, kRange + 48, true},
                                           BeamBand{11, kRange + 110, true},
                                           BeamBand{21, kRange + 110, true},
                                           BeamBand{22, kFull, false}, BeamBand{23, kFull, false}));

// Counts the rings with plain numbers instead of beamTones, so an error in that helper can't hide
// here: 1 + 71 * 7 = 498 is the last offset within 500.
TEST_F(Beam, AFullLengthBeamHasSeventyTwoRings) {
    aim(-60, kRange);
    game.beamReady = 1;
    fireContainmentBeam();
    const std::vector<int> tones = heard();
    ASSERT_EQ(tones.size(), 72u);
    EXPECT_EQ(tones.back(), 60 * 498);
}

constexpr const char* kPoweredUp = "The Containment Beam is Powered up Captain.";

struct MessageCase {
    std::int16_t beamReady;
    std::int16_t demoRunning;
    bool blanked;
};

class BeamMessage : public PlayField, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(BeamMessage, MessageLine) {
    const MessageCase m = GetParam();
    aim(0, kRange);
    pc::setTextColor(12);
    // Text row 26 covers pixel rows 400 to 415, since (26 - 1) * 16 = 400; the pixel counts below
    // look at just that strip.
    pc::locateCursor(26, 20);
    pc::printText(pc::cp437(kPoweredUp));
    const int lit = litPixels(0, 400, 639, 415);
    // Without a visible message the later comparison could be 0 against 0 and prove nothing.
    ASSERT_GT(lit, 0);
    game.beamReady = m.beamReady;
    game.demoRunning = m.demoRunning;
    fireContainmentBeam();
    EXPECT_EQ(litPixels(0, 400, 639, 415), m.blanked ? 0 : lit);
    if (m.beamReady == 0) {
        EXPECT_TRUE(heard().empty());
        EXPECT_EQ(litPixels(0, 0, 639, 399), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BeamMessage,
                         ::testing::Values(MessageCase{1, 0, true}, MessageCase{1, 1, false},
                                           MessageCase{0, 0, false}));

TEST_F(Beam, SecondPressWithoutPowerDoesNothing) {
    aim(0, kRange);
    game.beamReady = 1;
    fireContainmentBeam();
    const std::size_t tones = heard().size();
    // Cleared by hand so that a second catch would show; the first beam has already used up
    // beamReady.
    game.enemyCaught = 0;
    fireContainmentBeam();
    EXPECT_EQ(heard().size(), tones);
    EXPECT_EQ(game.enemyCaught, 0);
}

// Neither weapon can fire over the beam: CTRL and ALT pressed while the rings
// run are lost, and both keys work again afterwards.
TEST_F(Beam, WeaponKeysDuringTheBeamAreLost) {
    aim(0, kRange);
    armWeaponKeys();
    game.beamReady = 1;
    std::vector<std::pair<double, std::uint8_t>> taps;
    for (double t : {20.0, 200.0, 600.0}) {
        taps.emplace_back(t, player_test::kLeftCtrl);
        taps.emplace_back(t + 20, player_test::kLeftAlt);
    }
    script(taps);
    fireContainmentBeam();
    // Gives a key press that was merely held back the chance to run, which would flip a toggle.
    pc::pollEvents();
    EXPECT_EQ(game.phaserKeyToggle, 0);
    EXPECT_EQ(game.photonKeyToggle, 0);
    // Has to come before the taps below, because a working CTRL fires the phasers and adds their
    // tones.
    EXPECT_EQ(heard(), beamTones(kRange + 48, true));
    tapNow(player_test::kLeftCtrl);
    tapNow(player_test::kLeftAlt);
    EXPECT_EQ(game.phaserKeyToggle, 1);
    EXPECT_EQ(game.photonKeyToggle, 1);
}

}  // namespace
