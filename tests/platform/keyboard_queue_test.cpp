// The key queue: the characters keys give, the typematic repeat, the Pause
// key, and the waits for keys.
#include <algorithm>
#include <map>

#include "../support/held_keys.h"
#include "keyboard_fixture.h"
#include "platform/clock.h"
#include "platform/costs.h"
#include "platform/error.h"

namespace keys_test {
namespace {

// Gives the form readKey uses for an extended key, a NUL and then the scan code. The brace list
// keeps the NUL, at which a plain literal would end.
std::string ext(int scan) {
    return std::string{'\0', static_cast<char>(scan)};
}

struct CharCase {
    const char* name;
    const char* keys;  // script
    std::vector<std::string> expected;
};

// A key with a down and no up stays held for the rest of its case: in FunctionKeysWhenNotTrapped
// F1 gives its plain code 59, but F2 comes under the held Shift and gives 85.
const CharCase kCharCases[] = {
    {"Letter", "10 tap a", {"a"}},
    {"ShiftedLetter", "10 down RShift\n20 tap a", {"A"}},
    {"CapsLockLetter", "10 tap CapsLock\n20 tap q", {"Q"}},
    {"CapsLockAndShiftLetter", "10 tap CapsLock\n20 down LShift\n30 tap q", {"q"}},
    {"CapsLockLeavesDigits", "10 tap CapsLock\n20 tap 1", {"1"}},
    {"ShiftedDigitsAndPunctuation",
     "10 down LShift\n20 tap 1\n30 tap /\n40 tap '",
     {"!", "?", "\""}},
    {"TypedText", "10 type Hi, Y/N?", {"H", "i", ",", " ", "Y", "/", "N", "?"}},
    {"ControlLetter", "10 down RCtrl\n20 tap c", {"\x03"}},
    {"AltLetterIsExtended", "10 down RAlt\n20 tap y", {ext(0x15)}},
    {"GameKeys",
     "10 tap Left\n20 tap Right\n30 tap Space\n40 tap PgDn\n50 tap Esc",
     {ext(75), ext(77), " ", ext(81), "\x1b"}},
    {"UpDownAndEnter",
     "10 tap Up\n20 tap Down\n30 tap Enter\n40 tap Backspace",
     {ext(72), ext(80), "\r", "\b"}},
    {"KeypadArrowsWithoutNumLock", "10 tap KP4\n20 tap KP3", {ext(75), ext(81)}},
    {"KeypadDigitsWithNumLock", "10 tap NumLock\n20 tap KP4\n30 tap KP3", {"4", "3"}},
    {"GreyArrowsIgnoreNumLock", "10 tap NumLock\n20 tap Left", {ext(75)}},
    {"FunctionKeysWhenNotTrapped", "10 tap F1\n20 down LShift\n30 tap F2", {ext(59), ext(85)}},
    {"ShiftKeysAloneGiveNothing",
     "10 tap LShift\n20 tap RAlt\n30 tap CapsLock\n40 tap CapsLock",
     {}},
    {"KeyUpsGiveNothing", "10 up a\n20 up Left", {}},
};

class KeyCharacters : public KeyboardTest, public ::testing::WithParamInterface<CharCase> {};

TEST_P(KeyCharacters, ReadKeyGivesWhatTheKeyboardMade) {
    script(GetParam().keys);
    // Two seconds give the Shift, Ctrl and Alt keys that are never released time to repeat, and
    // those repeats must add nothing.
    runTo(2000);
    EXPECT_EQ(drainKeys(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyCharacters, ::testing::ValuesIn(kCharCases),
                         [](const auto& info) { return std::string(info.param.name); });

constexpr double kPeriodMs = 1000.0 / 10.9;

TEST_F(KeyboardTest, HeldKeyRepeatsAfterHalfASecondAtTenPointNineASecond) {
    // Definition (0, 29) is the left Ctrl key, so each press and repeat is logged as a handler run
    // with its time, and the key queue's limit plays no part.
    armUserKey(15, 0, 29);
    script("10 down LCtrl\n1500 up LCtrl");
    pollTo(3000);
    const auto& t = handlerLog.times;
    // The press at 10, the first repeat at 510, then one for each whole period left before the
    // release: 990 / 91.74 = 10.79, so ten more and twelve in all.
    ASSERT_EQ(t.size(), 1u + 1u + static_cast<std::size_t>((1500 - 10 - 500) / kPeriodMs));
    // A handler starts at the first step after its press: within one step.
    const double step = static_cast<double>(pc::cost::step());
    // Either start can be late by up to one step, so the difference is off by no more than one
    // step.
    EXPECT_NEAR(t[1] - t[0], 500 * kMs, step);
    for (std::size_t i = 2; i < t.size(); ++i)
        EXPECT_NEAR(t[i] - t[i - 1], kPeriodMs * kMs, step) << "repeat " << i;
}

// Keys held side by side: each gives its own presses at its own pace (see
// heldKeyPresses) until its repeat ends, at its release or at a Pause.
struct HeldKeysCase {
    const char* name;
    const char* keys;  // script
    struct Hold {
        std::string key;         // what readKey gives for it
        double down, repeatEnd;  // ms
    };
    std::vector<Hold> holds;
};

const HeldKeysCase kHeldKeysCases[] = {
    {"OneKey", "10 down Left\n1500 up Left", {{ext(75), 10, 1500}}},
    {"SecondLetGoFirst",
     "10 down Left\n300 down Right\n1000 up Right\n2000 up Left",
     {{ext(75), 10, 2000}, {ext(77), 300, 1000}}},
    {"FirstLetGoFirst",
     "10 down Left\n300 down Right\n1000 up Left\n2000 up Right",
     {{ext(75), 10, 1000}, {ext(77), 300, 2000}}},
    {"ThreeKeys",
     "10 down Space\n200 down Right\n400 down Left\n1200 up Right\n1500 up Space\n1800 up Left",
     {{" ", 10, 1500}, {ext(77), 200, 1200}, {ext(75), 400, 1800}}},
    {"PressedAgainStartsItsDelayAgain",
     "10 down Left\n300 down Right\n700 up Left\n900 down Left\n1700 up Left\n2000 up Right",
     {{ext(75), 10, 700}, {ext(75), 900, 1700}, {ext(77), 300, 2000}}},
    // Pause stops every repeat; the keys stay down and repeat no more.
    {"PauseStopsEveryRepeat",
     "10 down Left\n100 down Right\n700 down Pause\n1000 tap x\n2000 up Left\n2000 up Right",
     {{ext(75), 10, 700}, {ext(77), 100, 700}}},
};

class HeldKeys : public KeyboardTest, public ::testing::WithParamInterface<HeldKeysCase> {
  protected:
    // Reads the key queue every millisecond until `ms`: the times (ms) at
    // which each key came.
    static std::map<std::string, std::vector<double>> keysAsTheyCome(double ms) {
        // Emptying the queue every millisecond keeps it clear of its fifteen-key limit. The stamp
        // is machineTime and not t because a pause carries runTo past the time asked for, as from
        // 700 to 1000 in PauseStopsEveryRepeat.
        std::map<std::string, std::vector<double>> came;
        for (double t = 1; t <= ms; ++t) {
            runTo(t);
            for (std::string k = pc::readKey(); !k.empty(); k = pc::readKey())
                came[k].push_back(static_cast<double>(pc::machineTime()) / kMs);
        }
        return came;
    }
};

TEST_P(HeldKeys, EachRepeatsOnItsOwn) {
    script(GetParam().keys);
    const std::map<std::string, std::vector<double>> came = keysAsTheyCome(2500);
    std::map<std::string, std::vector<double>> expected;
    for (const HeldKeysCase::Hold& h : GetParam().holds) {
        // A key pressed twice adds both holds to one list, so the table must give them in time
        // order.
        std::vector<double>& at = expected[h.key];
        for (double t : testsupport::heldKeyPresses(h.down, h.repeatEnd)) at.push_back(t);
    }
    // Equal sizes and the contains check below together mean the same set of keys, so a stray one,
    // such as the x that ends a pause, fails here.
    ASSERT_EQ(came.size(), expected.size());
    for (const auto& [key, times] : expected) {
        SCOPED_TRACE(key == " " ? "Space" : "extended " + std::to_string(key[1]));
        ASSERT_TRUE(came.contains(key));
        const std::vector<double>& got = came.at(key);
        ASSERT_EQ(got.size(), times.size());
        // Each press is read within the millisecond after it came.
        for (std::size_t i = 0; i < times.size(); ++i)
            EXPECT_NEAR(got[i], times[i] + 0.5, 0.5) << "press " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, HeldKeys, ::testing::ValuesIn(kHeldKeysCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyboardTest, HostRepeatsOfAHeldKeyAreIgnored) {
    // The release at 100 comes long before the keyboard's own first repeat, due at 510, so a
    // second "a" could only come from the extra downs at 50 and 90.
    script("10 down a\n50 down a\n90 down a\n100 up a");
    runTo(1000);
    EXPECT_EQ(drainKeys(), (std::vector<std::string>{"a"}));
}

TEST_F(KeyboardTest, KeyQueueHoldsFifteenKeys) {
    // The hold makes fifty presses: 10, 510 and 48 more, since 4490 / 91.74 = 48.9. Nothing reads
    // the queue meanwhile, so only its limit brings the count to fifteen.
    script("10 down Left\n5000 up Left");
    runTo(6000);
    EXPECT_EQ(drainKeys().size(), 15u);
}

TEST_F(KeyboardTest, CapsLockHeldDownTogglesOnce) {
    // Held this long, the key makes 18 presses counting repeats. Toggling at each would leave the
    // lock off after an even number, so the capital A shows that repeats do not toggle it.
    script("10 down CapsLock\n2000 up CapsLock\n2100 tap a");
    runTo(3000);
    EXPECT_EQ(drainKeys(), (std::vector<std::string>{"A"}));
}

TEST_F(KeyboardTest, PauseStopsTheGameUntilAKeyThatIsThenLost) {
    script(
        "10 down Pause\n300 tap LShift\n400 tap CapsLock\n500 tap CapsLock\n2000 tap x\n3000 tap "
        "y");
    // The step that meets the pause at 10 ends only when x goes down at 2000, so the loop returns
    // far beyond its 20 ms. The Shift and CapsLock taps before that do not end the pause.
    pollTo(20);
    EXPECT_GE(pc::machineTime(), 2000 * kMs);
    EXPECT_LT(pc::machineTime(), 2001 * kMs);
    runTo(4000);
    EXPECT_EQ(drainKeys(), (std::vector<std::string>{"y"}));
}

TEST_F(KeyboardTest, KeyEndingAPauseRunsNoTrap) {
    arm(1);
    script("10 down Pause\n500 tap F1\n1000 tap F1");
    pollTo(600);
    EXPECT_EQ(handlerLog.runs[1], 0);
    pollTo(1100);
    EXPECT_EQ(handlerLog.runs[1], 1);
}

TEST_F(KeyboardTest, PauseHoldsAWaitBeyondItsEnd) {
    script("10 down Pause\n1500 tap x");
    // False although x went down: the key that ends a pause is not reported to the wait, which
    // returns at 1500 instead of at its own 100 ms.
    EXPECT_FALSE(pc::waitUntil(100 * kMs, true));
    EXPECT_EQ(pc::machineTime(), 1500 * kMs);
}

TEST_F(KeyboardTest, PauseWithNoKeyLeftEndsTheRun) {
    script("10 down Pause");
    try {
        pollTo(100);
        FAIL() << "the pause ended without a key";
    } catch (const host::RunEnd& end) {
        EXPECT_EQ(end.status, 3);
    }
}

TEST_F(KeyboardTest, WaitKeySplitsAnExtendedKey) {
    script("100 tap Left\n200 tap PgDn\n300 type ab");
    // waitKey counts characters, not keys. Left is a NUL and K (75), so one press serves two
    // calls, while a count of 2 takes one PgDn or the two letters.
    EXPECT_EQ(pc::waitKey(1), std::string(1, '\0'));
    EXPECT_EQ(pc::machineTime(), 100 * kMs);
    EXPECT_EQ(pc::waitKey(1), "K");
    EXPECT_EQ(pc::waitKey(2), ext(81));
    EXPECT_EQ(pc::waitKey(2), "ab");
}

TEST_F(KeyboardTest, ReadKeyGetsTheScanCodeWaitKeyHeldBack) {
    script("100 tap Down");
    EXPECT_EQ(pc::waitKey(1), std::string(1, '\0'));
    EXPECT_EQ(pc::readKey(), "P");
    EXPECT_EQ(pc::readKey(), "");
}

TEST_F(KeyboardTest, WaitKeyIsNotEndedByATrappedKey) {
    armUserKey(15, 0, 29);
    script("100 tap LCtrl\n400 tap n");
    // The press at 100 goes to its trap and not to the queue, so the wait runs on to n. The
    // handler stays pending until the poll below.
    EXPECT_EQ(pc::waitKey(1), "n");
    EXPECT_EQ(pc::machineTime(), 400 * kMs);
    EXPECT_EQ(handlerLog.runs[15], 0);
    pc::pollEvents();
    EXPECT_EQ(handlerLog.runs[15], 1);
}

TEST_F(KeyboardTest, WaitKeyWithNothingLeftEndsTheRun) {
    EXPECT_THROW(pc::waitKey(1), host::RunEnd);
    EXPECT_THROW(pc::waitKey(0), pc::Error);
}

struct SleepCase {
    std::int32_t seconds;
    // In each row this is 18.2 ticks a second to the nearest whole tick: 3 s is 54.6 and gives 55,
    // 7 s is 127.4 and gives 127.
    std::int64_t ticks;
};

class SleepLength : public KeyboardTest, public ::testing::WithParamInterface<SleepCase> {};

TEST_P(SleepLength, WaitsEighteenTicksASecondAndOneEveryFiveSeconds) {
    pc::sleepSeconds(GetParam().seconds);
    // It ends on the tick itself; the clock ticks 18.2 times a second.
    const std::int64_t ticks = GetParam().ticks;
    EXPECT_EQ(pc::clockTicks(), ticks);
    // A tick lasts 5,000,000,000 / 91 ns. Adding 90 before the division rounds up to the first
    // whole nanosecond at or after the tick: 18 ticks give 989,010,990.
    EXPECT_EQ(pc::machineTime(), (ticks * 5'000'000'000 + 90) / 91);
}

INSTANTIATE_TEST_SUITE_P(Keys, SleepLength,
                         ::testing::Values(SleepCase{1, 18}, SleepCase{2, 36}, SleepCase{3, 55},
                                           SleepCase{7, 127}, SleepCase{10, 182},
                                           SleepCase{131071, 2385492}));

TEST_F(KeyboardTest, SleepEndsAtAnArrowWhichReadKeyThenGets) {
    script("2000 tap Right");
    pc::sleepSeconds(7);
    EXPECT_EQ(pc::machineTime(), 2000 * kMs);
    EXPECT_EQ(pc::readKey(), ext(77));
}

TEST_F(KeyboardTest, SleepEndsAtAnyKeyDownButNotAKeyUpNorAQueuedKey) {
    armUserKey(15, 0, 29);
    script("10 tap a\n100 up b\n1000 down LShift\n2000 up LShift\n3000 down LCtrl");
    runTo(50);
    pc::sleepSeconds(5);  // 'a' waits in the queue; the key-up is no press
    EXPECT_EQ(pc::machineTime(), 1000 * kMs);
    pc::sleepSeconds(5);  // the Shift repeats while held
    EXPECT_EQ(pc::machineTime(), 1500 * kMs);
    runTo(2900);
    pc::sleepSeconds(5);  // a trapped key ends it too; its handler waits for a poll
    EXPECT_EQ(pc::machineTime(), 3000 * kMs);
    EXPECT_EQ(handlerLog.runs[15], 0);
    // No pollEvents stands between the two counts, so it is readKey that polls and starts the
    // handler.
    EXPECT_EQ(pc::readKey(), "a");
    EXPECT_EQ(handlerLog.runs[15], 1);
}

TEST_F(KeyboardTest, SleepOfZeroOrTooLongWaitsForAKeyOnly) {
    // One second more than the longest timed sleep above, zero and a negative value all set no
    // end. With no key to come the run ends; with one at 100 s the wait lasts exactly until it.
    for (std::int32_t seconds : {0, 131072, -3}) {
        start({});
        EXPECT_THROW(pc::sleepSeconds(seconds), host::RunEnd) << seconds;
        start({});
        script("100000 tap a");
        pc::sleepSeconds(seconds);
        EXPECT_EQ(pc::machineTime(), 100000 * kMs) << seconds;
    }
}

TEST_F(KeyboardTest, RawModeGivesTheShellEveryKey) {
    armUserKey(15, 0, 29);
    pc::setRawKeyMode(true);
    // RShift is never released, so it is down for Left and turns the 5 into a percent sign. LCtrl
    // acts as an ordinary Ctrl here, making character 3 of the c, although trap 15 is on for it.
    script("10 down LCtrl\n20 tap c\n30 up LCtrl\n40 down RShift\n50 tap Left\n60 tap 5");
    pollTo(100);
    EXPECT_EQ(handlerLog.runs[15], 0);
    std::vector<pc::RawKeyPress> presses;
    for (pc::RawKeyPress p; pc::takeRawKeyPress(p);) presses.push_back(p);
    ASSERT_EQ(presses.size(), 3u);
    EXPECT_EQ(presses[0].ascii, 3);
    EXPECT_TRUE(presses[0].ctrl);
    EXPECT_TRUE(presses[1].extended);
    EXPECT_EQ(presses[1].scan, 0x4B);
    EXPECT_TRUE(presses[1].shift);
    EXPECT_EQ(presses[2].ascii, '%');
    pc::setRawKeyMode(false);
    // Presses taken in raw mode do not turn up in the ordinary queue afterwards.
    EXPECT_TRUE(drainKeys().empty());
}

}  // namespace
}  // namespace keys_test
