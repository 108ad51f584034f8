#pragma once
// A fresh machine on a headless host and a zeroed game state, for the tests of
// the game's procedures.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "flow/game_state.h"
#include "host/headless/headless_host.h"
#include "host/script.h"
#include "platform/draw.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/screen.h"

class GameFixture : public ::testing::Test {
  protected:
    void SetUp() override { reset(); }

    void reset(const pc::MachineConfig& config = {}) {
        host = host::HeadlessHost{};  // no key script, no tones heard
        pc::resetMachine(host, config);
        game = GameState{};
    }

    // The play screen as start-up leaves it, without the pictures: mode 12,
    // the key codes, the ships at their start places and the three image
    // buffers captured from the black screen (so the ships draw as black).
    void startPlayScreen() {
        pc::setScreenMode(12);
        game.keyLeft = std::string{'\0', 75};
        game.keyRight = std::string{'\0', 77};
        game.keySpace = " ";
        game.keyEsc = "\x1b";
        game.keyPageDown = std::string{'\0', 81};
        game.playerX = 140;
        game.playerY = 100;
        game.enemyX = 500;
        game.enemyY = 155;
        game.playerShipImage = pc::ImageBuffer(3100);
        game.enemyShipImage = pc::ImageBuffer(3100);
        game.blankImage = pc::ImageBuffer(4500);
        pc::captureImage(0, 75, 180, 140, game.playerShipImage);
        pc::captureImage(480, 130, 615, 195, game.enemyShipImage);
        pc::captureImage(1, 20, 180, 115, game.blankImage);
    }

    // A fight as start-up's starting values begin it, on the play screen above:
    // level 1 with the first level's damage limit, five ships, ten photons,
    // full shields and phasers, and the first bonus thresholds. A test sets
    // what its case needs on top.
    void startFight() {
        startPlayScreen();
        game.level = 1;
        game.ships = 5;
        game.photons = 10;
        game.shieldPower = 200.0f;
        game.phaserPower = 200.0f;
        game.enemyDamageLimit = 6;
        game.nextFivePhotonScore = 10000;
        game.nextFreeShipScore = 21000;
        game.nextTenPhotonScore = 40000;
    }

    // How many pixels of the rectangle (corners included) have this colour.
    static int countColour(int x1, int y1, int x2, int y2, int colour) {
        int n = 0;
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) n += pc::pixelAt(x, y) == colour;
        return n;
    }

    // A value of pc::random() that floor(random x n) turns into k.
    static float roll(int k, int n) { return (k + 0.5f) / n; }

    // Lets machine time run on to `seconds`, with a step boundary at least once
    // a second and right after every key press, so hot-key handlers run.
    static void idleUntil(double seconds) {
        while (pc::machineTime() < static_cast<host::Nanos>(seconds * 1e9)) {
            pc::sleepSeconds(1);
            pc::pollEvents();
        }
    }

    // Key events to come, in the script format ("1000 tap LCtrl"); the
    // machine takes them from now on.
    void script(std::string_view text) {
        host.setScript(host::parseScript(text));
        pc::syncHost();
    }

    host::HeadlessHost host;
};

// The tests of the game flow start each case from a fight in progress;
// prepare() is that fight (start-up's by default), and a case that plays
// several rounds calls reset() and prepare() again for each.
class FightFixture : public GameFixture {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        prepare();
    }

    virtual void prepare() { startFight(); }
};
