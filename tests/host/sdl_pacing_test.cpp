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
    // machine is already there or past it (then just after where it stands),
    // or an earlier event was stamped later.
    EXPECT_EQ(pacer.eventTime(kStart + 30 * ms, 10 * ms, 0), 30 * ms);
    EXPECT_EQ(pacer.eventTime(kStart + 30 * ms, 33 * ms, 0), 33 * ms + 1);
    EXPECT_EQ(pacer.eventTime(kStart + 30 * ms, 30 * ms, 0), 30 * ms + 1);
    EXPECT_EQ(pacer.eventTime(kStart + 30 * ms, 10 * ms, 31 * ms), 31 * ms);
}

// A device that asks for 512 samples at a time, its clock running `speed`
// times as fast as the system's, its wake-ups off by up to `jitter`.
struct DeviceCase {
    const char* what;
    double speed;
    Nanos jitter;
};

TEST(SdlAudioClock, StaysContinuousAFixedDelayBehindMachineTime) {
    const DeviceCase cases[] = {
        {"an exact clock", 1.0, 0},
        {"a jittery audio thread", 1.0, 3 * ms},
        {"a card 0.1 % fast", 1.001, 1 * ms},
        {"a card 0.1 % slow", 0.999, 1 * ms},
    };
    const std::int64_t delay = sampleAt(kAudioDelay);
    const std::int64_t slack = sampleAt(kAudioSlack);
    for (const DeviceCase& c : cases) {
        SCOPED_TRACE(c.what);
        AudioClock clock;
        std::int64_t expected = 0;
        int corrections = 0;
        for (int k = 0; k < 9000; ++k) {  // some 96 seconds
            Nanos due = Nanos(k * 512 * 1e9 / kSampleRate / c.speed);
            Nanos wobble = c.jitter * ((k * 7919) % 7 - 3) / 3;  // -jitter .. +jitter
            Nanos machine = 1'000 * ms + due + wobble;
            std::int64_t first = clock.take(512, machine);
            if (k > 0) {
                ASSERT_LE(std::llabs(first - expected), 1) << "buffer " << k;  // never a jump
                corrections += first != expected;
            }
            expected = first + 512;
            std::int64_t behind = sampleAt(machine) - first;
            ASSERT_NEAR(double(behind), double(delay), double(2 * slack + sampleAt(c.jitter)))
                << "buffer " << k;
        }
        // A true clock only takes up the jitter of the first wake-up, once.
        if (c.speed == 1.0) {
            EXPECT_LE(corrections, sampleAt(c.jitter) + 8);
        }
    }
}

TEST(SdlAudioClock, JumpsWhenFarOff) {
    AudioClock clock;
    const std::int64_t delay = sampleAt(kAudioDelay);
    EXPECT_EQ(clock.take(512, 1'000 * ms), sampleAt(1'000 * ms) - delay);
    // Machine time went back 200 ms (re-anchored after a stall): start there.
    EXPECT_EQ(clock.take(512, 810 * ms), sampleAt(810 * ms) - delay);
    // A device that slept for a second: catch up at once.
    EXPECT_EQ(clock.take(512, 1'810 * ms), sampleAt(1'810 * ms) - delay);
    EXPECT_LE(kAudioDelay, 30 * ms);
}

}  // namespace
}  // namespace host
