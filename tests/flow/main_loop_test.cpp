#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow/flow.h"
#include "platform/draw.h"
#include "platform/error.h"
#include "platform/keyboard.h"
#include "support/game_fixture.h"

namespace {

constexpr std::uint8_t kEsc = 1, kEnter = 28, kLeftShift = 42, kCtrl = 29, kSpace = 57;
constexpr std::uint8_t kA = 30, kN = 49, kX = 45, kY = 21;
constexpr std::uint8_t kUp = 72, kLeft = 75, kRight = 77, kDown = 80, kPageDown = 81;

int ctrlRuns = 0;

class MainLoop : public GameFixture {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        prepare();
    }

    void prepare() {
        startPlayScreen();
        game.level = 2;
        game.ships = 5;
        game.shieldPower = 200.0f;
        game.phaserPower = 200.0f;
        game.photons = 10;
        game.enemyDamageLimit = 8;
        game.nextFivePhotonScore = 10000;
        game.nextFreeShipScore = 21000;
        game.nextTenPhotonScore = 40000;
        // The enemy only counts its calls down.
        game.enemyTurnCountdown = 1000;
        ctrlRuns = 0;
        pc::defineKey(15, std::string{'\0', 29});
        pc::enableKeyTrap(15);
        pc::setKeyTrap(15, [] { ++ctrlRuns; });
    }

    static bool questionShown() { return pc::pixelAt(240, 12) == 12; }
};

TEST_F(MainLoop, EachPassRunsExactlyOneProcedure) {
    struct Case {
        const char* name;
        std::uint8_t scan;
        bool extended;
        int enemyTurns;  // the pass of this key, then the pass of the Esc behind it
    };
    const Case cases[] = {
        {"left", kLeft, true, 1},          {"right", kRight, true, 1},  {"space", kSpace, false, 1},
        {"page down", kPageDown, true, 1}, {"up", kUp, true, 2},        {"down", kDown, true, 2},
        {"letter", kA, false, 2},          {"enter", kEnter, false, 2}, {"esc", kEsc, false, 1},
    };
    for (const Case& c : cases) {
        reset({.until = 2'000'000'000});
        prepare();
        game.beamReady = 1;
        // The key and an Esc are both waiting when the loop starts; the Esc's
        // question then stops the loop.
        setScript({{.time = 0, .scan = c.scan, .extended = c.extended},
                   {.time = 0, .scan = kEsc},
                   {.time = 1'000'000, .scan = c.scan, .extended = c.extended, .down = false},
                   {.time = 1'000'000, .scan = kEsc, .down = false}});
        EXPECT_THROW(mainLoop(), host::RunEnd);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(1000 - game.enemyTurnCountdown, c.enemyTurns);
        EXPECT_EQ(game.playerY, c.scan == kLeft ? 93 : c.scan == kRight ? 107 : 100);
        EXPECT_EQ(game.beamReady, c.scan == kSpace ? 0 : 1);
        EXPECT_EQ(game.transfersUsed, c.scan == kPageDown ? 1 : 0);
        EXPECT_TRUE(questionShown());
        EXPECT_EQ(game.lastKey, game.keyEsc);
    }
}

TEST_F(MainLoop, QuestionTakesOnlyYesOrNo) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> keys;  // typed one after another from 0.5 s
        bool shift;
        enum { Asking, Resumed, Ended } outcome;
    };
    const Case cases[] = {
        {"n", {kN}, false, Case::Resumed},
        {"N", {kN}, true, Case::Resumed},
        {"y", {kY}, false, Case::Ended},
        {"Y", {kY}, true, Case::Ended},
        {"other keys", {kX, kEnter, kSpace, kEsc, kA}, false, Case::Asking},
        {"other keys, then n", {kX, kEnter, kN}, false, Case::Resumed},
    };
    for (const Case& c : cases) {
        reset({.until = 3'000'000'000});
        prepare();
        std::vector<host::KeyEvent> script;
        tap(script, 0.0, kEsc);
        if (c.shift) script.push_back({.time = 400'000'000, .scan = kLeftShift});
        double t = 0.5;
        for (std::uint8_t key : c.keys) tap(script, t += 0.1, key);
        setScript(script);
        SCOPED_TRACE(c.name);
        if (c.outcome == Case::Ended) {
            EXPECT_THROW(mainLoop(), pc::ProgramEnd);
            continue;
        }
        EXPECT_THROW(mainLoop(), host::RunEnd);
        EXPECT_EQ(questionShown(), c.outcome == Case::Asking);
        // The enemy had its one turn on the pass that read Esc, none since.
        if (c.outcome == Case::Asking) EXPECT_EQ(game.enemyTurnCountdown, 999);
    }
}

TEST_F(MainLoop, DecliningGivesCtrlBack) {
    reset({.until = 2'000'000'000});
    prepare();
    std::vector<host::KeyEvent> script;
    tap(script, 0.0, kEsc);
    tap(script, 0.3, kCtrl);  // while asking: lost
    tap(script, 0.6, kN);
    tap(script, 1.0, kCtrl);  // playing again: fires
    setScript(script);
    EXPECT_THROW(mainLoop(), host::RunEnd);
    EXPECT_FALSE(questionShown());
    EXPECT_EQ(countColour(240, 7, 360, 35, 0), 121 * 29);  // question erased
    EXPECT_EQ(ctrlRuns, 1);
}

TEST_F(MainLoop, NoQuestionPastLevelFive) {
    for (std::int16_t level : {5, 6, 12}) {
        reset({.until = 1'000'000'000});
        prepare();
        game.level = level;
        std::vector<host::KeyEvent> script;
        tap(script, 0.0, kEsc);
        setScript(script);
        if (level > 5) {
            EXPECT_THROW(mainLoop(), pc::ProgramEnd) << level;
            EXPECT_FALSE(questionShown());
        } else {
            EXPECT_THROW(mainLoop(), host::RunEnd) << level;
            EXPECT_TRUE(questionShown());
        }
    }
}

}  // namespace
