#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "../scores/ending_fixture.h"
#include "../support/game_fixture.h"
#include "../support/held_keys.h"
#include "flow/flow.h"
#include "platform/draw.h"
#include "platform/error.h"
#include "platform/keyboard.h"

namespace {

int ctrlRuns = 0;
// Enough idle passes that the enemy never acts within a test's second or two.
constexpr std::int16_t kCountdown = 30000;

class MainLoop : public FightFixture {
  protected:
    void prepare() override {
        startFight();
        game.level = 2;
        game.enemyDamageLimit = 8;
        // The enemy only counts its calls down.
        game.enemyTurnCountdown = kCountdown;
        ctrlRuns = 0;
        pc::defineKey(15, std::string{'\0', 29});
        pc::enableKeyTrap(15);
        pc::setKeyTrap(15, [] { ++ctrlRuns; });
    }

    static bool questionShown() { return pc::pixelAt(240, 12) == 12; }
};

TEST_F(MainLoop, EachPassRunsExactlyOneProcedure) {
    struct Case {
        const char* key;
        int enemyTurns;  // on the pass of this key and on the pass of the Esc behind it
        std::int16_t playerY, beamReady, transfersUsed;
    };
    const Case cases[] = {
        {"Left", 1, 93, 1, 0},  {"Right", 1, 107, 1, 0}, {"Space", 1, 100, 0, 0},
        {"PgDn", 1, 100, 1, 1}, {"Up", 2, 100, 1, 0},    {"Down", 2, 100, 1, 0},
        {"A", 2, 100, 1, 0},    {"Enter", 2, 100, 1, 0}, {"Esc", 1, 100, 1, 0},
    };
    for (const Case& c : cases) {
        // Long enough for a beam that runs off the screen.
        reset({.until = 1'200'000'000});
        prepare();
        game.beamReady = 1;
        // The key and an Esc are both waiting when the loop starts; the Esc's
        // question then holds the loop.
        const std::string key = c.key;
        script("0 down " + key + "\n0 down Esc\n1 up " + key + "\n1 up Esc\n");
        EXPECT_THROW(mainLoop(), host::RunEnd);
        SCOPED_TRACE(c.key);
        EXPECT_EQ(kCountdown - game.enemyTurnCountdown, c.enemyTurns);
        EXPECT_EQ(game.playerY, c.playerY);
        EXPECT_EQ(game.beamReady, c.beamReady);
        EXPECT_EQ(game.transfersUsed, c.transfersUsed);
        EXPECT_TRUE(questionShown());
        EXPECT_EQ(game.lastKey, game.keyEsc);
    }
}

TEST_F(MainLoop, QuestionTakesOnlyYesOrNo) {
    enum Outcome { Asking, Resumed, Ended };
    struct Case {
        const char* typed;  // from 600 ms on, after the Esc
        Outcome outcome;
    };
    const Case cases[] = {
        {"n", Resumed}, {"N", Resumed},   {"y", Ended},
        {"Y", Ended},   {"x 1q", Asking}, {"xq n", Resumed},
    };
    for (const Case& c : cases) {
        reset({.until = 1'500'000'000});
        prepare();
        script(std::string("0 tap Esc\n400 tap Enter\n500 tap Space\n600 type ") + c.typed);
        SCOPED_TRACE(c.typed);
        if (c.outcome == Ended) {
            // The game is over: the high score screen asks for the name.
            ending_test::ScratchDirectory directory;
            EXPECT_THROW(mainLoop(), host::RunEnd);
            EXPECT_EQ(pc::screenMode(), 13);
            continue;
        }
        EXPECT_THROW(mainLoop(), host::RunEnd);
        EXPECT_EQ(questionShown(), c.outcome == Asking);
        // The enemy had its one turn on the pass that read Esc, none since.
        if (c.outcome == Asking) {
            EXPECT_EQ(game.enemyTurnCountdown, kCountdown - 1);
        }
    }
}

TEST_F(MainLoop, DecliningGivesCtrlBack) {
    reset({.until = 1'200'000'000});
    prepare();
    script(
        "0 tap Esc\n"
        "300 tap LCtrl\n"  // while asking: lost
        "600 tap n\n"
        "1000 tap LCtrl\n");  // playing again: fires
    EXPECT_THROW(mainLoop(), host::RunEnd);
    EXPECT_FALSE(questionShown());
    EXPECT_EQ(countColour(240, 7, 360, 35, 0), 121 * 29);  // question erased
    EXPECT_EQ(ctrlRuns, 1);
}

// Fire held while steering, and steering while firing: the CTRL handler runs
// at every press of a held CTRL and the ship moves at every press of a held
// arrow, neither stopping the other. The enemy stands held by the beam all the
// while, so nothing switches CTRL off.
TEST_F(MainLoop, HeldFireAndHeldArrowsGoOnTogether) {
    struct Case {
        const char* name;
        double ctrlDown, ctrlUp;  // ms
        const char* arrow;
        double arrowDown, arrowUp;
        std::int16_t startY;
        int step;  // how far one press moves the ship
    };
    const Case cases[] = {
        {"CtrlHeldLeftTapped", 0, 3000, "Left", 1500, 1550, 100, -7},
        {"CtrlHeldRightTapped", 0, 3000, "Right", 1500, 1550, 100, 7},
        {"RightHeldCtrlPressedMeanwhile", 1500, 3000, "Right", 0, 3000, 100, 7},
        {"LeftHeldCtrlPressedMeanwhile", 1500, 3000, "Left", 0, 3000, 300, -7},
        {"LeftHeldCtrlLetGoFirst", 500, 2000, "Left", 300, 3000, 300, -7},
    };
    static std::vector<double> ctrlRunTimes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset({.until = 3'500'000'000});
        prepare();
        game.holdCount = 32767;
        game.playerY = c.startY;
        ctrlRunTimes.clear();
        pc::setKeyTrap(15, [] { ctrlRunTimes.push_back(pc::machineTime() / 1e6); });
        const auto at = [](double ms) {
            return host::formatMilliseconds(static_cast<host::Nanos>(ms * 1e6));
        };
        // The case's times count from now, when the play screen stands.
        const double t0 = std::ceil(pc::machineTime() / 1e6);
        // The script's lines are in time order.
        std::vector<std::pair<double, std::string>> lines = {
            {t0 + c.ctrlDown, "down LCtrl"},
            {t0 + c.ctrlUp, "up LCtrl"},
            {t0 + c.arrowDown, std::string("down ") + c.arrow},
            {t0 + c.arrowUp, std::string("up ") + c.arrow}};
        std::stable_sort(lines.begin(), lines.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::string keys;
        for (const auto& [ms, event] : lines) keys += at(ms) + " " + event + "\n";
        script(keys);
        EXPECT_THROW(mainLoop(), host::RunEnd);
        const std::vector<double> ctrlPresses = testsupport::heldKeyPresses(c.ctrlDown, c.ctrlUp);
        ASSERT_EQ(ctrlRunTimes.size(), ctrlPresses.size());
        // Each run comes after its press and before the next one could.
        for (std::size_t i = 0; i < ctrlPresses.size(); ++i) {
            EXPECT_GE(ctrlRunTimes[i], t0 + ctrlPresses[i]) << "press " << i;
            EXPECT_LT(ctrlRunTimes[i], t0 + ctrlPresses[i] + testsupport::kRepeatPeriodMs)
                << "press " << i;
        }
        const auto arrowPresses =
            static_cast<int>(testsupport::heldKeyPresses(c.arrowDown, c.arrowUp).size());
        EXPECT_EQ(game.playerY, c.startY + c.step * arrowPresses);
    }
}

TEST_F(MainLoop, NoQuestionPastLevelFive) {
    for (std::int16_t level : {5, 6, 12}) {
        reset({.until = 300'000'000});
        prepare();
        game.level = level;
        script("0 tap Esc");
        if (level > 5) {
            ending_test::ScratchDirectory directory;
            EXPECT_THROW(mainLoop(), host::RunEnd) << level;
            EXPECT_EQ(pc::screenMode(), 13) << "straight to the high score screen";
        } else {
            EXPECT_THROW(mainLoop(), host::RunEnd) << level;
            EXPECT_TRUE(questionShown());
        }
    }
}

}  // namespace
