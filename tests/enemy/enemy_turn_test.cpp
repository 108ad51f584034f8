/*
 * Runs enemyTurn on a fixed list of random numbers and checks what the enemy did: its place, the
 * tones of an attack, the shield drain, the sparks and the hold counters. The order of the list
 * matters, because a turn draws the pursuit roll first, then the numbers of a pursuit move, then
 * the beam roll, and after that either the beam's tones or the bolt roll. The list ends with
 * kSentinel, so reading one more number afterwards shows whether exactly the expected ones were
 * drawn. Tests of a single acting turn set the countdown to 1 beforehand.
 */
#include <optional>
#include <utility>
#include <vector>

#include "enemy_fixture.h"

namespace enemytest {
namespace {

// Joins the parts in drawing order and adds the sentinel. For example, pursuit(39), beam(79) and
// bolt(79) give 0.9875, 0.99375, 0.99375 and then 0.8125.
std::vector<float> seq(std::initializer_list<std::vector<float>> parts) {
    std::vector<float> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    all.push_back(kSentinel);
    return all;
}
// The pursuit roll is out of 40, the beam and bolt rolls are out of 80. pursuit(2) is 2.5 / 40 =
// 0.0625, which the turn scales back to 2.
std::vector<float> pursuit(int r) {
    return {roll(r, 40)};
}
std::vector<float> beam(int r) {
    return {roll(r, 80)};
}
std::vector<float> bolt(int r) {
    return {roll(r, 80)};
}
// The numbers the sparks of a move draw (b, c and colour each: a spark at
// c = 66 and b = 3 in colour 10), and the five tone numbers of a beam.
const std::vector<float> kSparksUpOrDown(6, 0.5f);
// An advance draws ten numbers, four more than a move up or down. A wrong length here would shift
// the rolls that follow and misplace the sentinel.
const std::vector<float> kSparksAdvance(10, 0.5f);
// Zeros add nothing to the tones, so the first one is exactly the 340 Hz that the beam cases
// expect.
const std::vector<float> kBeamTones(5, 0.0f);

// A call takes one off the countdown, and when that leaves zero or less the enemy acts and the
// countdown goes back to 4. So 4 becomes 3 without acting, while 1, 0 and -3 all act and end at 4.
struct CountdownCase {
    std::int16_t before;
    std::int16_t after;
    bool acts;
};

class EnemyCountdown : public EnemyFixture, public ::testing::WithParamInterface<CountdownCase> {};

// An acting turn here rolls three numbers that choose nothing and ends with
// the status update, which prints the panel; a counting call does neither.
TEST_P(EnemyCountdown, ActsOnEveryFourthCall) {
    const CountdownCase& c = GetParam();
    place(500, 200, 100);
    game.enemyTurnCountdown = c.before;
    pc::feedRandom(seq({pursuit(39), beam(79), bolt(79)}));
    enemyTurn();
    EXPECT_EQ(game.enemyTurnCountdown, c.after);
    // After a call that only counts, the next number is still the pursuit roll, 0.9875, so the
    // comparison is false as expected.
    EXPECT_EQ(pc::random() == kSentinel, c.acts);
    EXPECT_EQ(countPixels(0, 432, 639, 447, 0) < 640 * 16, c.acts) << "panel row printed";
}

INSTANTIATE_TEST_SUITE_P(Calls, EnemyCountdown,
                         ::testing::Values(CountdownCase{4, 3, false}, CountdownCase{3, 2, false},
                                           CountdownCase{2, 1, false}, CountdownCase{1, 4, true},
                                           CountdownCase{0, 4, true}, CountdownCase{-3, 4, true}),
                         [](const auto& info) { return caseName("From", info.param.before); });

// A catch sets the hold to 80 and the same turn counts it to 79, even if an older hold was about
// to end. A hold of 3 drops to 2 and the enemy stays held; a hold of 2 goes straight to 0, and the
// enemy is freed and acts in that same turn.
struct HoldCase {
    const char* name;
    std::int16_t caught, holdCount;
    std::int16_t holdAfter, heldAfter;
    bool acts;
};

class EnemyHold : public EnemyFixture, public ::testing::WithParamInterface<HoldCase> {};

TEST_P(EnemyHold, CountsTheHoldDown) {
    const HoldCase& c = GetParam();
    place(500, 200, 100);
    game.enemyTurnCountdown = 1;
    game.enemyCaught = c.caught;
    // Set even in the case without a hold, to show that an acting turn clears it.
    game.enemyHeld = 1;
    game.holdCount = c.holdCount;
    pc::feedRandom(seq({pursuit(39), beam(79), bolt(79)}));
    enemyTurn();
    EXPECT_EQ(game.enemyCaught, 0);
    EXPECT_EQ(game.holdCount, c.holdAfter);
    EXPECT_EQ(game.enemyHeld, c.heldAfter);
    EXPECT_EQ(pc::random() == kSentinel, c.acts);
}

INSTANTIATE_TEST_SUITE_P(Turns, EnemyHold,
                         ::testing::Values(HoldCase{"CatchStartsAt80AndCounts", 1, 0, 79, 1, false},
                                           HoldCase{"NewCatchRestarts", 1, 2, 79, 1, false},
                                           HoldCase{"Three", 0, 3, 2, 1, false},
                                           HoldCase{"TwoEndsTheHold", 0, 2, 0, 0, true},
                                           HoldCase{"Free", 0, 0, 0, 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The rings' rows, above the panel (whose values print in 9 and 11 too).
int ringArea(int colour) {
    return countPixels(0, 150, 639, 250, colour);
}

// The whole hold: 312 calls with the enemy still and the rings on the screen,
// then an acting turn that draws over the rings and runs the rules.
TEST_F(EnemyFixture, CatchHoldsTheEnemyFor78ActingTurns) {
    place(500, 200, 100);
    pc::drawImage(480, 175, game.enemyShipImage, pc::Combine::Replace);
    pc::drawCircle(545, 200, 72, 11, std::nullopt, std::nullopt, 0.5);
    pc::drawCircle(545, 200, 66, 9, std::nullopt, std::nullopt, 0.5);
    const int ringPixels = ringArea(11) + ringArea(9);
    ASSERT_GT(ringPixels, 0);
    game.enemyCaught = 1;
    game.enemyHeld = 1;
    // Fed before the first call, since held turns draw no numbers: the whole list must still be
    // waiting when the hold ends. At level 1 the pursuit roll of 2 then moves the enemy up 12
    // pixels, from 200 to 188.
    pc::feedRandom(seq({pursuit(2), kSparksUpOrDown, beam(79), bolt(79)}));
    for (int call = 1; call <= 312; ++call) {
        enemyTurn();
        // The countdown starts at 4, so only each fourth call touches the hold: call 4 leaves 79
        // and call 312 leaves 2.
        if (call % 4 == 0) {
            ASSERT_EQ(game.holdCount, 80 - call / 4) << "call " << call;
        }
    }
    EXPECT_EQ(game.enemyHeld, 1);
    EXPECT_EQ(game.enemyY, 200);
    EXPECT_EQ(ringArea(11) + ringArea(9), ringPixels);
    for (int call = 1; call <= 4; ++call) enemyTurn();
    EXPECT_EQ(game.holdCount, 0);
    EXPECT_EQ(game.enemyHeld, 0);
    EXPECT_EQ(game.enemyY, 188);
    // Only colour 9 is checked, because the ship's own lower hull light is colour 11 and stays on
    // the screen.
    EXPECT_EQ(ringArea(9), 0);
    EXPECT_EQ(pc::random(), kSentinel);
}

// One acting turn with its full list of numbers and the result expected. The list must match the
// path taken: a beam attack has tone numbers but no bolt roll, and a pursuit that passes the
// player's row and comes back needs two sets of spark numbers.
struct RuleCase {
    const char* name;
    std::int16_t level;
    std::int16_t offsetY;  // playerY - enemyY, the enemy at (500, 200)
    std::vector<float> rolls;
    std::int16_t endX, endY;
    int tones;      // tones of the attack, 0 for none
    int firstTone;  // 340 for the beam, 1476 for the bolt
    float drain;
    std::optional<std::pair<int, int>> spark;  // a colour 10 spark the move left
};

class EnemyRules : public EnemyFixture, public ::testing::WithParamInterface<RuleCase> {};

// Many cases sit on either side of a limit. At level 1 a pursuit roll of 2 moves and 3 does not; a
// beam roll of 33 fires and 34 (4 x 1 + 30) holds; a bolt roll of 37 fires and 38 (3 x 1 + 35)
// holds. A beam or bolt roll of 0 chooses nothing in these cases, so beam(0) and bolt(0) serve as
// idle rolls; the near misses there come from the pursuit roll.
TEST_P(EnemyRules, ChoosesFromItsRolls) {
    const RuleCase& c = GetParam();
    game.level = c.level;
    place(500, 200, static_cast<std::int16_t>(200 + c.offsetY));
    game.enemyTurnCountdown = 1;
    pc::feedRandom(c.rolls);
    enemyTurn();
    EXPECT_EQ(game.enemyX, c.endX);
    EXPECT_EQ(game.enemyY, c.endY);
    const std::vector<int> tones = toneFrequencies(host);
    EXPECT_EQ(static_cast<int>(tones.size()), c.tones);
    // The size check above doesn't stop the test when it fails, so front() needs its own guard
    // against an empty list.
    if (c.tones > 0 && !tones.empty()) {
        EXPECT_EQ(tones.front(), c.firstTone);
    }
    EXPECT_FLOAT_EQ(game.shieldPower, 200.0f - c.drain);
    if (c.spark) {
        EXPECT_EQ(pc::pixelAt(c.spark->first, c.spark->second), 10);
    }
    EXPECT_EQ(pc::random(), kSentinel) << "the rolls drawn differ from the case's";
}

// rangeX is 290: a bolt at offsetY -8 flies rangeX + 70 (11 hops), at -29
// rangeX + 10 (9 hops), a near miss 500 (16 hops).
INSTANTIATE_TEST_SUITE_P(
    Rules, EnemyRules,
    ::testing::Values(
        RuleCase{"NothingChosen", 1, -100, seq({pursuit(39), beam(79), bolt(79)}), 500, 200, 0, 0,
                 0.0f, std::nullopt},
        RuleCase{"PursuitUpAtLevelPlusOne", 1, -100,
                 seq({pursuit(2), kSparksUpOrDown, beam(79), bolt(79)}), 500, 188, 0, 0, 0.0f,
                 std::pair{566, 188 + 43}},
        RuleCase{"NoPursuitAboveLevelPlusOne", 1, -100, seq({pursuit(3), beam(79), bolt(79)}), 500,
                 200, 0, 0, 0.0f, std::nullopt},
        RuleCase{"PursuitDown", 2, 100, seq({pursuit(3), kSparksUpOrDown, beam(79), bolt(79)}), 500,
                 212, 0, 0, 0.0f, std::pair{566, 212 - 43}},
        RuleCase{"PursuitPassesThePlayerAndComesBack", 1, -8,
                 seq({pursuit(1), kSparksUpOrDown, kSparksUpOrDown, beam(0), bolt(0)}), 500, 200, 0,
                 0, 0.0f, std::pair{566, 200 - 43}},
        RuleCase{"PursuitOnTheSameRowStays", 1, 0, seq({pursuit(0), beam(0), bolt(0)}), 500, 200, 0,
                 0, 0.0f, std::nullopt},
        RuleCase{"AdvanceFromLevel3", 3, 0, seq({pursuit(2), beam(0), bolt(0), kSparksAdvance}),
                 484, 200, 0, 0, 0.0f, std::pair{484 - 150, 200 + 23}},
        RuleCase{"NoAdvanceWithTheRollAtTheLevel", 3, 0, seq({pursuit(3), beam(0), bolt(0)}), 500,
                 200, 0, 0, 0.0f, std::nullopt},
        RuleCase{"NoAdvanceBelowLevel3", 2, 0, seq({pursuit(1), beam(0), bolt(0)}), 500, 200, 0, 0,
                 0.0f, std::nullopt},
        RuleCase{"BeamAttack", 1, 0, seq({pursuit(39), beam(33), kBeamTones}), 500, 200, 5, 340,
                 2.22f, std::nullopt},
        RuleCase{"BeamRollAt4LevelPlus30HoldsFire", 1, 0, seq({pursuit(39), beam(34), bolt(79)}),
                 500, 200, 0, 0, 0.0f, std::nullopt},
        RuleCase{"BeamRollsHigherAtLevel12", 12, 0, seq({pursuit(39), beam(77), kBeamTones}), 500,
                 200, 5, 340, 2.22f, std::nullopt},
        RuleCase{"BeamBandTop", 1, 18, seq({pursuit(39), beam(1), kBeamTones}), 500, 200, 5, 340,
                 2.22f, std::nullopt},
        RuleCase{"AboveTheBeamBandDriftsUp", 1, 19, seq({pursuit(39), beam(1), bolt(79)}), 500, 188,
                 0, 0, 0.0f, std::nullopt},
        RuleCase{"BelowTheBeamBandTheBoltFires", 1, -8, seq({pursuit(39), beam(1), bolt(1)}), 500,
                 200, 11, 1476, 7.57f, std::nullopt},
        RuleCase{"BoltRollAt3LevelPlus35HoldsFire", 1, -25, seq({pursuit(39), beam(79), bolt(38)}),
                 500, 200, 0, 0, 0.0f, std::nullopt},
        RuleCase{"BoltAtTheBottomOfItsBand", 1, -29, seq({pursuit(39), beam(79), bolt(37)}), 500,
                 200, 9, 1476, 0.0f, std::nullopt},
        RuleCase{"BelowTheBoltBandDriftsDown", 1, -30, seq({pursuit(39), beam(79), bolt(1)}), 500,
                 212, 0, 0, 0.0f, std::nullopt},
        RuleCase{"DriftDown", 1, -100, seq({pursuit(39), beam(79), bolt(9)}), 500, 212, 0, 0, 0.0f,
                 std::nullopt},
        RuleCase{"DriftUpBeforeDown", 1, -100, seq({pursuit(39), beam(9), bolt(5)}), 500, 188, 0, 0,
                 0.0f, std::nullopt},
        RuleCase{"NoDriftAtRoll10", 1, -100, seq({pursuit(39), beam(10), bolt(10)}), 500, 200, 0, 0,
                 0.0f, std::nullopt},
        RuleCase{"NearMissBelow", 1, 20, seq({pursuit(26), beam(0), bolt(0)}), 500, 200, 16, 1476,
                 0.0f, std::nullopt},
        RuleCase{"NearMissNeedsARollBelow27", 1, 20, seq({pursuit(27), beam(0), bolt(0)}), 500, 200,
                 0, 0, 0.0f, std::nullopt},
        RuleCase{"NearMissAbove", 1, -40, seq({pursuit(26), beam(0), bolt(0)}), 500, 200, 16, 1476,
                 0.0f, std::nullopt},
        RuleCase{"NoNearMissAt23", 1, 23, seq({pursuit(26), beam(0), bolt(0)}), 500, 200, 0, 0,
                 0.0f, std::nullopt},
        RuleCase{"NoNearMissAtMinus49", 1, -49, seq({pursuit(26), beam(0), bolt(0)}), 500, 200, 0,
                 0, 0.0f, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace enemytest
