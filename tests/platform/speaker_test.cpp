/*
 * Checks how tones are timed and queued on the speaker, by playing them on a headless host and
 * reading back the spans it recorded. A call waits for the tone before it, queues its own and
 * returns, so the tests compare span starts and ends with machine time, which moves only as calls
 * wait or work is charged. Lengths are counted in whole sound units, 22 to a clock tick. The
 * machine is global and has to be reset onto a host before that host records anything. The last
 * part checks that key handlers stay out of the sound waits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <vector>

#include "host/headless/headless_host.h"
#include "keyboard_fixture.h"
#include "platform/error.h"
#include "platform/machine.h"
#include "platform/speaker.h"

namespace {

// Also the slack allowed to a call that must not wait: the call itself takes a little machine
// time, but far less than a tick of about 55 ms.
constexpr pc::Nanos kMillisecond = 1'000'000;

class Speaker : public ::testing::Test {
  protected:
    void SetUp() override { pc::resetMachine(host); }
    // This is the host's live list, not a copy: later calls add spans to it, and stopping the
    // sound changes the end of one already there.
    const std::vector<host::ToneSpan>& spans() const { return host.tones(); }
    host::HeadlessHost host;
};

struct LengthCase {
    float ticks;
    std::int64_t units;  // 0: the call does nothing at all
};
// GoogleTest finds this by the argument's type, so it has to stay in the same namespace as the
// struct. Without it a failing case would be shown as raw bytes.
void PrintTo(const LengthCase& c, std::ostream* os) {
    *os << c.ticks << " ticks";
}

class ToneLength : public Speaker, public ::testing::WithParamInterface<LengthCase> {};

// Each case follows a tone of one tick (22 units) that is still playing.
TEST_P(ToneLength, WaitsForTheToneBeforeAndLastsItsUnits) {
    const LengthCase c = GetParam();
    pc::playTone(440, 1.0f);
    // A copy, because the next tone may make the vector grow and leave a reference into it
    // dangling.
    const host::ToneSpan first = spans().at(0);
    pc::playTone(500, c.ticks);
    if (c.units == 0) {
        EXPECT_EQ(spans().size(), 1u);
        EXPECT_LT(pc::machineTime(), first.end) << "a tone of no length must not wait";
        return;
    }
    ASSERT_EQ(spans().size(), 2u);
    const host::ToneSpan second = spans()[1];
    EXPECT_EQ(second.frequency, 500);
    EXPECT_EQ(second.start, first.end);
    // Both tones are converted as one sum, since lengths rounded one by one would not add up: 22
    // times the 2,497,502 ns of one unit is 11 ns short of the 54,945,055 ns of 22 units.
    EXPECT_EQ(second.end, first.start + pc::soundUnitsToNanos(22 + c.units));
    EXPECT_EQ(pc::machineTime(), first.end) << "returns as soon as the tone is queued";
    EXPECT_TRUE(pc::soundPlaying());
}

// Units are ticks times 22, rounded to the nearest: 0.3 gives 6.6 and so 7, 0.022 gives 0.484 and
// so 0, 0.023 gives 0.506 and so 1. The count stops at 65535, which 3000 ticks (66000) would pass.
INSTANTIATE_TEST_SUITE_P(Speaker, ToneLength,
                         ::testing::Values(LengthCase{0.1f, 2}, LengthCase{0.02f, 0},
                                           LengthCase{0.2f, 4}, LengthCase{0.3f, 7},
                                           LengthCase{0.4f, 9}, LengthCase{1.0f, 22},
                                           LengthCase{0.25f, 6},   // 5.5 to the even 6
                                           LengthCase{0.75f, 16},  // 16.5 to the even 16
                                           LengthCase{0.022f, 0}, LengthCase{0.023f, 1},
                                           LengthCase{3000.0f, 65535},
                                           LengthCase{65535.4f, 65535}));

struct BadTone {
    int frequency;
    float ticks;
};
void PrintTo(const BadTone& c, std::ostream* os) {
    *os << c.frequency << " Hz for " << c.ticks << " ticks";
}

class ToneError : public Speaker, public ::testing::WithParamInterface<BadTone> {};

TEST_P(ToneError, IsIllegalAndLeavesThePlayingSoundAlone) {
    pc::playTone(440, 2.0f);
    // Noted before the bad call, to show afterwards that the playing tone was neither cut short
    // nor made longer.
    const pc::Nanos end = spans().at(0).end;
    try {
        pc::playTone(static_cast<std::int16_t>(GetParam().frequency), GetParam().ticks);
        FAIL() << "no error";
    } catch (const pc::Error& e) {
        EXPECT_EQ(e.number, 5);
    }
    ASSERT_EQ(spans().size(), 1u);
    EXPECT_EQ(spans()[0].end, end);
    EXPECT_TRUE(pc::soundPlaying());
}

// A tiny negative duration is an error although it would round to no units at all. NaN needs its
// own case because every ordered comparison with it is false, so a plain range check could let it
// through. The lowest pitch lies between 36 here and 37 in the next test.
INSTANTIATE_TEST_SUITE_P(Speaker, ToneError,
                         ::testing::Values(BadTone{440, -0.1f}, BadTone{440, -1e-6f},
                                           BadTone{440, 65535.6f}, BadTone{440, 1e9f},
                                           BadTone{440, std::numeric_limits<float>::infinity()},
                                           BadTone{440, std::numeric_limits<float>::quiet_NaN()},
                                           BadTone{1, 1}, BadTone{36, 1}, BadTone{-1, 1},
                                           BadTone{-32768, 1},
                                           BadTone{20, -1}));  // the duration is checked first

TEST_F(Speaker, FrequencyRangeEdgesPlay) {
    for (int f : {0, 37, 32767}) pc::playTone(static_cast<std::int16_t>(f), 0.1f);
    ASSERT_EQ(spans().size(), 3u);
    EXPECT_EQ(spans()[0].frequency, 0);
    EXPECT_EQ(spans()[1].frequency, 37);
    EXPECT_EQ(spans()[2].frequency, 32767);
}

// Duration 0 stops the sound before the frequency is looked at, so any
// frequency stops it, even one no tone may have.
TEST_F(Speaker, DurationZeroStopsTheSoundAndEmptiesTheQueue) {
    for (int frequency : {0, 440, 20, 1, -1, -32768}) {
        SCOPED_TRACE(frequency);
        // A new host drops the spans of the round before. The reset must follow it, so that the
        // machine starts again with no sound queued.
        host = host::HeadlessHost{};
        pc::resetMachine(host);
        pc::playTone(440, 10.0f);
        // Ten ticks last about 549 ms, so the stop comes early in the tone.
        pc::charge(20 * kMillisecond);
        EXPECT_NO_THROW(pc::playTone(static_cast<std::int16_t>(frequency), 0.0f));
        const pc::Nanos stopped = pc::machineTime();
        ASSERT_EQ(spans().size(), 1u);
        // The recorded end moves back from the planned one to the moment of the stop.
        EXPECT_EQ(spans()[0].end, stopped);
        EXPECT_FALSE(pc::soundPlaying());

        // Nothing is left to wait for: the next tone starts at once.
        pc::playTone(880, 1.0f);
        ASSERT_EQ(spans().size(), 2u);
        EXPECT_LT(spans()[1].start - stopped, kMillisecond);
        EXPECT_EQ(spans()[1].end - spans()[1].start, pc::soundUnitsToNanos(22));
    }
}

// A duration too short for one sound unit does nothing at all, so a
// frequency no tone may have is never looked at either.
TEST_F(Speaker, ToneOfNoLengthIgnoresItsFrequency) {
    // With a longer duration each of these frequencies would raise error 5.
    for (int frequency : {20, 1, 36, -1}) {
        SCOPED_TRACE(frequency);
        host = host::HeadlessHost{};
        pc::resetMachine(host);
        pc::playTone(440, 1.0f);
        const pc::Nanos before = pc::machineTime();
        EXPECT_NO_THROW(pc::playTone(static_cast<std::int16_t>(frequency), 0.02f));
        EXPECT_LT(pc::machineTime() - before, kMillisecond) << "it waited";
        ASSERT_EQ(spans().size(), 1u);
        EXPECT_TRUE(pc::soundPlaying());
    }
}

TEST_F(Speaker, SilentTonePacesLikeAnyOther) {
    pc::playTone(440, 1.0f);
    pc::playTone(0, 2.0f);
    pc::playTone(440, 1.0f);
    ASSERT_EQ(spans().size(), 3u);
    EXPECT_EQ(spans()[1].frequency, 0);
    EXPECT_EQ(spans()[1].start, spans()[0].end);
    EXPECT_EQ(spans()[2].start, spans()[1].end);
    // The third call had to wait for the silent tone to end, and returned as its own tone began.
    EXPECT_EQ(pc::machineTime(), spans()[1].end);
}

TEST_F(Speaker, ToneKeepsPlayingWhileTheGameWorksAndEndsInMachineTime) {
    pc::playTone(440, 1.0f);
    const pc::Nanos end = spans().at(0).end;
    // Goes to the last nanosecond of the tone. The end itself no longer belongs to it, so one more
    // nanosecond makes it silent.
    pc::charge(end - pc::machineTime() - 1);
    EXPECT_TRUE(pc::soundPlaying());
    pc::charge(1);
    EXPECT_FALSE(pc::soundPlaying());

    // Work that outlasts the tone leaves a gap: the next tone starts when it
    // is called, without waiting.
    pc::charge(10 * kMillisecond);
    const pc::Nanos before = pc::machineTime();
    pc::playTone(440, 1.0f);
    ASSERT_EQ(spans().size(), 2u);
    EXPECT_GT(spans()[1].start, before);
    EXPECT_LT(spans()[1].start - before, kMillisecond);
    EXPECT_EQ(spans()[1].end - spans()[1].start, pc::soundUnitsToNanos(22));
}

// Five tones take 44 units, so all 5000 take 44,000, nearly 110 s. Each start must equal the end
// before it, and the total must match one conversion of the whole sum, so an error of even 1 ns
// per tone would show.
TEST_F(Speaker, ThousandsOfBackToBackTonesNeverDrift) {
    const float ticks[] = {0.1f, 0.3f, 0.4f, 1.0f, 0.2f};
    const std::int64_t units[] = {2, 7, 9, 22, 4};
    std::int64_t total = 0;
    for (int i = 0; i < 5000; ++i) {
        pc::playTone(static_cast<std::int16_t>(100 + i % 50 * 100), ticks[i % 5]);
        total += units[i % 5];
    }
    ASSERT_EQ(spans().size(), 5000u);
    for (std::size_t i = 1; i < spans().size(); ++i) {
        ASSERT_EQ(spans()[i].start, spans()[i - 1].end) << i;
    }
    EXPECT_EQ(spans().back().end, spans().front().start + pc::soundUnitsToNanos(total));
}

TEST_F(Speaker, ResetEmptiesTheQueue) {
    pc::playTone(440, 100.0f);
    EXPECT_TRUE(pc::soundPlaying());
    host::HeadlessHost fresh;
    pc::resetMachine(fresh);
    EXPECT_FALSE(pc::soundPlaying());
    pc::playTone(440, 1.0f);
    // A start this close to zero shows that machine time began anew as well, not just the queue.
    EXPECT_LT(fresh.tones().at(0).start, kMillisecond);
}

// 1001 units are exactly 2.5 s, which makes 400.4 units a second. Results go to the nearest
// nanosecond: one unit rounds down, 22 round up.
TEST(SoundUnits, AreAFourHundredthOfASecond) {
    EXPECT_EQ(pc::soundUnitsToNanos(0), 0);
    EXPECT_EQ(pc::soundUnitsToNanos(1), 2'497'502);    // 2497502.497...
    EXPECT_EQ(pc::soundUnitsToNanos(22), 54'945'055);  // one clock tick, 54945054.9...
    EXPECT_EQ(pc::soundUnitsToNanos(1001), 2'500'000'000);
    EXPECT_EQ(pc::soundUnitsToNanos(4004), 10'000'000'000);
}

}  // namespace

namespace {

class SpeakerKeys : public keys_test::KeyboardTest {};

// A CTRL press while a tune or a tone wait runs is marked, not handled: the
// phaser handler starts once, at the first step after the sound call.
TEST_F(SpeakerKeys, NoHandlerRunsInsideTheSoundWaits) {
    armUserKey(15, 0, 29);
    // Both presses fall within the 2 s of music, yet they are to start the handler only once.
    script("100 tap LCtrl\n900 tap LCtrl");
    pc::playMusic("MFT120MLL4CDEF");  // 2 s
    EXPECT_EQ(keys_test::handlerLog.runs[15], 0);
    pc::pollEvents();
    EXPECT_EQ(keys_test::handlerLog.runs[15], 1);
    EXPECT_GE(keys_test::handlerLog.times.at(0), host.tones().back().end);

    // Script times count from the machine's start, not from this call, and the music has already
    // used up 2000 ms.
    script("2100 tap LCtrl");
    pc::playTone(440, 4.0f);
    // Four ticks are 88 units, about 220 ms, so the first tone ends near 2220 ms and the press at
    // 2100 ms comes during this wait.
    pc::playTone(440, 4.0f);  // waits past 2100 ms for the first tone
    EXPECT_GT(pc::machineTime(), 2100 * keys_test::kMs);
    EXPECT_EQ(keys_test::handlerLog.runs[15], 1);
    pc::pollEvents();
    EXPECT_EQ(keys_test::handlerLog.runs[15], 2);
}

}  // namespace
