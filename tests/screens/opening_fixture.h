#pragma once
// The opening on the headless PC, with a host that looks at the screen each
// time a tone is queued: the moments the title and the demonstration are
// paced by.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "flow/game_state.h"
#include "host/headless/headless_host.h"
#include "host/script.h"
#include "platform/draw.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/screen.h"
#include "platform/speaker.h"

namespace screens_test {

constexpr host::Nanos ms(double m) {
    return static_cast<host::Nanos>(m * 1'000'000);
}

// A headless host that calls `onTone` with the number of each tone (0 for the
// first of the run) as it is queued, while the screen still shows what the
// game drew before queueing it.
class ToneWatchingHost : public host::HeadlessHost {
  public:
    std::function<void(int index, const host::ToneSpan&)> onTone;
    void tone(const host::ToneSpan& span) override {
        HeadlessHost::tone(span);
        if (onTone) onTone(count_, span);
        ++count_;
    }

  private:
    int count_ = 0;
};

// A tone's length in whole sound units (1/22 clock tick).
inline std::int64_t unitsOf(const host::ToneSpan& span) {
    return ((span.end - span.start) * 4004 + 5'000'000'000) / 10'000'000'000;
}

// The colour most of the lit pixels of the text cells (row, first..last) have,
// or 0 when none is lit. A few stars in a cell do not outvote a glyph.
inline int inkColour(int row, int first, int last = 0) {
    if (last == 0) last = first;
    std::array<int, 16> counts{};  // counts[0] stays 0: black is no ink
    for (int y = 16 * (row - 1); y < 16 * row; ++y)
        for (int x = 8 * (first - 1); x < 8 * last; ++x) {
            const int colour = pc::pixelAt(x, y);
            if (colour > 0) ++counts[colour];
        }
    int best = 0;
    for (int c = 1; c < 16; ++c)
        if (counts[c] > counts[best]) best = c;
    return best;
}

// How many pixels of the text cell (row, column) have this colour.
inline int cellPixels(int row, int column, int colour) {
    int n = 0;
    for (int y = 16 * (row - 1); y < 16 * row; ++y)
        for (int x = 8 * (column - 1); x < 8 * column; ++x) n += pc::pixelAt(x, y) == colour;
    return n;
}

class OpeningFixture : public ::testing::Test {
  protected:
    void SetUp() override { reset(); }

    void reset(const pc::MachineConfig& config = {.seed = 7, .seedFixed = true}) {
        host = ToneWatchingHost{};
        pc::resetMachine(host, config);
        game = GameState{};
    }

    // The machine and the state as start-up leaves them when it starts the
    // title sequence.
    void standAtTitleStart() {
        game.level = 1;
        game.enemyTurnCountdown = 4;
        game.shieldPower = 200.0f;
        game.photons = 10;
        game.phaserPower = 200.0f;
        game.ships = 5;
        for (std::int16_t trap : {1, 2, 15, 16}) pc::enableKeyTrap(trap);
        pc::defineKey(15, std::string_view("\0\x1d", 2));
        pc::defineKey(16, std::string_view("\0\x38", 2));
        pc::setScreenMode(12);
        game.playerShipImage = pc::ImageBuffer(3100);
        game.enemyShipImage = pc::ImageBuffer(3100);
        game.blankImage = pc::ImageBuffer(4500);
        pc::captureImage(1, 20, 180, 115, game.blankImage);
        game.playerY = 100;
        game.playerX = 140;
        game.enemyY = 155;
        game.enemyX = 500;
    }

    void script(std::string_view text) {
        host.setScript(host::parseScript(text));
        pc::syncHost();
    }

    ToneWatchingHost host;
};

}  // namespace screens_test
