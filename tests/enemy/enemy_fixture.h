#pragma once
// A play screen with the enemy ship captured, on a fresh machine.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "enemy/enemy.h"
#include "flow/game_state.h"
#include "host/headless/headless_host.h"
#include "platform/clock.h"
#include "platform/draw.h"
#include "platform/machine.h"
#include "platform/screen.h"

namespace enemytest {

// A random number that floor(random x n) turns into r.
inline float roll(int r, int n) {
    return (static_cast<float>(r) + 0.5f) / static_cast<float>(n);
}

// Fed after the numbers a case expects to be used: the next random() returns
// it only when exactly those were drawn.
constexpr float kSentinel = 0.8125f;

inline void clearTo(std::int16_t colour) {
    pc::fillBox(0, 0, 639, 479, colour);
}

// The ships where a case wants them, with the distances as updateGeometry
// leaves them.
inline void place(std::int16_t enemyX, std::int16_t enemyY, std::int16_t playerY) {
    game.playerX = 145;
    game.playerY = playerY;
    game.enemyX = enemyX;
    game.enemyY = enemyY;
    game.offsetY = static_cast<std::int16_t>(playerY - enemyY);
    game.rangeX = static_cast<std::int16_t>(enemyX - game.playerX - 65);
}

inline std::vector<int> toneFrequencies(const host::HeadlessHost& h) {
    std::vector<int> f;
    for (const auto& span : h.tones()) {
        if (span.frequency != 0) f.push_back(span.frequency);
    }
    return f;
}

// Read straight from screen memory, so that counting polls no events.
inline int countPixels(int x1, int y1, int x2, int y2, int colour) {
    const host::Frame& f = pc::frame();
    int n = 0;
    for (int y = y1; y <= y2; ++y) {
        for (int x = x1; x <= x2; ++x) n += f.pixels[y * f.width + x] == colour ? 1 : 0;
    }
    return n;
}

inline int countScreen(int colour) {
    return countPixels(0, 0, 639, 479, colour);
}

// Readable names for parameterised cases: "OffsetMinus12", "bow_hull".
inline std::string caseName(const char* prefix, int value) {
    return std::string(prefix) + (value < 0 ? "Minus" : "") +
           std::to_string(value < 0 ? -value : value);
}
inline std::string caseName(const char* text) {
    std::string s(text);
    for (char& ch : s) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    }
    return s;
}

class EnemyFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        pc::resetMachine(host);
        pc::setScreenMode(12);
        game = GameState{};
        game.level = 1;
        game.shieldPower = 200.0f;
        game.phaserPower = 200.0f;
        game.photons = 10;
        game.ships = 5;
        game.nextFivePhotonScore = 10000;
        game.nextFreeShipScore = 21000;
        game.nextTenPhotonScore = 40000;
        game.enemyDamageLimit = 6;
        game.enemyTurnCountdown = 4;
        game.beamReady = 1;  // no power-up roll in the status update
        game.enemyShipImage = pc::ImageBuffer(3100);
        game.enemyX = 500;
        game.enemyY = 155;
        drawEnemyShip(0);
        clearTo(0);
    }

    host::HeadlessHost host;
};

}  // namespace enemytest
