/*
 * Checks the machine's time of day and its random numbers against exact values. A test puts the
 * machine in a known state with start(), moves its clock by waiting until a chosen machine time,
 * then reads it back. The clock and the generator are shared state behind free functions, so a
 * reset or a new seed has to come before the values a test compares.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "host/headless/headless_host.h"
#include "platform/clock.h"
#include "platform/costs.h"
#include "platform/machine.h"

namespace {

constexpr pc::Nanos kSecond = 1'000'000'000;

// Machine time when `ticks` ticks of 18.2 a second have passed.
pc::Nanos afterTicks(std::int64_t ticks) {
    // A tick is 5/91 of a second. Adding 90 rounds the division up, so the result is the first
    // whole nanosecond at which the tick has passed.
    return (ticks * 5'000'000'000 + 90) / 91;
}

class Clock : public ::testing::Test {
  protected:
    void start(double secondsOfDay) { pc::resetMachine(host, {.startSecondsOfDay = secondsOfDay}); }
    host::HeadlessHost host;
};

TEST_F(Clock, TimerSecondsIsTheTimeOfDayInWholeTicks) {
    start(12 * 3600);
    EXPECT_EQ(pc::timerSeconds(), 43200.0f);
    pc::waitUntil(afterTicks(182), false);  // 182 ticks are ten seconds
    EXPECT_EQ(pc::timerSeconds(), 43210.0f);
}

TEST_F(Clock, TimerSecondsStaysWithinATickAndMovesAtTheNext) {
    start(8 * 3600 + 17);
    // Reading the clock is itself a step of the game.
    pc::waitUntil(afterTicks(40), false);
    const float first = pc::timerSeconds();
    // The read spends one step before it looks at the clock, so stopping a step and a nanosecond
    // early makes it see the last moment of tick 40.
    pc::waitUntil(afterTicks(41) - pc::cost::step() - 1, false);
    EXPECT_EQ(pc::timerSeconds(), first);
    pc::waitUntil(afterTicks(41) - pc::cost::step(), false);
    const float next = pc::timerSeconds();
    EXPECT_GT(next, first);
    EXPECT_NEAR(next - first, 1 / 18.2, 0.011);  // the clock shows hundredths
}

TEST_F(Clock, TimerSecondsFallsBackToZeroAtMidnight) {
    start(23 * 3600 + 59 * 60 + 59);
    EXPECT_GT(pc::timerSeconds(), 86398.0f);
    pc::waitUntil(2 * kSecond, false);
    const float after = pc::timerSeconds();
    EXPECT_GE(after, 0.0f);
    EXPECT_LT(after, 1.1f);
}

TEST_F(Clock, RandomGivesMultiplesOfTwoToTheMinus24InZeroToOne) {
    start(0);
    std::set<float> seen;
    int buckets[10] = {};
    constexpr int kDraws = 100000;
    for (int i = 0; i < kDraws; ++i) {
        float r = pc::random();
        ASSERT_GE(r, 0.0f);
        ASSERT_LT(r, 1.0f);
        // Scaling by 2 to the 24th is exact in a float, so a fraction left over can only come from
        // the draw itself.
        ASSERT_EQ(r * 16777216.0f, std::floor(r * 16777216.0f));
        seen.insert(r);
        ++buckets[static_cast<int>(r * 10)];
    }
    // Independent 24-bit draws would collide some 300 times here, so this needs a generator that
    // visits its values without repeating.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kDraws)) << "the sequence repeated early";
    for (int b : buckets) EXPECT_NEAR(b, kDraws / 10, kDraws / 50);
}

std::vector<float> draws(int n) {
    std::vector<float> v;
    for (int i = 0; i < n; ++i) v.push_back(pc::random());
    return v;
}

TEST_F(Clock, EqualSeedsGiveEqualSequences) {
    start(0);
    pc::seedRandom(43200.0);
    auto a = draws(50);
    // One tick after the first seed, so neighbouring clock readings must give different games.
    pc::seedRandom(43200.0549);
    auto b = draws(50);
    pc::seedRandom(43200.0);
    EXPECT_EQ(draws(50), a);
    EXPECT_NE(a, b);
}

TEST_F(Clock, AFixedSeedOverridesTheGamesOwnSeeding) {
    auto run = [&](std::uint32_t seed, double gameSeed) {
        pc::resetMachine(host, {.seed = seed, .seedFixed = true});
        pc::seedRandom(gameSeed);
        return draws(20);
    };
    EXPECT_EQ(run(7, 100.0), run(7, 200.5));
    EXPECT_NE(run(7, 100.0), run(8, 100.0));
}

TEST_F(Clock, FedValuesComeFirstThenTheGeneratorGoesOn) {
    start(0);
    pc::seedRandom(1.0);
    auto plain = draws(5);
    pc::seedRandom(1.0);
    pc::feedRandom({0.5f, 0.99999994f, 0.0f});
    EXPECT_EQ(pc::random(), 0.5f);
    EXPECT_EQ(pc::randomInt(100), 99);
    EXPECT_EQ(pc::randomInt(100), 0);
    // The fed values used up none of the generator's own, so its sequence starts where it would
    // have without them.
    EXPECT_EQ(draws(5), plain);
}

TEST_F(Clock, RandomIntCoversZeroToKMinusOne) {
    start(0);
    std::set<int> seen;
    for (int i = 0; i < 5000; ++i) seen.insert(pc::randomInt(7));
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3, 4, 5, 6}));
}

}  // namespace
