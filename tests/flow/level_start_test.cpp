#include <gtest/gtest.h>

#include <vector>

#include "../support/game_fixture.h"
#include "flow/flow.h"
#include "platform/clock.h"
#include "platform/draw.h"
#include "platform/keyboard.h"
#include "platform/machine.h"

namespace {

class LevelStart : public FightFixture {
  protected:
    // The level start's stars take 300 random numbers; these come after them,
    // for the status panel at its end.
    static void feedAfterStars(std::vector<float> values) {
        std::vector<float> all(300, 0.5f);
        all.insert(all.end(), values.begin(), values.end());
        pc::feedRandom(all);
    }

    int tonesOf(int frequency) const {
        int n = 0;
        for (const host::ToneSpan& t : host.tones()) n += t.frequency == frequency;
        return n;
    }
};

TEST_F(LevelStart, LevelRulesSetTheEnemyLimit) {
    struct Case {
        std::int16_t level, limitBefore, limit;
    };
    const Case cases[] = {
        {1, 0, 6},   {2, 6, 8},   {3, 8, 14},      {4, 14, 15},     {5, 15, 16}, {6, 16, 17},
        {7, 17, 19}, {8, 30, 32}, {32000, 40, 42}, {32001, 40, 40}, {0, 40, 40}, {-1, 40, 40},
    };
    for (const Case& c : cases) {
        reset();
        prepare();
        game.level = c.level;
        game.enemyDamageLimit = c.limitBefore;
        game.beamReady = 1;  // no power-up roll at the end
        startLevel(3);
        EXPECT_EQ(game.enemyDamageLimit, c.limit) << "level " << c.level;
    }
}

TEST_F(LevelStart, EveryCallOnLevelSevenAndUpToughensTheEnemy) {
    game.level = 7;
    game.enemyDamageLimit = 17;
    startLevel(2);
    EXPECT_EQ(game.enemyDamageLimit, 19);
    startLevel(3);
    startLevel(1);
    EXPECT_EQ(game.enemyDamageLimit, 23);
}

TEST_F(LevelStart, LevelThreePowersTheBeamUpEveryTime) {
    for (std::int16_t level : {2, 3}) {
        reset();
        prepare();
        game.level = level;
        game.beamReady = 0;
        startLevel(3);
        const bool powered = level == 3;
        EXPECT_EQ(game.beamReady, powered ? 1 : 0) << "level " << level;
        EXPECT_EQ(tonesOf(500), powered ? 1 : 0);
        // "The Containment Beam is Powered up Captain." at row 26, column 20.
        EXPECT_EQ(countColour(152, 400, 495, 415, 12) > 0, powered);
    }
}

TEST_F(LevelStart, LevelFourDropsTheCloak) {
    game.level = 4;
    game.enemyCloaked = 1;
    feedAfterStars({roll(100, 285)});  // no power-up, and no cloak from the panel
    startLevel(3);
    EXPECT_EQ(game.enemyCloaked, 0);
}

TEST_F(LevelStart, ModesRefillResetAndRedraw) {
    struct Case {
        std::int16_t mode;
        std::int16_t photons;
        bool refilled;      // powers back to 200, enemy damage 0
        bool shipsBack;     // both ships at their start places
        bool playerErased;  // else the enemy's area, when shipsBack
    };
    const Case cases[] = {
        {0, 30, false, false, false}, {1, 11, true, true, false}, {2, 34, true, true, true},
        {3, 30, false, true, false},  {9, 11, true, true, false},  // any other mode is a lost ship
    };
    for (const Case& c : cases) {
        reset();
        prepare();
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        game.photons = 30;
        game.shieldPower = 50.0f;
        game.phaserPower = 60.0f;
        game.enemyDamage = 3;
        game.transfersUsed = 2;
        game.playerY = 170;
        game.enemyX = 400;
        game.enemyY = 200;
        pc::fillBox(0, 0, 639, 479, 2);
        startLevel(c.mode);
        EXPECT_EQ(game.photons, c.photons);
        EXPECT_EQ(game.shieldPower, c.refilled ? 200.0f : 50.0f);
        EXPECT_EQ(game.phaserPower, c.refilled ? 200.0f : 60.0f);
        EXPECT_EQ(game.enemyDamage, c.refilled ? 0 : 3);
        EXPECT_EQ(game.transfersUsed, 0);
        EXPECT_EQ(game.playerX, c.shipsBack ? 145 : 140);
        EXPECT_EQ(game.playerImageX, c.shipsBack ? 5 : 0);
        EXPECT_EQ(game.playerY, c.shipsBack ? 100 : 170);
        EXPECT_EQ(game.enemyX, c.shipsBack ? 500 : 400);
        EXPECT_EQ(game.enemyY, c.shipsBack ? 155 : 200);
        // Points of the two erased areas that nothing else draws on.
        EXPECT_EQ(pc::pixelAt(100, 200), c.playerErased ? 0 : 2);
        EXPECT_EQ(pc::pixelAt(530, 250), c.shipsBack && !c.playerErased ? 0 : 2);
        // The redrawn ship images (captured black here).
        EXPECT_EQ(pc::pixelAt(170, 80), c.shipsBack ? 0 : 2);
        EXPECT_EQ(pc::pixelAt(610, 190), c.shipsBack ? 0 : 2);
        // The level box has gone again.
        EXPECT_EQ(countColour(220, 195, 420, 280, 0), 201 * 86);
    }
}

TEST_F(LevelStart, ShowsTheLevelBoxForSevenSeconds) {
    reset({.until = 6'900'000'000});
    prepare();
    game.level = 12;
    EXPECT_THROW(startLevel(3), host::RunEnd);
    EXPECT_EQ(pc::pixelAt(230, 200), 14);
    EXPECT_EQ(pc::pixelAt(410, 270), 14);
    EXPECT_EQ(pc::pixelAt(420, 280), 12);
    EXPECT_GT(countColour(248, 208, 391, 223, 11), 0);  // "Get Ready Captain!"
    EXPECT_GT(countColour(280, 240, 327, 255, 12), 0);  // "Level:", columns 36 to 41
    EXPECT_EQ(countColour(328, 240, 343, 255, 12), 0);  // the blanks up to column 43
    EXPECT_GT(countColour(344, 240, 359, 255, 12), 0);  // "12" from column 44

    reset({.until = 7'250'000'000});
    prepare();
    startLevel(3);  // ends before 7.25 seconds
    EXPECT_GT(pc::machineTime(), 6'900'000'000);
}

TEST_F(LevelStart, AKeyEndsThePauseAndStaysForTheMainLoop) {
    script("1000 tap Left");
    startLevel(3);
    EXPECT_LT(pc::machineTime(), 1'500'000'000);
    EXPECT_EQ(pc::readKey(), game.keyLeft);
}

}  // namespace
