#include "host/sdl/sdl_pacing.h"

#include <gtest/gtest.h>

#include "host/audio_render.h"

namespace host {
namespace {

constexpr Nanos ms = kMillisecond;
constexpr Nanos kStart = 5'000 * ms;  // real time when the run began

// The run's first call ties machine time 0 to real time kStart.
class SdlPacing : public ::testing::Test {
  protected:
    void SetUp() override { pacer.reach(0, kStart); }
    Pacer pacer;
};

TEST_F(SdlPacing, FirstCallAnchorsMachineTimeToRealTime) {
    EXPECT_TRUE(pacer.anchored());
    EXPECT_EQ(pacer.machineAt(kStart), 0);
    EXPECT_EQ(pacer.machineAt(kStart + 250 * ms), 250 * ms);
    EXPECT_EQ(pacer.realAt(250 * ms), kStart + 250 * ms);
}

TEST_F(SdlPacing, SleepsOnlyWhenMoreThanFourMillisecondsAhead) {
    struct Case {
        Nanos machine, real, sleep;
    };
    const Case cases[] = {
        {4 * ms, kStart, 0},                      // exactly the allowance
        {3 * ms, kStart, 0},                      // within it
        {10 * ms, kStart, 9 * ms},                // ahead: to within a millisecond
        {600 * ms, kStart + 100 * ms, 499 * ms},  // after a long tone
        {0, kStart + 50 * ms, 0},                 // behind: run free
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        EXPECT_EQ(pacer.sleepBefore(c.machine, c.real), c.sleep);
    }
}

TEST_F(SdlPacing, BehindCatchesUpButFarBehindGoesOnFromHere) {
    // 80 ms behind: the anchor holds, the machine runs free until it is back.
    pacer.reach(20 * ms, kStart + 100 * ms);
    EXPECT_EQ(pacer.machineAt(kStart + 100 * ms), 100 * ms);
    // Far ahead (a long wait for a tone): never re-anchored forward.
    pacer.reach(900 * ms, kStart + 100 * ms);
    EXPECT_EQ(pacer.machineAt(kStart + 100 * ms), 100 * ms);
    // 2 seconds behind (a suspended laptop): real pace from here on.
    pacer.reach(1'000 * ms, kStart + 3'000 * ms);
    EXPECT_EQ(pacer.machineAt(kStart + 3'000 * ms), 1'000 * ms);
    EXPECT_EQ(pacer.machineAt(kStart + 3'010 * ms), 1'010 * ms);
    EXPECT_EQ(pacer.sleepBefore(1'002 * ms, kStart + 3'000 * ms), 0);
}

TEST_F(SdlPacing, ShellFollowsRealTimeWithALongerLeash) {
    pacer.reach(0, kStart + 600 * ms, 1'000 * ms);
    EXPECT_EQ(pacer.machineAt(kStart + 600 * ms), 600 * ms);
}

TEST_F(SdlPacing, KeyEventTimes) {
    // Delivered at real time kStart + 30 ms: machine time 30 ms, unless the
    // machine is already past that, or an earlier event was stamped later.
    EXPECT_EQ(pacer.eventTime(kStart + 30 * ms, 10 * ms, 0), 30 * ms);
    EXPECT_EQ(pacer.eventTime(kStart + 30 * ms, 33 * ms, 0), 33 * ms);
    EXPECT_EQ(pacer.eventTime(kStart + 30 * ms, 10 * ms, 31 * ms), 31 * ms);
}

TEST(SdlAudioClock, PlaysAFixedDelayBehindMachineTimeWithoutGaps) {
    const std::int64_t delay = sampleAt(kAudioDelay);
    // The first buffer starts the delay behind.
    EXPECT_EQ(audioFirstSample(0, false, 1'000 * ms), sampleAt(1'000 * ms) - delay);
    // Then each buffer follows the last one, though the clocks wobble.
    std::int64_t next = sampleAt(1'000 * ms) - delay + 512;
    EXPECT_EQ(audioFirstSample(next, true, 1'010 * ms), next);
    EXPECT_EQ(audioFirstSample(next, true, 1'003 * ms), next);
    EXPECT_EQ(audioFirstSample(next, true, 1'017 * ms), next);
    // Too far off (a re-anchor, a stalled device): back to the delay.
    EXPECT_EQ(audioFirstSample(next, true, 1'050 * ms), sampleAt(1'050 * ms) - delay);
    EXPECT_EQ(audioFirstSample(next, true, 900 * ms), sampleAt(900 * ms) - delay);
    EXPECT_LE(kAudioDelay, 30 * ms);
}

}  // namespace
}  // namespace host
