// Key traps: which presses a trap takes, and the trap's life from off to on to
// held, with its one remembered press and the queue of handlers.
#include "../support/held_keys.h"
#include "keyboard_fixture.h"
#include "platform/error.h"

namespace keys_test {
namespace {

// One press tried against one trap. Negative flags mark a trap with a fixed key, such as F1, armed
// without a definition; zero could not serve as the mark, being a real definition that asks for no
// shift state.
struct MatchCase {
    const char* name;
    int trap;
    int flags = -1;  // for user keys 15..25: the definition
    int scan = 0;
    const char* before;  // script lines before the press, at 10 ms
    const char* key;     // pressed at 100 ms
    bool fires;
};

// A user key's flags must match the state just before the press: 1 left Shift, 2 right Shift, 4
// Ctrl, 8 Alt, 32 NumLock, 64 CapsLock, 128 the prefix that right Ctrl and the grey arrows send.
// LCtrl matches flags 0 because its own press is not yet in that state; grey Left with CapsLock on
// needs 128 + 64 = 192. F1 and F2 fire under each of the Shift, Ctrl and lock states tried.
const MatchCase kMatchCases[] = {
    {"LeftCtrl", 15, 0, 29, "", "LCtrl", true},
    {"RightCtrlComesWithThePrefix", 15, 0, 29, "", "RCtrl", false},
    {"LeftAlt", 16, 0, 56, "", "LAlt", true},
    {"RightAlt", 16, 0, 56, "", "RAlt", false},
    {"CtrlWithCapsLock", 15, 0, 29, "10 tap CapsLock", "LCtrl", false},
    {"CtrlWithNumLock", 15, 0, 29, "10 tap NumLock", "LCtrl", false},
    {"CtrlWithShiftHeld", 15, 0, 29, "10 down LShift", "LCtrl", false},
    {"AltWithRightAltHeld", 16, 0, 56, "10 down RAlt", "LAlt", false},
    {"CtrlWithScrollLockStillFires", 15, 0, 29, "10 tap ScrollLock", "LCtrl", true},
    {"CapsLockPressedTwiceIsOffAgain", 15, 0, 29, "10 tap CapsLock\n60 tap CapsLock", "LCtrl",
     true},
    {"ShiftFlagOneMatchesLeftShift", 25, 1, 0x1E, "10 down LShift", "a", true},
    {"ShiftFlagTwoMatchesRightShift", 25, 2, 0x1E, "10 down RShift", "a", true},
    {"ShiftFlagWithoutShift", 25, 1, 0x1E, "", "a", false},
    {"CtrlFlagWithOrdinaryCtrl", 25, 4, 0x1E, "10 down RCtrl", "a", true},
    {"AltFlag", 25, 8, 0x1E, "10 down LAlt", "a", true},
    {"CapsLockFlag", 25, 64, 0x1E, "10 tap CapsLock", "a", true},
    {"CapsLockFlagWithCapsOff", 25, 64, 0x1E, "", "a", false},
    {"NumLockFlag", 25, 32, 0x1E, "10 tap NumLock", "a", true},
    {"ScrollLockBitTakesNoPart", 25, 16, 0x1E, "", "a", true},
    {"PrefixFlagMatchesRightCtrl", 25, 128, 29, "", "RCtrl", true},
    {"PrefixFlagNotLeftCtrl", 25, 128, 29, "", "LCtrl", false},
    {"PrefixFlagGreyLeft", 25, 128, 0x4B, "", "Left", true},
    {"PrefixAndCapsLock", 25, 128 | 64, 0x4B, "10 tap CapsLock", "Left", true},
    {"F1", 1, -1, 0, "", "F1", true},
    {"F1WithShiftHeld", 1, -1, 0, "10 down LShift", "F1", true},
    {"F2WithCapsLock", 2, -1, 0, "10 tap CapsLock", "F2", true},
    {"F2WithNumLockAndCtrl", 2, -1, 0, "10 tap NumLock\n20 down RCtrl", "F2", true},
    {"KeypadLeftIsTrap12", 12, -1, 0, "", "KP4", true},
    {"GreyLeftIsNotTrap12", 12, -1, 0, "", "Left", false},
};

class TrapMatch : public KeyboardTest, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(TrapMatch, FiresOnlyOnTheExactKeyAndShiftState) {
    const MatchCase& c = GetParam();
    if (c.flags >= 0) {
        armUserKey(c.trap, c.flags, c.scan);
    } else {
        arm(c.trap);
    }
    // The key is never released, but its first repeat is due only at 600, so stopping at 150 sees
    // exactly one press.
    script(std::string(c.before) + "\n100 down " + c.key);
    pollTo(150);
    EXPECT_EQ(handlerLog.runs[c.trap], c.fires ? 1 : 0);
    // A press the trap did not take may rightly give a character, as in ShiftFlagWithoutShift, so
    // the queue is checked only for those that fire.
    if (c.fires) {
        EXPECT_TRUE(drainKeys().empty()) << "a trapped press reached the key queue";
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, TrapMatch, ::testing::ValuesIn(kMatchCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The game's two hot keys, defined as start-up defines them.
class HotKeys : public KeyboardTest {
  protected:
    void SetUp() override {
        // The base set-up resets the machine and the log, so the keys are armed after it. Trap 15
        // is left Ctrl and 16 left Alt.
        KeyboardTest::SetUp();
        armUserKey(15, 0, 29);
        armUserKey(16, 0, 56);
    }
};

TEST_F(HotKeys, PressWhileOffIsLostForGood) {
    pc::disableKeyTrap(15);
    script("10 tap LCtrl");
    pollTo(100);
    pc::enableKeyTrap(15);
    pollTo(200);
    EXPECT_EQ(handlerLog.runs[15], 0);
    EXPECT_TRUE(drainKeys().empty());
}

TEST_F(HotKeys, PressBeforeTheHandlerIsBoundRunsOnceItIs) {
    // The trap stays on without a handler, so the press is remembered. Binding does not run it;
    // the next poll does, once.
    pc::setKeyTrap(15, nullptr);
    script("10 tap LCtrl");
    pollTo(100);
    EXPECT_EQ(handlerLog.runs[15], 0);
    pc::setKeyTrap(15, handlerFor(15));
    EXPECT_EQ(handlerLog.runs[15], 0);
    pc::pollEvents();
    EXPECT_EQ(handlerLog.runs[15], 1);
    pollTo(200);
    EXPECT_EQ(handlerLog.runs[15], 1);
}

TEST_F(HotKeys, DisablingForgetsARememberedPress) {
    pc::setKeyTrap(15, nullptr);
    script("10 tap LCtrl");
    pollTo(100);
    // The one difference from the test before: off and on again drops the pending press, so
    // binding finds nothing to run.
    pc::disableKeyTrap(15);
    pc::enableKeyTrap(15);
    pc::setKeyTrap(15, handlerFor(15));
    pollTo(200);
    EXPECT_EQ(handlerLog.runs[15], 0);
}

TEST_F(HotKeys, TwoPressesWhileHeldRunTheHandlerOnceMore) {
    script("10 tap LCtrl\n100 tap LCtrl\n200 tap LCtrl");
    // While its handler runs a trap is held and remembers one press at most, so the taps at 100
    // and 200 merge: three presses, two runs. The depth stays 1 because the second run starts
    // after the first returns.
    handlerLog.body[15] = [] {
        if (handlerLog.runs[15] == 1) pollTo(400);  // both later taps come while it runs
    };
    pollTo(1000);
    EXPECT_EQ(handlerLog.runs[15], 2);
    EXPECT_EQ(handlerLog.deepest, 1);
}

TEST_F(HotKeys, EnablingInsideTheHandlerLetsTheNextPressRunInsideIt) {
    script("10 tap LCtrl\n100 tap LCtrl");
    // Enabling ends the hold early, so the tap at 100 starts a second run during this one's
    // pollTo. The early return keeps that inner run from enabling and polling again.
    handlerLog.body[15] = [] {
        if (handlerLog.runs[15] > 1) return;
        pc::enableKeyTrap(15);
        pollTo(200);
    };
    pollTo(500);
    EXPECT_EQ(handlerLog.runs[15], 2);
    EXPECT_EQ(handlerLog.deepest, 2);
}

TEST_F(HotKeys, EnablingInsideTheHandlerQueuesARememberedPress) {
    script("10 tap LCtrl\n100 tap LCtrl");
    // runTo takes the second press without starting handlers, and the first poll shows that a held
    // trap stays silent. The early return keeps the inner run from reaching the check for a count
    // of 1.
    handlerLog.body[15] = [] {
        if (handlerLog.runs[15] > 1) return;
        runTo(200);  // the second press is remembered while held
        pc::pollEvents();
        EXPECT_EQ(handlerLog.runs[15], 1);
        pc::enableKeyTrap(15);
        pc::pollEvents();  // queued by the enable: runs inside
    };
    pollTo(500);
    EXPECT_EQ(handlerLog.runs[15], 2);
    EXPECT_EQ(handlerLog.deepest, 2);
}

TEST_F(HotKeys, SwitchedOffInsideItsHandlerItStaysOff) {
    script("10 tap LCtrl\n100 tap LCtrl\n300 tap LCtrl");
    // The tap at 100 comes while the handler runs, the one at 300 after it has returned. Returning
    // does not switch on a trap that the handler switched off.
    handlerLog.body[15] = [] {
        pc::disableKeyTrap(15);
        pollTo(200);
    };
    pollTo(500);
    EXPECT_EQ(handlerLog.runs[15], 1);
}

TEST_F(HotKeys, OtherTrapsRunInsideAHandler) {
    script("10 tap LCtrl\n100 tap LAlt");
    // Holding is per trap: 15 is held here, yet left Alt starts handler 16 from inside this
    // pollTo.
    handlerLog.body[15] = [] { pollTo(200); };
    pollTo(500);
    EXPECT_EQ(handlerLog.order, (std::vector<int>{15, 16}));
    EXPECT_EQ(handlerLog.deepest, 2);
}

TEST_F(HotKeys, QueuedHandlersStartInPressOrderOnePerPoll) {
    arm(1);
    arm(2);
    // All four fall at 10 ms in an order that follows no sorting by trap number, so the result
    // shows that press order decides. runTo gathers them without running any.
    script("10 tap F2\n10 tap LAlt\n10 tap F1\n10 tap LCtrl");
    runTo(100);
    for (int polls = 1; polls <= 4; ++polls) {
        pc::pollEvents();
        EXPECT_EQ(handlerLog.order.size(), static_cast<std::size_t>(polls));
    }
    EXPECT_EQ(handlerLog.order, (std::vector<int>{2, 16, 1, 15}));
}

TEST_F(HotKeys, NoHandlerRunsInsideAWait) {
    script("10 tap LCtrl");
    EXPECT_TRUE(pc::waitUntil(500 * kMs, true));
    runTo(500);
    EXPECT_EQ(handlerLog.runs[15], 0);
    pc::pollEvents();
    EXPECT_EQ(handlerLog.runs[15], 1);
}

TEST_F(HotKeys, NoHandlerRunsWhileTheErrorHandlerRuns) {
    script("10 tap LCtrl");
    // This delays handlers without losing the press, which runs at the first poll after the
    // setting is cleared.
    pc::setErrorHandlerRunning(true);
    pollTo(100);
    EXPECT_EQ(handlerLog.runs[15], 0);
    pc::setErrorHandlerRunning(false);
    pc::pollEvents();
    EXPECT_EQ(handlerLog.runs[15], 1);
}

TEST_F(HotKeys, AHandlerEndingInAnErrorLeavesItsTrapOn) {
    script("10 tap LCtrl\n100 tap LCtrl");
    handlerLog.body[15] = [] {
        if (handlerLog.runs[15] == 1) pc::raiseError(5);
    };
    // The error leaves the handler through pollTo. If the trap stayed held after that exit, the
    // tap at 100 would only be remembered and the count would stop at 1.
    EXPECT_THROW(pollTo(50), pc::Error);
    pollTo(200);
    EXPECT_EQ(handlerLog.runs[15], 2);
}

TEST_F(HotKeys, TrappedPressesAreNotCountedAsShiftKeys) {
    // The arrows read plain while the trapped CTRL or ALT is held ...
    script("10 down LCtrl\n20 down LAlt\n30 tap Left\n40 tap Right");
    pollTo(100);
    EXPECT_EQ(drainKeys(), (std::vector<std::string>{{"\0K", 2}, {"\0M", 2}}));
    // ... but a CTRL that went down while its trap was off is counted: it
    // never fires, not even at its repeats after the trap is back on.
    script("110 up LCtrl\n120 up LAlt");
    pollTo(150);
    pc::disableKeyTrap(15);
    script("200 down LCtrl\n2100 tap Left");
    pollTo(250);
    pc::enableKeyTrap(15);
    // The first hold already ran the handler, so the check is for no further runs. Held from 200,
    // the key repeats fifteen times between 700 and about 1984, all with the trap on again.
    const int runsBefore = handlerLog.runs[15];
    pollTo(2000);
    EXPECT_EQ(handlerLog.runs[15], runsBefore);
    pollTo(2200);
    EXPECT_EQ(drainKeys(), (std::vector<std::string>{{"\0s", 2}}));  // Ctrl-Left
}

TEST_F(HotKeys, HeldCtrlAndAltFireOnWhileTheArrowsAreUsed) {
    // Fire held all along, torpedoes held for a while, a tap of Left and a
    // held Right in between: each hot key's handler runs at every press of
    // its own key, and the arrows still read plain.
    script(
        "10 down LCtrl\n700 down LAlt\n1500 tap Left\n1800 down Right\n2500 up LAlt\n"
        "2600 up Right\n3000 up LCtrl");
    pollTo(3100);
    std::array<std::vector<double>, 26> ran;
    for (std::size_t i = 0; i < handlerLog.order.size(); ++i)
        ran[static_cast<std::size_t>(handlerLog.order[i])].push_back(
            static_cast<double>(handlerLog.times[i]) / kMs);
    const struct {
        int trap;
        double down, up;
    } holds[] = {{15, 10, 3000}, {16, 700, 2500}};
    for (const auto& h : holds) {
        SCOPED_TRACE(h.trap);
        const std::vector<double> pressed = testsupport::heldKeyPresses(h.down, h.up);
        const std::vector<double>& got = ran[static_cast<std::size_t>(h.trap)];
        ASSERT_EQ(got.size(), pressed.size());
        // Each run starts at the first step after its press.
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], pressed[i] + 0.5, 0.5) << "press " << i;
    }
    std::vector<std::string> arrows{{"\0K", 2}};
    // Right held from 1800 to 2600 gives five presses: 1800, 2300, then every 91.74 ms up to about
    // 2575. With the one Left that makes six, within the fifteen the queue holds, so none is lost
    // before the drain.
    arrows.insert(arrows.end(), testsupport::heldKeyPresses(1800, 2600).size(), {"\0M", 2});
    EXPECT_EQ(drainKeys(), arrows);
}

TEST(KeyTrapCalls, OutOfRangeIsIllegalFunctionCall) {
    host::HeadlessHost host;
    pc::resetMachine(host);
    auto number = [](auto f) {
        try {
            f();
        } catch (const pc::Error& e) {
            return static_cast<int>(e.number);
        }
        return 0;
    };
    // A definition is two characters long. This literal ends at its own NUL and so has length
    // zero; the next has three.
    EXPECT_EQ(number([] { pc::defineKey(15, "\x00"); }), 5);
    EXPECT_EQ(number([] { pc::defineKey(16, std::string("\0\x38\x01", 3)); }), 5);
    // The text is a good definition, accepted for 25 below, so it is the number that is refused:
    // 14 and 26 lie just outside the user keys 15 to 25.
    EXPECT_EQ(number([] { pc::defineKey(14, std::string("\0\x1d", 2)); }), 5);
    EXPECT_EQ(number([] { pc::defineKey(26, std::string("\0\x1d", 2)); }), 5);
    EXPECT_EQ(number([] { pc::enableKeyTrap(0); }), 5);
    EXPECT_EQ(number([] { pc::disableKeyTrap(26); }), 5);
    EXPECT_EQ(number([] { pc::defineKey(25, std::string("\0\x1d", 2)); }), 0);
}

}  // namespace
}  // namespace keys_test
