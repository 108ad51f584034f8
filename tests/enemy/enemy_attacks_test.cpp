#include <vector>

#include "enemy_fixture.h"
#include "platform/keyboard.h"

namespace enemytest {
namespace {

// The enemy at (500, 155) for the beam, (480, 155) for the bolt; the player's
// reference point at x 145, so rangeX is 290 or 270.
struct BeamCase {
    std::int16_t offsetY;
    int endX;  // the beam's left end: 500 - beamLength, clipped at 0
    bool hits;
};

class EnemyBeam : public EnemyFixture, public ::testing::WithParamInterface<BeamCase> {};

// The beam is erased in black when its tones end: on a grey row it leaves a
// black line from its left end to enemyX + 53.
TEST_P(EnemyBeam, LengthAndDrainFollowTheOffset) {
    const BeamCase& c = GetParam();
    place(500, 155, static_cast<std::int16_t>(155 + c.offsetY));
    game.offsetY = 999;  // out of date: the attack recomputes it first
    const int row = 155 + 21;
    pc::fillBox(0, row, 639, row, 7);
    pc::feedRandom({roll(0, 50), roll(49, 50), roll(25, 50), roll(1, 50), roll(10, 50)});
    enemyBeamAttack();
    EXPECT_EQ(countPixels(c.endX, row, 553, row, 0), 553 - c.endX + 1);
    if (c.endX > 0) {
        EXPECT_EQ(pc::pixelAt(c.endX - 1, row), 7);
    }
    EXPECT_EQ(pc::pixelAt(554, row), 7);
    EXPECT_FLOAT_EQ(game.shieldPower, c.hits ? 200.0f - 2.22f : 200.0f);
    EXPECT_EQ(toneFrequencies(host),
              (std::vector<int>{340, 680 + 49, 1020 + 25, 1360 + 1, 1700 + 10}));
}

INSTANTIATE_TEST_SUITE_P(
    Bands, EnemyBeam,
    ::testing::Values(BeamCase{0, 142, true}, BeamCase{8, 142, true}, BeamCase{-4, 142, true},
                      BeamCase{-5, 142, false}, BeamCase{-8, 142, false}, BeamCase{9, 180, true},
                      BeamCase{20, 180, true}, BeamCase{23, 180, true}, BeamCase{24, 180, false},
                      BeamCase{-11, 180, false}, BeamCase{-12, 0, false}, BeamCase{-22, 0, false},
                      BeamCase{-23, 180, false}, BeamCase{39, 180, false}, BeamCase{40, 0, false},
                      BeamCase{59, 0, false}, BeamCase{60, 180, false}),
    [](const auto& info) { return caseName("Offset", info.param.offsetY); });

struct BoltCase {
    std::int16_t offsetY;
    int boltRange;
    bool hits;
};

class EnemyBolt : public EnemyFixture, public ::testing::WithParamInterface<BoltCase> {};

// The bolt hops 31 pixels at a time from 30 left of the enemy while the hop
// is within its range, with a tone of 4 x d + 1356 Hz at each hop, and leaves
// the screen as it found it.
TEST_P(EnemyBolt, RangeAndDrainFollowTheOffset) {
    const BoltCase& c = GetParam();
    place(480, 155, static_cast<std::int16_t>(155 + c.offsetY));
    game.offsetY = 999;
    enemyBoltAttack();
    std::vector<int> hops;
    for (int d = 30; d <= c.boltRange; d += 31) hops.push_back(4 * d + 1356);
    EXPECT_EQ(toneFrequencies(host), hops);
    EXPECT_FLOAT_EQ(game.shieldPower, c.hits ? 200.0f - 7.57f : 200.0f);
    EXPECT_EQ(countScreen(0), 640 * 480);
}

// rangeX 270: the bolt flies 270, 280 (rangeX + 10), 340 (rangeX + 70) or 500.
INSTANTIATE_TEST_SUITE_P(Bands, EnemyBolt,
                         ::testing::Values(BoltCase{0, 270, true}, BoltCase{-1, 270, true},
                                           BoltCase{1, 270, false}, BoltCase{2, 270, false},
                                           BoltCase{3, 280, false}, BoltCase{-2, 280, true},
                                           BoltCase{-3, 280, true}, BoltCase{-4, 340, true},
                                           BoltCase{-19, 340, true}, BoltCase{-20, 340, false},
                                           BoltCase{-27, 340, false}, BoltCase{-28, 280, false},
                                           BoltCase{-31, 500, false}, BoltCase{-50, 500, false},
                                           BoltCase{-51, 280, false}, BoltCase{16, 280, false},
                                           BoltCase{17, 500, false}, BoltCase{24, 500, false},
                                           BoltCase{25, 280, false}),
                         [](const auto& info) { return caseName("Offset", info.param.offsetY); });

// Hot keys pressed during an attack: CTRL and ALT are switched off, so their
// presses are lost for good; F1 stays on and its handler runs in the middle,
// with the shot on the screen, and the attack then goes on. Once the attack
// is over the traps are on again.
int handlerRuns = 0;
int shotPixels = 0;
int shotColour = 0;
void countingHandler() {
    ++handlerRuns;
    shotPixels = countScreen(shotColour);
}

struct TrapCase {
    const char* name;
    void (*attack)();
    int shotColour;
    std::uint8_t scan;
    int pressMs;  // after the attack starts
    int runs;     // handler runs once the attack is over and the events are polled
};

class EnemyAttackTraps : public EnemyFixture, public ::testing::WithParamInterface<TrapCase> {};

TEST_P(EnemyAttackTraps, CtrlAndAltAreLostDuringAnAttack) {
    const TrapCase& c = GetParam();
    handlerRuns = 0;
    shotPixels = 0;
    shotColour = c.shotColour;
    pc::defineKey(15, std::string("\x00\x1d", 2));
    pc::defineKey(16, std::string("\x00\x38", 2));
    for (std::int16_t trap : {1, 15, 16}) {
        pc::enableKeyTrap(trap);
        pc::setKeyTrap(trap, countingHandler);
    }
    const host::Nanos start = pc::machineTime();
    const host::Nanos press = start + c.pressMs * 1'000'000LL;
    host.setScript({{.time = press, .scan = c.scan, .down = true},
                    {.time = press + 5'000'000, .scan = c.scan, .down = false}});
    place(500, 155, 155);
    c.attack();
    pc::sleepSeconds(2);  // lets a press after the attack arrive
    for (int i = 0; i < 3; ++i) pc::pollEvents();
    EXPECT_EQ(handlerRuns, c.runs);
    EXPECT_LT(game.shieldPower, 200.0f) << "the attack did not go on to its end";
    if (c.runs == 1 && c.pressMs < 100) {
        EXPECT_GT(shotPixels, 0) << "the shot was not on the screen";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, EnemyAttackTraps,
    ::testing::Values(TrapCase{"CtrlDuringBeam", enemyBeamAttack, 9, 29, 20, 0},
                      TrapCase{"AltDuringBeam", enemyBeamAttack, 9, 56, 20, 0},
                      TrapCase{"F1DuringBeam", enemyBeamAttack, 9, 59, 20, 1},
                      TrapCase{"CtrlAfterBeam", enemyBeamAttack, 9, 29, 1000, 1},
                      TrapCase{"CtrlDuringBolt", enemyBoltAttack, 11, 29, 20, 0},
                      TrapCase{"AltDuringBolt", enemyBoltAttack, 11, 56, 20, 0},
                      TrapCase{"F1DuringBolt", enemyBoltAttack, 11, 59, 20, 1},
                      TrapCase{"AltAfterBolt", enemyBoltAttack, 11, 56, 1000, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace enemytest
