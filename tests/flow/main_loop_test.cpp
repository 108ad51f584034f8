#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../scores/ending_fixture.h"
#include "../support/game_fixture.h"
#include "flow/flow.h"
#include "platform/draw.h"
#include "platform/error.h"
#include "platform/keyboard.h"

namespace {

int ctrlRuns = 0;
// Enough idle passes that the enemy never acts within a test's second or two.
constexpr std::int16_t kCountdown = 30000;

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
