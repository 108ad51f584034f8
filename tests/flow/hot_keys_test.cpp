#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../support/game_fixture.h"
#include "enemy/enemy.h"
#include "flow/flow.h"
#include "flow/step.h"
#include "platform/keyboard.h"
#include "platform/screen.h"

namespace {

class HotKeyHandlers : public FightFixture {
  protected:
    // Play in progress on level 2, the ships away from their start places,
    // and the four hot keys bound as start-up binds them.
    void prepare() override {
        startFight();
        game.level = 2;
        game.enemyDamageLimit = 8;
        game.ships = 3;
        game.score = 5000;
        game.photons = 7;
        game.shieldPower = 50.0f;
        game.phaserPower = 60.0f;
        game.enemyDamage = 4;
        game.playerY = 170;
        game.enemyX = 400;
        game.enemyY = 200;
        pc::enableKeyTrap(1);
        pc::enableKeyTrap(2);
        pc::enableKeyTrap(15);
        pc::enableKeyTrap(16);
        pc::defineKey(15, std::string{'\0', 29});
        pc::defineKey(16, std::string{'\0', 56});
        pc::setKeyTrap(2, commandShellHandler);
        pc::setKeyTrap(1, helpHandler);
        pc::setKeyTrap(15, phaserKeyHandler);
        pc::setKeyTrap(16, photonKeyHandler);
    }

    // F1, and the two characters that close the help page, from `ms` on.
    static std::string help(int ms) {
        return std::to_string(ms) + " tap F1\n" + std::to_string(ms + 500) + " type ab\n";
    }

    static void expectShipsAtStartAndPlayUnchanged() {
        expectShipsAtStartAndPlayUnchangedBut(50.0f);
    }

    static void expectShipsAtStartAndPlayUnchangedBut(float shieldPower) {
        EXPECT_EQ(game.playerX, 145);
        EXPECT_EQ(game.playerImageX, 5);
        EXPECT_EQ(game.playerY, 100);
        EXPECT_EQ(game.enemyX, 500);
        EXPECT_EQ(game.enemyY, 155);
        EXPECT_EQ(game.level, 2);
        EXPECT_EQ(game.enemyDamageLimit, 8);
        EXPECT_EQ(game.ships, 3);
        EXPECT_EQ(game.score, 5000);
        EXPECT_EQ(game.photons, 7);
        EXPECT_FLOAT_EQ(game.shieldPower, shieldPower);
        EXPECT_EQ(game.phaserPower, 60.0f);
        EXPECT_EQ(game.enemyDamage, 4);
    }
};

TEST_F(HotKeyHandlers, HelpPutsTheShipsBackAndLeavesThePlay) {
    script(help(0));
    gameStep();
    expectShipsAtStartAndPlayUnchanged();
    EXPECT_EQ(pc::pixelAt(300, 5), 14);  // the screen rebuilt: panel frame
    EXPECT_EQ(pc::pixelAt(1, 415), 7);
}

TEST_F(HotKeyHandlers, HelpDuringAnEnemyBeamLetsTheBeamGoOn) {
    game.enemyY = 170;  // level with the player: the beam hits
    script(help(0));
    enemyBeamAttack();  // F1 is taken at its first step boundary
    expectShipsAtStartAndPlayUnchangedBut(50.0f - 2.22f);
}

TEST_F(HotKeyHandlers, HelpTwiceOnLevelSevenToughensTheEnemyTwice) {
    game.level = 7;
    game.enemyDamageLimit = 19;
    script(help(0) + help(10000));
    idleUntil(20.0);
    EXPECT_EQ(game.enemyDamageLimit, 23);
}

TEST_F(HotKeyHandlers, CtrlRunsThePhasersOncePerPress) {
    script("0 tap LCtrl\n1000 tap LCtrl");
    gameStep();
    EXPECT_EQ(game.phaserKeyToggle, 1);
    EXPECT_FLOAT_EQ(game.phaserPower, 60.0f - 0.63f);
    idleUntil(2.0);
    EXPECT_EQ(game.phaserKeyToggle, 0);  // the second press only flips the toggle back
    EXPECT_FLOAT_EQ(game.phaserPower, 60.0f - 0.63f);
}

class ShellKey : public HotKeyHandlers {
  protected:
    void SetUp() override {
        HotKeyHandlers::SetUp();
        const std::filesystem::path dir = ::testing::TempDir();
        // One file per process and case: the test shards run side by side.
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        shell_ =
            dir / ("marlovex_exit_shell_" + std::to_string(getpid()) + "_" + info->name() + ".sh");
        std::ofstream(shell_) << "#!/bin/sh\nexit 0\n";
        std::filesystem::permissions(shell_, std::filesystem::perms::owner_all);
        const char* old = std::getenv("SHELL");
        oldShell_ = old ? old : "";
        setenv("SHELL", shell_.c_str(), 1);
    }
    void TearDown() override {
        setenv("SHELL", oldShell_.c_str(), 1);
        std::filesystem::remove(shell_);
    }

  private:
    std::filesystem::path shell_;
    std::string oldShell_;
};

TEST_F(ShellKey, SweepsThenShellThenTheScreenRebuilt) {
    script("0 tap F2");
    gameStep();
    std::vector<int> sweeps;
    for (const host::ToneSpan& t : host.tones()) {
        if (sweeps.size() < 40) sweeps.push_back(t.frequency);
    }
    std::vector<int> expected;
    for (int i = 1; i <= 20; ++i) expected.push_back(100 * i);
    for (int j = 19; j >= 0; --j) expected.push_back(100 * j);
    EXPECT_EQ(sweeps, expected);
    EXPECT_EQ(pc::screenMode(), 12);
    expectShipsAtStartAndPlayUnchanged();
}

TEST_F(ShellKey, HotKeysPressedInTextModeActWhenTheGameIsBack) {
    script("0 tap F2\n200 tap LCtrl");  // CTRL during the sweeps, on the text screen
    gameStep();                         // a drawing handler on the text screen would throw here
    EXPECT_EQ(pc::screenMode(), 12);
    EXPECT_EQ(game.phaserKeyToggle, 1);
}

}  // namespace
