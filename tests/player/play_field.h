#pragma once
// A level in progress on the headless PC, for the player's ship and weapons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "../support/game_fixture.h"
#include "flow/game_state.h"
#include "host/headless/headless_host.h"
#include "platform/draw.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/screen.h"
#include "player/player.h"

namespace player_test {

constexpr std::uint8_t kLeftCtrl = 29;
constexpr std::uint8_t kLeftAlt = 56;

constexpr host::Nanos ms(double m) {
    return static_cast<host::Nanos>(m * 1'000'000);
}

class PlayField : public GameFixture {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        startFight();
        game.level = 2;
        game.ships = 3;
        game.photons = 11;
        game.enemyDamageLimit = 8;
        game.playerImageX = 5;
        game.playerX = 145;
    }

    // Stands the enemy rangeX to the right of the player and the player
    // offsetY below the enemy, as updateGeometry measures them.
    void aim(std::int16_t offsetY, std::int16_t rangeX) {
        game.enemyY = 200;
        game.playerY = static_cast<std::int16_t>(200 + offsetY);
        game.enemyX = static_cast<std::int16_t>(game.playerX + 65 + rangeX);
        game.offsetY = offsetY;
        game.rangeX = rangeX;
    }

    // CTRL and ALT as the game defines them, bound straight to the weapons.
    void armWeaponKeys() {
        pc::enableKeyTrap(15);
        pc::enableKeyTrap(16);
        pc::defineKey(15, std::string{'\0', static_cast<char>(kLeftCtrl)});
        pc::defineKey(16, std::string{'\0', static_cast<char>(kLeftAlt)});
        pc::setKeyTrap(15, firePhasers);
        pc::setKeyTrap(16, firePhoton);
    }

    // Taps of keys (down, then up 5 ms later), each so many milliseconds of
    // machine time from now.
    void script(const std::vector<std::pair<double, std::uint8_t>>& taps) {
        const host::Nanos now = pc::machineTime();
        std::vector<host::KeyEvent> events;
        for (auto [t, scan] : taps) {
            events.push_back({.time = now + ms(t), .scan = scan, .down = true});
            events.push_back({.time = now + ms(t + 5), .scan = scan, .down = false});
        }
        std::stable_sort(
            events.begin(), events.end(),
            [](const host::KeyEvent& a, const host::KeyEvent& b) { return a.time < b.time; });
        host.setScript(std::move(events));
    }
    void tapsAt(std::uint8_t scan, const std::vector<double>& fromNow) {
        std::vector<std::pair<double, std::uint8_t>> taps;
        for (double t : fromNow) taps.emplace_back(t, scan);
        script(taps);
    }

    // A tap of the key now, and the event poll that follows it.
    void tapNow(std::uint8_t scan) {
        tapsAt(scan, {1});
        pc::waitUntil(pc::machineTime() + ms(10), false);
        pc::pollEvents();
    }

    // The frequencies the speaker sounded, in order; silences left out.
    std::vector<int> heard() const {
        std::vector<int> out;
        for (const host::ToneSpan& s : host.tones())
            if (s.frequency > 0) out.push_back(s.frequency);
        return out;
    }

    // Pixels in the rectangle (corners included) that are not colour 0.
    static int litPixels(int x1, int y1, int x2, int y2) {
        int n = 0;
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) n += pc::pixelAt(x, y) > 0;
        return n;
    }
};

}  // namespace player_test
