/*
 * Checks which pixels the enemy's sparks light for a given kind and enemy height. Each case
 * supplies the random numbers in advance, so places and colours are exact. The test places the
 * enemy, queues the numbers with a sentinel behind them, draws once, then compares the screen and
 * the next random number with the case.
 */
#include <vector>

#include "enemy_fixture.h"

namespace enemytest {
namespace {

struct Spark {
    int x, y, colour;
};

struct SparkCase {
    const char* name;
    // Kinds 0, 1 and 2 draw; the other values tried draw nothing. 256 is among them because it
    // would turn into 0 if narrowed to eight bits.
    std::int16_t kind;
    std::int16_t enemyY;
    // A spark that falls off the screen still uses up its numbers, so they must be listed too.
    std::vector<float> feed;  // in the order the sparks draw them
    // Only sparks that land on the screen, each on its own pixel and none black, or the pixel
    // count would not match.
    std::vector<Spark> drawn;
};

class Sparks : public EnemyFixture, public ::testing::WithParamInterface<SparkCase> {};

TEST_P(Sparks, DrawsItsPixelsFromItsRandomNumbers) {
    const SparkCase& c = GetParam();
    // The cases write their expected x positions as offsets from this 500.
    place(500, c.enemyY, 100);
    std::vector<float> feed = c.feed;
    feed.push_back(kSentinel);
    pc::feedRandom(feed);
    drawEnemySparks(c.kind);
    for (const Spark& s : c.drawn) {
        EXPECT_EQ(pc::pixelAt(s.x, s.y), s.colour) << "at " << s.x << "," << s.y;
    }
    // Catches stray pixels: a case with two sparks must leave 307200 - 2 black ones.
    EXPECT_EQ(640 * 480 - countScreen(0), static_cast<int>(c.drawn.size()));
    // Too few draws would return a leftover number here; too many would already have taken the
    // sentinel.
    EXPECT_EQ(pc::random(), kSentinel) << "random numbers drawn other than the sparks'";
}

// Colour rolls: floor(random x 100) / 5 rounded, so 42 gives 8, 3 gives 1 and
// 90 gives 18, drawn as 15. The last spark of kind 0 uses floor(...) / 8,
// where 12 gives 1.5, rounded to 2.
INSTANTIATE_TEST_SUITE_P(
    Kinds, Sparks,
    ::testing::Values(
        SparkCase{"AboveAfterMovingDown",
                  1,
                  155,
                  {roll(3, 7), 0.5f, roll(42, 100), roll(6, 7), 0.999f, roll(90, 100)},
                  {{500 + 66, 155 - 3 - 40, 8}, {500 + 132, 155 - 6 - 40, 15}}},
        SparkCase{"BelowAfterMovingUp",
                  2,
                  155,
                  {roll(0, 7), 0.0f, roll(3, 100), roll(6, 7), 0.25f, roll(97, 100)},
                  {{500, 155 + 40, 1}, {500 + 33, 155 + 6 + 40, 15}}},
        SparkCase{"AroundAfterAdvancing",
                  0,
                  155,
                  {roll(10, 100), roll(20, 47), roll(25, 100), roll(46, 47), roll(99, 100),
                   roll(5, 7), 0.05f, roll(60, 100), 0.25f, roll(12, 100)},
                  {{500 - 30, 155 + 20, 5},
                   {500 + 130, 155 + 46, 15},
                   {500 - 7, 155 + 5, 12},
                   {500 - 7, 155 + 5 + 90 + 25, 2}}},
        SparkCase{"LastSparkOfAdvanceBelowTheScreenIsDropped",
                  0,
                  300,
                  {roll(99, 100), roll(0, 47), roll(5, 100), roll(0, 47), roll(5, 100), roll(6, 7),
                   0.5f, roll(5, 100), 0.95f, roll(80, 100)},
                  {{500 - 297, 300, 1}, {500 + 130, 300, 1}, {500 - 73, 306, 1}}},
        SparkCase{"KindThreeDrawsNothing", 3, 155, {}, {}},
        SparkCase{"NegativeKindDrawsNothing", -1, 155, {}, {}},
        SparkCase{"LargeKindDrawsNothing", 256, 155, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace enemytest
